// The watch hub's platform for the native tests: poll over the sockets and a pipe to wake it, plain
// TCP connections, and the posts kept in order with the time they came, for the tests to wait on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "posix_connector.h"
#include "watch_platform.h"

namespace maillib_test {

class PollPoller : public watch::Poller {
 public:
  PollPoller();
  ~PollPoller() override;
  bool Valid() const { return wakeRead_ >= 0; }
  bool Wait(const std::vector<std::intptr_t>& sockets, std::chrono::milliseconds timeout,
            std::vector<char>& readable) override;
  void Wake() override;

 private:
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

struct WatchPost {
  int watch = 0;
  long what = 0;
  std::chrono::steady_clock::time_point at;
};

class PosixWatchPlatform : public watch::WatchPlatform {
 public:
  explicit PosixWatchPlatform(std::chrono::milliseconds ioTimeout = std::chrono::seconds(10)) : ioTimeout_(ioTimeout) {}
  std::unique_ptr<watch::Poller> MakePoller() override;
  std::unique_ptr<pop3::Connector> MakeConnector(pop3::ConnectionAbort& abort) override {
    ++connectors_;
    return std::make_unique<PosixConnector>(ioTimeout_, &abort);
  }
  pop3::TlsHistory* History() override { return nullptr; }
  void Post(void* target, unsigned message, int watch, long what) override;
  bool StartThread(std::function<void()> body) override;

  // The posts so far, and waiting for one that `matches` (after the first `skip`).
  std::vector<WatchPost> Posts() const;
  bool WaitForPost(const std::function<bool(const WatchPost&)>& matches, std::chrono::milliseconds limit,
                   std::size_t skip = 0) const;
  int Connectors() const { return connectors_; }
  int ThreadsStarted() const { return threadsStarted_; }

 private:
  std::chrono::milliseconds ioTimeout_;
  mutable std::mutex mutex_;
  mutable std::condition_variable posted_;
  std::vector<WatchPost> posts_;
  std::atomic<int> connectors_{0};
  std::atomic<int> threadsStarted_{0};
};

}  // namespace maillib_test
