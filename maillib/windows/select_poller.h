// The watch hub's wait on Windows: select over every watched socket and a loopback datagram socket
// that Wake sends to, so a caller's StopWatch or a worker's handoff ends the wait at once.
#pragma once

#include <memory>

#include "watch_platform.h"

namespace maillib {

// select takes at most this many sockets here (Winsock's default is 64); the wake-up socket is one.
constexpr int kSelectCapacity = 1024;

// Null when Winsock or the wake-up socket is not available.
std::unique_ptr<watch::Poller> MakeSelectPoller();

}  // namespace maillib
