// What the watch hub needs of the system, so that the hub itself is plain code: the Windows build
// gives Winsock, Schannel and PostMessage; the native tests give poll, plain TCP and a recorder.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection_abort.h"
#include "stream.h"
#include "tls_history.h"

namespace watch {

// Waits on many sockets at once; one per run of the hub thread.
class Poller {
 public:
  virtual ~Poller() = default;
  // Waits until one of `sockets` is readable (or failed), Wake is called, or `timeout` passes; then
  // `readable[i]` tells about sockets[i]. False when the wait itself failed.
  virtual bool Wait(const std::vector<std::intptr_t>& sockets, std::chrono::milliseconds timeout,
                    std::vector<char>& readable) = 0;
  // From any thread: ends the Wait in progress, or the next one at once.
  virtual void Wake() = 0;
};

class WatchPlatform {
 public:
  virtual ~WatchPlatform() = default;
  // Null when none can be made (no sockets left).
  virtual std::unique_ptr<Poller> MakePoller() = 0;
  // A connector for one connect, whose connection `abort` can end from another thread.
  virtual std::unique_ptr<pop3::Connector> MakeConnector(pop3::ConnectionAbort& abort) = 0;
  // Shared by the connect workers; may be null.
  virtual pop3::TlsHistory* History() = 0;
  // Posts `message` to `target` with the watch number and what happened; never waits.
  virtual void Post(void* target, unsigned message, int watch, long what) = 0;
  // Runs `body` on a thread of its own; false when no thread could start.
  virtual bool StartThread(std::function<void()> body) = 0;
};

}  // namespace watch
