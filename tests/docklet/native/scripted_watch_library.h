// A mail library for the watch set's tests: it records what it was asked and hands out watch numbers
// from 1. Hosts named "pop" can't be watched; signed-in logins are watched only while `watchesAs` is
// set (a library with WatchMailAs and RenewWatchWith).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "watch_set.h"

struct ScriptedWatchLibrary {
  std::vector<std::string> log;
  std::map<int, WatchState> states;
  int next = 1;
  bool watchesAs = true;

  WatchCalls Calls() {
    return {[this](const WatchLogin& login) {
              if (login.host == std::string("pop") || (login.signedIn && !watchesAs)) {
                log.push_back("start " + login.host + " -> 0");
                return 0;
              }
              const int watch = next++;
              states[watch] = WatchState::kConnecting;
              log.push_back((login.signedIn ? "start-as " + login.host + " " + login.username + " " + login.secret
                                            : "start " + login.host + " " + login.username) +
                            " -> " + std::to_string(watch));
              return watch;
            },
            [this](int watch) {
              states.erase(watch);
              log.push_back("stop " + std::to_string(watch));
            },
            [this](int watch) { log.push_back("renew " + std::to_string(watch)); },
            [this](int watch) { return states.count(watch) ? states[watch] : WatchState::kUnknown; },
            [this](int watch, const std::string& secret) {
              log.push_back("renew-with " + std::to_string(watch) + " " + secret);
              return watchesAs && states.count(watch) > 0;
            }};
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};
