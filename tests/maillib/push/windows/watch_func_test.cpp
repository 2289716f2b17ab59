// The real postwren.func's watch exports under Wine, loaded as the docklet loads them, posting to a
// message-only window of the test: a Dovecot delivery over STARTTLS and over implicit TLS, what can't
// be watched, StopWatch during a connect that hangs, and start/stop cycles and forced reconnects that
// leave threads and handles (sockets among them) where they were.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mail_library_api.h"
#include "post_window.h"
#include "process_census.h"
#include "test_servers.h"
#include "win_resources.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class WatchFunc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_) << MAIL_LIBRARY_PATH;
    watchMail_ = reinterpret_cast<mail_library_api::WatchMailFn>(GetProcAddress(module_.get(), "WatchMail"));
    stopWatch_ = reinterpret_cast<mail_library_api::StopWatchFn>(GetProcAddress(module_.get(), "StopWatch"));
    renewWatch_ = reinterpret_cast<mail_library_api::RenewWatchFn>(GetProcAddress(module_.get(), "RenewWatch"));
    watchStatus_ = reinterpret_cast<mail_library_api::WatchStatusFn>(GetProcAddress(module_.get(), "WatchStatus"));
    ASSERT_TRUE(watchMail_ && stopWatch_ && renewWatch_ && watchStatus_);
  }

  int Watch(const std::string& host, const std::string& user, const std::string& password, int port) {
    return watchMail_(host.c_str(), user.c_str(), password.c_str(), port, window_.Handle(), kWatchMessage);
  }
  int WatchDovecot(const std::string& host, const std::string& user, int port) {
    return Watch(host, user, servers_.Get("scratch_password"), port);
  }
  int WatchFault(const std::string& scenario) {
    return Watch("imap://" + servers_.FaultHost(scenario), servers_.Get("fault_user"), servers_.Get("fault_password"),
                 servers_.FaultPort(scenario));
  }
  int Status(int watch, std::string* reason = nullptr) {
    char buffer[mail_library_api::kReasonBufferSize];
    const int status = watchStatus_(watch, buffer, sizeof buffer);
    if (reason) *reason = buffer;
    return status;
  }
  bool WaitForStatus(int watch, int status, milliseconds limit = milliseconds(15000)) {
    return window_.PumpUntil([&] { return Status(watch) == status; }, limit);
  }
  // Handles back to `handles`: a thread that has just ended may still hold its own for a moment.
  bool WaitForHandles(int handles) {
    return window_.PumpUntil([&] { return process_census::Handles() <= handles; }, milliseconds(3000));
  }
  // Threads back to `threads`, pumping meanwhile.
  bool WaitForThreads(int threads, milliseconds limit) {
    return window_.PumpUntil([&] { return process_census::Threads() == threads; }, limit);
  }

  test_servers::Servers servers_;
  win::UniqueModule module_{LoadLibraryA(MAIL_LIBRARY_PATH)};
  mail_library_api::WatchMailFn watchMail_ = nullptr;
  mail_library_api::StopWatchFn stopWatch_ = nullptr;
  mail_library_api::RenewWatchFn renewWatch_ = nullptr;
  mail_library_api::WatchStatusFn watchStatus_ = nullptr;
  PostWindow window_;
};

// Takes idle1 (STARTTLS) and idle2 (implicit TLS on port 993).
TEST_F(WatchFunc, DovecotDeliveryIsPostedToTheWindowAndStopEndsTheThreads) {
  const int threads = process_census::Threads();
  struct Case {
    std::string user;
    std::string host;
    int port;
  };
  const Case cases[] = {
      {"idle1", "imap://" + servers_.Get("dovecot_host"), servers_.Port("dovecot_imap_port")},
      {"idle2", servers_.Get("dovecot_tls_host"), servers_.Port("dovecot_imaps_port")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    servers_.ClearMailbox(c.user);
    const int watch = WatchDovecot(c.host, c.user, c.port);
    ASSERT_GT(watch, 0);
    std::string reason;
    ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchPushing)) << (Status(watch, &reason), reason);
    EXPECT_TRUE(window_.WaitForPost(watch, mail_library_api::kWatchStatusChanged, 0, milliseconds(1000)));
    const std::size_t before = window_.Posts().size();
    const auto delivered = Clock::now();
    servers_.Deliver(c.user, test_servers::SimpleMessage("Tester <t@example.org>", "pushed", "Body\r\n"));
    ASSERT_TRUE(window_.WaitForPost(watch, mail_library_api::kWatchChanged, before, milliseconds(5000)));
    std::printf("%s: delivery to post %lld ms\n", c.user.c_str(),
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - delivered).count()));
    stopWatch_(watch);
    EXPECT_EQ(Status(watch), mail_library_api::kWatchUnknown);
    // The hub thread and its socket go with the last watch.
    const auto stopped = Clock::now();
    EXPECT_TRUE(WaitForThreads(threads, milliseconds(1000))) << process_census::Threads() << " threads";
    std::printf("threads back %lld ms after StopWatch\n",
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - stopped).count()));
  }
}

