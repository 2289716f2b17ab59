// Lets another thread end a connection in progress (a watch stopped while its connect, TLS handshake
// or login still waits on the server): the connector attaches what shuts its socket down, and Trigger
// runs it, so every wait on that socket returns at once with a failure.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace pop3 {

class ConnectionAbort {
 public:
  // From any thread; the attached shutdown runs once, now or when attached.
  void Trigger() {
    std::lock_guard<std::mutex> lock(mutex_);
    triggered_ = true;
    if (shutdown_) shutdown_();
  }
  bool Triggered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return triggered_;
  }
  // `shutdown` must stay valid until Detach; it runs under this object's lock, so Detach (called
  // before the socket is closed) waits for a shutdown in progress.
  void Attach(std::function<void()> shutdown) {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = std::move(shutdown);
    if (triggered_ && shutdown_) shutdown_();
  }
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  bool triggered_ = false;
  std::function<void()> shutdown_;
};

}  // namespace pop3
