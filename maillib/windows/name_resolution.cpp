/*
 * Turns a host and port into TCP addresses in two steps: a lookup that accepts numeric addresses
 * only, then, if that fails, a full lookup through RunWithin, whose wait the deadline can shorten.
 * The address list passes from the worker thread to the caller's `addresses`, or is freed by the
 * discard function when the wait ended first.
 */
#include "name_resolution.h"

#include "bounded_wait.h"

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

struct Resolved {
  int result = 0;
  addrinfo* addresses = nullptr;
};

}  // namespace

Failure ResolveHost(const std::string& host, int port, DWORD timeoutMs, const pop3::Deadline& deadline,
                    win::UniqueAddressInfo& addresses) {
  const std::string service = std::to_string(port);
  const addrinfo numeric = TcpHints(AI_NUMERICHOST);
  if (getaddrinfo(host.c_str(), service.c_str(), &numeric, addresses.put()) == 0) return Failure::kNone;

  Resolved resolved;
  const bool finished = RunWithin<Resolved>(
      deadline.WaitLimit(std::chrono::milliseconds(timeoutMs)),
      [host, service] {
        // Host and service are captured by copy and the hints built here, because the thread may
        // outlive this call.
        const addrinfo hints = TcpHints(0);
        Resolved found;
        found.result = getaddrinfo(host.c_str(), service.c_str(), &hints, &found.addresses);
        return found;
      },
      [](Resolved& late) {
        if (late.addresses) freeaddrinfo(late.addresses);
      },
      resolved);
  if (!finished) return Failure::kTimedOut;
  addresses.reset(resolved.addresses);
  return resolved.result == 0 && resolved.addresses ? Failure::kNone : Failure::kUnreachable;
}

}  // namespace maillib