// Takes idle3 and idle4.
TEST_F(WatchFunc, TwoAccountsPushWhileAThirdHangs) {
  const int dead = WatchFault("stall-greeting");
  const std::vector<std::string> users = {"idle3", "idle4"};
  std::vector<int> watches;
  for (const std::string& user : users) {
    servers_.ClearMailbox(user);
    watches.push_back(WatchDovecot("imap://" + servers_.Get("dovecot_host"), user, servers_.Port("dovecot_imap_port")));
  }
  for (int watch : watches) ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchPushing));
  for (std::size_t i = 0; i < users.size(); ++i) {
    const std::size_t before = window_.Posts().size();
    servers_.Deliver(users[i], test_servers::SimpleMessage("T <t@example.org>", "for " + users[i], "x\r\n"));
    EXPECT_TRUE(window_.WaitForPost(watches[i], mail_library_api::kWatchChanged, before, milliseconds(5000)))
        << users[i];
  }
  EXPECT_EQ(Status(dead), mail_library_api::kWatchConnecting);
  for (int watch : watches) stopWatch_(watch);
  stopWatch_(dead);
}

TEST_F(WatchFunc, WhatTlsHoldsBeyondTheFirstRecordIsReadAtOnce) {
  // "+" and "* 4 EXISTS" come in two TLS records of one segment, and nothing after them.
  const int watch = Watch(servers_.FaultHost("imap-idle-tls-records"), servers_.Get("fault_user"),
                          servers_.Get("fault_password"), 993);
  ASSERT_GT(watch, 0);
  EXPECT_TRUE(window_.WaitForPost(watch, mail_library_api::kWatchChanged, 0, milliseconds(5000)));
  EXPECT_EQ(Status(watch), mail_library_api::kWatchPushing);
  stopWatch_(watch);
}

// The kernel's view of the watch's connection (Linux's table of TCP sockets, read through drive Z:):
// its keepalive timer runs, set to a minute, not the system's two hours.
TEST_F(WatchFunc, WatchedSocketsProbeTheLineWhileItIsQuiet) {
  const int watch = WatchFault("imap-idle");
  ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchPushing));
  char port[8];
  std::snprintf(port, sizeof port, ":%04X", servers_.FaultPort("imap-idle"));
  std::ifstream table("Z:\\proc\\net\\tcp");
  std::string line;
  int keepalives = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer;
    fields >> slot >> local >> remote >> state >> queues >> timer;
    // Our end: the server's port on the far side, established.
    if (remote.size() < 5 || remote.compare(remote.size() - 5, 5, port) != 0 || state != "01") continue;
    if (timer.rfind("02:", 0) != 0) continue;                              // 02: the keepalive timer
    const unsigned long ticks = std::stoul(timer.substr(3), nullptr, 16);  // 1/100 s
    EXPECT_LE(ticks, 6000u) << line;
    ++keepalives;
  }
  EXPECT_EQ(keepalives, 1);
  stopWatch_(watch);
}

