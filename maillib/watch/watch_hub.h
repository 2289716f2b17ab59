// Watches of IMAP inboxes with IDLE: one hub thread waits on every watched connection at once, and at
// most kMostConnectWorkers short-lived threads connect and log in (which may block on a slow server),
// then hand the connection to the hub. Both end when no watch is left. The callers' calls (any
// thread) change the watch table under its lock and wake the hub; the library's only act towards a
// caller is a post to its window.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "session.h"
#include "watch_platform.h"
#include "watch_timing.h"

namespace watch {

constexpr int kMostConnectWorkers = 4;
// One select takes every watched socket of the process (256 accounts per docklet, a few docklets).
constexpr std::size_t kMostWatches = 1000;

// What WatchStatus says.
enum class WatchState : int {
  kPushing = 1,
  kConnecting = 0,  // or waiting to reconnect
  kNotAvailable = -1,
  kLoginRefused = -2,
  kUnknown = -3,
};
// What a post's lParam says.
constexpr long kPostChanged = 1;
constexpr long kPostStatusChanged = 2;

class WatchHub {
 public:
  WatchHub(WatchPlatform& platform, const WatchTiming& timing);
  // Stops every watch and waits until the threads have ended (the library's own hub lives as long
  // as the process and is never destroyed).
  ~WatchHub();
  WatchHub(const WatchHub&) = delete;
  WatchHub& operator=(const WatchHub&) = delete;

  // A watch number > 0, or 0 when the account has bad settings, kMostWatches run already or no thread
  // could start.
  // The account must be an IMAP account, logging in with a password or a bearer token (pop3::Account's
  // method). The hub keeps a copy of its secret until the watch ends, then wipes it.
  int Watch(const pop3::Account& account, void* target, unsigned message);
  // Ends the watch; its copy of the secret is wiped.
  void Stop(int watch);
  // Reconnects a dead, waiting or refused watch now; a pushing one sends DONE and IDLE again.
  void Renew(int watch);
  // The secret (password or access token) the watch logs in with from its next connect on; the old
  // copy is wiped. A watch stopped by a refused login reconnects at once with it; any other keeps its
  // connection or its wait. False for an unknown watch or a secret its login can't carry (then
  // nothing changed).
  bool RenewWith(int watch, std::string_view secret);
  WatchState Status(int watch, std::string* reason) const;
  // Whether the hub thread or a connect worker still runs.
  bool ThreadsRunning() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace watch
