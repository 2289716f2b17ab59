#include "name_resolution.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace maillib {
namespace {

using pop3::Failure;

addrinfo TcpHints(int flags) {
  addrinfo hints{};
  hints.ai_flags = flags;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  return hints;
}

// What the resolving thread and the waiting call share; whoever comes last frees it.
struct Resolution {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;  // the call stopped waiting: the thread frees what it got
  int result = 0;
  addrinfo* addresses = nullptr;
};

}  // namespace

Failure ResolveHost(const std::string& host, int port, DWORD timeoutMs, const pop3::Deadline& deadline,
                    win::UniqueAddressInfo& addresses) {
  const std::string service = std::to_string(port);
  const addrinfo numeric = TcpHints(AI_NUMERICHOST);
  if (getaddrinfo(host.c_str(), service.c_str(), &numeric, addresses.put()) == 0) return Failure::kNone;

  auto shared = std::make_shared<Resolution>();
  try {
    // The library pins itself once loaded, so a thread left resolving never runs in unmapped code.
    std::thread([shared, host, service] {
      const addrinfo hints = TcpHints(0);
      addrinfo* found = nullptr;
      const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->abandoned) {
        if (found) freeaddrinfo(found);
        return;
      }
      shared->result = result;
      shared->addresses = found;
      shared->finished = true;
      shared->done.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return Failure::kUnreachable;
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  const bool finished = shared->done.wait_for(lock, deadline.WaitLimit(std::chrono::milliseconds(timeoutMs)),
                                              [&] { return shared->finished; });
  if (!finished) {
    shared->abandoned = true;
    return Failure::kTimedOut;
  }
  addresses.reset(shared->addresses);
  return shared->result == 0 && shared->addresses ? Failure::kNone : Failure::kUnreachable;
}

}  // namespace maillib