TEST_F(WatchFunc, WhatCannotBeWatchedGetsNoNumber) {
  const std::string host = servers_.Get("dovecot_host");
  EXPECT_EQ(Watch(host, "idle3", "x", 110), 0) << "POP3 by its port";
  EXPECT_EQ(Watch("pop3://" + host, "idle3", "x", 1143), 0) << "POP3 by its scheme";
  EXPECT_EQ(Watch("imapx://" + host, "idle3", "x", 143), 0) << "no such protocol";
  EXPECT_EQ(Watch("", "idle3", "x", 143), 0) << "no host";
  EXPECT_EQ(Watch("imap://" + host, "idle3", "x", 70000), 0) << "no such port";
  EXPECT_EQ(Watch("imap://" + host, "idle3\r\nA1 LOGOUT", "x", 143), 0) << "a line break in the user name";
  EXPECT_EQ(watchMail_(nullptr, "idle3", "x", 143, window_.Handle(), kWatchMessage), 0);
  std::string reason = "stale";
  EXPECT_EQ(Status(12345, &reason), mail_library_api::kWatchUnknown);
  EXPECT_EQ(reason, "");
  stopWatch_(12345);
  renewWatch_(12345);
}

TEST_F(WatchFunc, StatusesOfFaultServers) {
  struct Case {
    const char* scenario;
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"imap-idle-missing", mail_library_api::kWatchNotAvailable, "server has no IDLE"},
      {"imap-idle-refused", mail_library_api::kWatchNotAvailable, "server refused IDLE: IDLE is not allowed here"},
      {"imap-tls-untrusted", mail_library_api::kWatchConnecting, "certificate not trusted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const int watch =
        c.status == mail_library_api::kWatchConnecting
            ? Watch(servers_.FaultHost(c.scenario), servers_.Get("fault_user"), servers_.Get("fault_password"), 993)
            : WatchFault(c.scenario);
    ASSERT_GT(watch, 0);
    std::string reason;
    EXPECT_TRUE(window_.PumpUntil([&] { return Status(watch, &reason) == c.status && reason == c.reason; },
                                  milliseconds(10000)))
        << Status(watch) << " " << reason;
    stopWatch_(watch);
  }
  // The untrusted server never got the credentials.
  EXPECT_EQ(servers_.FaultLog("imap-tls-untrusted").find("LOGIN"), std::string::npos);
}

TEST_F(WatchFunc, StopDuringAConnectThatHangsEndsTheThreadsAtOnce) {
  const int threads = process_census::Threads();
  // A server that accepts and never greets: the worker waits in its read of the greeting.
  const int watch = WatchFault("stall-greeting");
  ASSERT_GT(watch, 0);
  window_.PumpUntil([] { return false; }, milliseconds(500));
  EXPECT_EQ(Status(watch), mail_library_api::kWatchConnecting);
  EXPECT_GT(process_census::Threads(), threads);
  stopWatch_(watch);
  EXPECT_TRUE(WaitForThreads(threads, milliseconds(1000))) << process_census::Threads() << " threads";
}

TEST_F(WatchFunc, CyclesAndReconnectsLeaveThreadsAndHandlesAsTheyWere) {
  // One cycle first: what the first watch of the process sets up once (Winsock, TLS) stays.
  const int threads = process_census::Threads();
  const int first = WatchFault("imap-idle");
  ASSERT_TRUE(WaitForStatus(first, mail_library_api::kWatchPushing));
  stopWatch_(first);
  ASSERT_TRUE(WaitForThreads(threads, milliseconds(1000)));
  const int handles = process_census::Handles();

  for (int cycle = 0; cycle < 100; ++cycle) {
    const int watch = WatchFault("imap-idle");
    ASSERT_GT(watch, 0);
    // Every other one stopped while still connecting.
    if (cycle % 2) {
      ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchPushing)) << cycle;
    }
    stopWatch_(watch);
  }
  EXPECT_TRUE(WaitForThreads(threads, milliseconds(1000))) << process_census::Threads() << " threads";
  EXPECT_TRUE(WaitForHandles(handles)) << process_census::Handles() << " handles, " << handles << " before";

  const int dropping = WatchFault("imap-idle-drops");
  for (int reconnect = 0; reconnect < 100; ++reconnect) {
    ASSERT_TRUE(WaitForStatus(dropping, mail_library_api::kWatchPushing)) << reconnect;
    ASSERT_TRUE(WaitForStatus(dropping, mail_library_api::kWatchConnecting)) << reconnect;
    renewWatch_(dropping);  // at once, not after the backoff
  }
  stopWatch_(dropping);
  EXPECT_TRUE(WaitForThreads(threads, milliseconds(1000))) << process_census::Threads() << " threads";
  EXPECT_TRUE(WaitForHandles(handles)) << process_census::Handles() << " handles, " << handles << " before";
}

}  // namespace
