// Every delay a watch keeps, in one place: the library uses the defaults, native tests short ones.
#pragma once

#include <chrono>

#include "idle_protocol.h"

namespace watch {

struct WatchTiming {
  imap::IdleTiming idle;
  // A change is posted this long after the first of a burst, so that a burst costs one check.
  std::chrono::milliseconds debounce{300};
  // A dead watch reconnects after firstRetry, doubling up to longestRetry, each with jitter.
  std::chrono::milliseconds firstRetry{std::chrono::seconds(1)};
  std::chrono::milliseconds longestRetry{std::chrono::minutes(5)};
  // A connection that pushed this long starts the backoff afresh when it dies.
  std::chrono::milliseconds stablePushing{std::chrono::minutes(1)};
  // Connect, TLS, certificate check, login and EXAMINE together.
  std::chrono::milliseconds connectBudget{std::chrono::seconds(60)};
  // One read or write of a watched connection once the hub owns it. Reads come only when the socket
  // is readable, so only a TLS record cut in two waits here.
  std::chrono::milliseconds ioTimeout{std::chrono::seconds(10)};
};

}  // namespace watch
