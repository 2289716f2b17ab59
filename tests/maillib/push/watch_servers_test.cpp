// The watch hub natively, with short timings, against Dovecot's IMAP (plain instance) and the fault
// server's IDLE scenarios: pushes as mail comes and goes, one connection per watch that marks nothing
// read, every IDLE quirk, dead and refused connections, and threads and sockets that end with the
// watches. Threaded: it also runs under TSan.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "posix_watch_platform.h"
#include "server_logs.h"
#include "test_servers.h"
#include "watch_hub.h"

namespace {

using maillib_test::FaultSession;
using maillib_test::WatchPost;
using std::chrono::milliseconds;
using watch::WatchState;
using Clock = std::chrono::steady_clock;

watch::WatchTiming ShortTiming() {
  watch::WatchTiming timing;
  timing.idle.renewal = milliseconds(1500);
  timing.idle.answerDeadline = milliseconds(1000);
  timing.debounce = milliseconds(300);
  timing.firstRetry = milliseconds(200);
  timing.longestRetry = milliseconds(2000);
  timing.stablePushing = milliseconds(1000);
  timing.connectBudget = milliseconds(10000);
  timing.ioTimeout = milliseconds(5000);
  return timing;
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

class WatchAgainstServers : public ::testing::Test {
 protected:
  WatchAgainstServers() : hub_(platform_, ShortTiming()) {}

  pop3::Account Dovecot(const std::string& user) const {
    return {servers_.Get("dovecot_host"), user, servers_.Get("scratch_password"),
            servers_.Port("dovecot_plain_imap_port")};
  }
  pop3::Account Fault(const std::string& scenario) const {
    return {servers_.FaultHost(scenario), servers_.Get("fault_user"), servers_.Get("fault_password"),
            servers_.FaultPort(scenario)};
  }
  int Watch(const pop3::Account& account) {
    const int watch = hub_.Watch(account, &target_, kMessage);
    EXPECT_GT(watch, 0);
    return watch;
  }
  bool WaitForState(int watch, WatchState state, milliseconds limit = milliseconds(10000)) {
    const auto end = Clock::now() + limit;
    while (hub_.Status(watch, nullptr) != state) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
  }
  std::string Reason(int watch) const {
    std::string reason;
    hub_.Status(watch, &reason);
    return reason;
  }
  bool WaitForChange(int watch, std::size_t skip, milliseconds limit = milliseconds(5000)) {
    return platform_.WaitForPost(
        [&](const WatchPost& post) { return post.watch == watch && post.what == watch::kPostChanged; }, limit, skip);
  }
  int Changes(int watch, std::size_t skip = 0) const {
    const std::vector<WatchPost> posts = platform_.Posts();
    return static_cast<int>(
        std::count_if(posts.begin() + static_cast<std::ptrdiff_t>(std::min(skip, posts.size())), posts.end(),
                      [&](const WatchPost& post) { return post.watch == watch && post.what == watch::kPostChanged; }));
  }
  std::vector<FaultSession> Sessions(const std::string& scenario, std::size_t skip) const {
    auto all = maillib_test::ParseFaultLog(servers_.FaultLog(scenario));
    return std::vector<FaultSession>(all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end());
  }
  int Logins(const std::string& scenario, std::size_t skip) const {
    int logins = 0;
    for (const FaultSession& session : Sessions(scenario, skip)) logins += session.Count("LOGIN");
    return logins;
  }
  bool WaitForThreadsToEnd(milliseconds limit) const {
    const auto end = Clock::now() + limit;
    while (hub_.ThreadsRunning()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  }
  // The Dovecot without TLS, whose IMAP the watches use here.
  std::size_t DovecotLogSize() const {
    return test_servers::Servers::ReadFile(servers_.Path("dovecot_apop_log")).size();
  }
  int DovecotLogins(const std::string& user, std::size_t from) const {
    const std::string log = test_servers::Servers::ReadFile(servers_.Path("dovecot_apop_log")).substr(from);
    const std::string login = "imap-login: Info: Login: user=<" + user + ">";
    int count = 0;
    for (std::size_t at = log.find(login); at != std::string::npos; at = log.find(login, at + 1)) ++count;
    return count;
  }

  static constexpr unsigned kMessage = 0x8123;
  test_servers::Servers servers_;
  maillib_test::PosixWatchPlatform platform_;
  watch::WatchHub hub_;
  int target_ = 0;
};

// Takes idle1.
TEST_F(WatchAgainstServers, DovecotDeliveryIsPostedAtOnceOverOneConnectionThatMarksNothingRead) {
  servers_.ClearMailbox("idle1");
  const std::size_t logStart = DovecotLogSize();
  const int watch = Watch(Dovecot("idle1"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing)) << Reason(watch);
  const std::size_t before = platform_.Posts().size();
  const auto delivered = Clock::now();
  servers_.Deliver("idle1", test_servers::SimpleMessage("Tester <t@example.org>", "pushed", "Body\r\n"));
  // Dovecot tells IDLE sessions half a second after it noticed; its fallback poll would take 30 s.
  ASSERT_TRUE(WaitForChange(watch, before));
  std::printf("delivery to post: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - delivered).count()));
  EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kPushing);

  // A second message: a post of its own, and still the one connection.
  const std::size_t second = platform_.Posts().size();
  servers_.Deliver("idle1", test_servers::SimpleMessage("Tester <t@example.org>", "again", "Body\r\n"));
  ASSERT_TRUE(WaitForChange(watch, second));
  EXPECT_EQ(DovecotLogins("idle1", logStart), 1);

  hub_.Stop(watch);
  EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kUnknown);
  ASSERT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
  // Nothing fetched, nothing flagged: both messages still new and unseen.
  const std::string log = test_servers::Servers::ReadFile(servers_.Path("dovecot_apop_log")).substr(logStart);
  for (int i = 0; i < 100 && !maillib_test::DovecotSessionsEnded(log, "idle1", "imap"); ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  const auto ends = maillib_test::DovecotImapSessions(
      test_servers::Servers::ReadFile(servers_.Path("dovecot_apop_log")).substr(logStart), "idle1");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].fetchedHeaders, 0);
  EXPECT_EQ(ends[0].fetchedBodies, 0);
  for (const std::string& file : servers_.MessageFiles("idle1")) {
    const std::size_t info = file.find(":2,");
    EXPECT_TRUE(info == std::string::npos || file.find('S', info) == std::string::npos) << file;
  }
}

// Takes idle2.
TEST_F(WatchAgainstServers, MessageReadByAnotherClientIsPosted) {
  servers_.ClearMailbox("idle2");
  servers_.Deliver("idle2", test_servers::SimpleMessage("Tester <t@example.org>", "to be read", "Body\r\n"));
  const int watch = Watch(Dovecot("idle2"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing)) << Reason(watch);
  const std::size_t before = platform_.Posts().size();
  const std::string script = "import imaplib; m = imaplib.IMAP4('" + servers_.Get("dovecot_host") + "', " +
                             std::to_string(servers_.Port("dovecot_plain_imap_port")) + "); m.login('idle2', '" +
                             servers_.Get("scratch_password") +
                             "'); m.select('INBOX'); m.store('1', '+FLAGS', '\\\\Seen'); m.logout()";
  ASSERT_EQ(std::system(("python3 -c \"" + script + "\"").c_str()), 0);
  EXPECT_TRUE(WaitForChange(watch, before));
  hub_.Stop(watch);
}

// Each scenario: what WatchStatus comes to say, and what the server saw.
TEST_F(WatchAgainstServers, ServersWithoutIdleLeaveTheWatchNotAvailable) {
  struct Case {
    const char* scenario;
    const char* reason;
  };
  for (const Case& c :
       {Case{"imap-idle-missing", "server has no IDLE"}, Case{"imap-idle-refused", "server refused IDLE"},
        Case{"imap-idle-bad", "server refused IDLE"}}) {
    SCOPED_TRACE(c.scenario);
    const std::size_t skip = Sessions(c.scenario, 0).size();
    const int watch = Watch(Fault(c.scenario));
    ASSERT_TRUE(WaitForState(watch, WatchState::kNotAvailable));
    EXPECT_EQ(Reason(watch).rfind(c.reason, 0), 0u) << Reason(watch);
    // No retry: one session, closed.
    std::this_thread::sleep_for(milliseconds(600));
    const auto sessions = Sessions(c.scenario, skip);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].Saw("closed"));
    EXPECT_EQ(Changes(watch), 0);
    hub_.Stop(watch);
  }
}

TEST_F(WatchAgainstServers, ChangesBeforeTheContinuationAndBetweenDoneAndOkArePosted) {
  for (const char* scenario : {"imap-idle-exists-first", "imap-idle-between"}) {
    SCOPED_TRACE(scenario);
    const std::size_t skip = Sessions(scenario, 0).size();
    const int watch = Watch(Fault(scenario));
    // The renewal (1.5 s here) brings the between-DONE-and-OK changes.
    ASSERT_TRUE(WaitForChange(watch, 0, milliseconds(6000)));
    EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kPushing);
    hub_.Stop(watch);
    ASSERT_EQ(Sessions(scenario, skip).size(), 1u);
  }
}

TEST_F(WatchAgainstServers, KeepalivesPostNothingAndANewMessageDoes) {
  const int watch = Watch(Fault("imap-idle"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  // "* OK Still here" every half second, a renewal at 1.5 s: quiet.
  std::this_thread::sleep_for(milliseconds(2000));
  EXPECT_EQ(Changes(watch), 0);
  const std::size_t before = platform_.Posts().size();
  servers_.SetFaultMessages("imap-idle", {test_servers::SimpleMessage("A <a@example.org>", "one", "x\r\n"),
                                          test_servers::SimpleMessage("A <a@example.org>", "two", "x\r\n"),
                                          test_servers::SimpleMessage("A <a@example.org>", "three", "x\r\n"),
                                          test_servers::SimpleMessage("A <a@example.org>", "four", "x\r\n")});
  ASSERT_TRUE(WaitForChange(watch, before));
  hub_.Stop(watch);
}

TEST_F(WatchAgainstServers, BurstOfChangesPostsOnce) {
  const int watch = Watch(Fault("imap-idle"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  const std::size_t before = platform_.Posts().size();
  std::vector<std::string> messages;
  for (const char* subject : {"a", "b", "c", "d", "e"}) {
    messages.push_back(test_servers::SimpleMessage("A <a@example.org>", subject, "x\r\n"));
  }
  // Files go and come twice within a tenth of a second: several EXPUNGEs and EXISTSes.
  servers_.SetFaultMessages("imap-idle", messages);
  std::this_thread::sleep_for(milliseconds(100));
  servers_.SetFaultMessages("imap-idle", {messages[0], messages[1]});
  ASSERT_TRUE(WaitForChange(watch, before));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(Changes(watch, before), 1);
  hub_.Stop(watch);
}

TEST_F(WatchAgainstServers, ServerEndingIdleByItselfIsIdledAgain) {
  const std::size_t skip = Sessions("imap-idle-self-ending", 0).size();
  const int watch = Watch(Fault("imap-idle-self-ending"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kPushing);
  hub_.Stop(watch);
  const auto sessions = Sessions("imap-idle-self-ending", skip);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_GE(sessions[0].Count("IDLE"), 3);
  EXPECT_EQ(sessions[0].Count("DONE"), 0);
}

TEST_F(WatchAgainstServers, ByeMakesTheWatchReconnectWithBackoff) {
  const std::size_t skip = Sessions("imap-idle-bye", 0).size();
  const int watch = Watch(Fault("imap-idle-bye"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  ASSERT_TRUE(WaitForState(watch, WatchState::kConnecting));
  EXPECT_EQ(Reason(watch), "connection lost");
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  // A reconnect posts a change too: mail may have come while the watch was away.
  EXPECT_TRUE(WaitForChange(watch, 0, milliseconds(1000)));
  hub_.Stop(watch);
  EXPECT_GE(Logins("imap-idle-bye", skip), 2);
}

TEST_F(WatchAgainstServers, ServerThatDropsEveryIdleGetsEverLongerPauses) {
  const std::size_t skip = Sessions("imap-idle-drops", 0).size();
  const int watch = Watch(Fault("imap-idle-drops"));
  std::this_thread::sleep_for(milliseconds(4000));
  hub_.Stop(watch);
  // Pauses of 0.2, 0.4, 0.8, 1.6 s (a fifth either way): five logins, where a backoff started afresh
  // at every IDLE would have made a dozen.
  const int logins = Logins("imap-idle-drops", skip);
  EXPECT_GE(logins, 3);
  EXPECT_LE(logins, 6);
}

TEST_F(WatchAgainstServers, SilentConnectionIsFoundDeadWithinTheDoneDeadline) {
  const std::size_t skip = Sessions("imap-idle-silent", 0).size();
  const int watch = Watch(Fault("imap-idle-silent"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  const auto pushing = Clock::now();
  // Renewal after 1.5 s, DONE unanswered for 1 s.
  ASSERT_TRUE(WaitForState(watch, WatchState::kConnecting, milliseconds(4000)));
  EXPECT_LT(Clock::now() - pushing, milliseconds(3500));
  EXPECT_EQ(Reason(watch), "timed out");
  hub_.Stop(watch);
  ASSERT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
  EXPECT_TRUE(Sessions("imap-idle-silent", skip).at(0).Saw("DONE ignored"));
}

TEST_F(WatchAgainstServers, RenewProvesAPushingConnectionAtOnce) {
  const int watch = Watch(Fault("imap-idle-silent"));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing));
  // DONE now rather than at the renewal (1.5 s); unanswered, it means dead after 1 s.
  const auto renewed = Clock::now();
  hub_.Renew(watch);
  ASSERT_TRUE(WaitForState(watch, WatchState::kConnecting, milliseconds(3000)));
  EXPECT_LT(Clock::now() - renewed, milliseconds(1400));
  hub_.Stop(watch);
}

TEST_F(WatchAgainstServers, ConnectsStuckOnASlowServerDontHoldUpAnother) {
  std::vector<int> stuck;
  for (int i = 0; i < watch::kMostConnectWorkers - 1; ++i) stuck.push_back(Watch(Fault("stall-greeting")));
  std::this_thread::sleep_for(milliseconds(300));
  // A worker of its own, not the wait for one of the stuck (10 s, the connect budget here).
  const int watch = Watch(Fault("imap-idle"));
  EXPECT_TRUE(WaitForState(watch, WatchState::kPushing, milliseconds(3000))) << Reason(watch);
  for (int s : stuck) hub_.Stop(s);
  hub_.Stop(watch);
  EXPECT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
}

TEST_F(WatchAgainstServers, AtMostFourConnectWorkersHoweverManyWatchesWait) {
  std::vector<int> watches;
  for (int i = 0; i < 9; ++i) watches.push_back(Watch(Fault("stall-greeting")));
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(platform_.ThreadsStarted(), 1 + watch::kMostConnectWorkers);
  for (int watch : watches) EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kConnecting);
  for (int watch : watches) hub_.Stop(watch);
  EXPECT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
}

TEST_F(WatchAgainstServers, RefusedLoginOnReconnectStopsTryingUntilRenewed) {
  const std::string scenario = "imap-idle-relogin-refused";
  const std::size_t skip = Sessions(scenario, 0).size();
  const int watch = Watch(Fault(scenario));
  ASSERT_TRUE(WaitForState(watch, WatchState::kLoginRefused));
  EXPECT_EQ(Reason(watch), "login rejected");
  // Backoff is 200 ms here: a watch that kept trying would log in a dozen more times meanwhile.
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_EQ(Logins(scenario, skip), 2);
  // Renewed: one more try at once, refused again, and no more.
  hub_.Renew(watch);
  const auto end = Clock::now() + milliseconds(2000);
  while (Logins(scenario, skip) < 3 && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
  ASSERT_TRUE(WaitForState(watch, WatchState::kLoginRefused));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(Logins(scenario, skip), 3);
  hub_.Stop(watch);
}

TEST_F(WatchAgainstServers, RenewWithReconnectsARefusedWatchAtOnceWithTheNewSecret) {
  pop3::Account wrong = Fault("imap-idle");
  wrong.password = "not the password";
  const int watch = Watch(wrong);
  ASSERT_TRUE(WaitForState(watch, WatchState::kLoginRefused)) << Reason(watch);
  EXPECT_EQ(Reason(watch), "login rejected");
  // Secrets the login can't carry, and watches that are none, change nothing.
  EXPECT_FALSE(hub_.RenewWith(watch, "two\r\nlines"));
  EXPECT_FALSE(hub_.RenewWith(watch + 1000, servers_.Get("fault_password")));
  EXPECT_FALSE(hub_.RenewWith(0, servers_.Get("fault_password")));
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kLoginRefused) << "a refused secret is not offered again";

  const std::size_t before = platform_.Posts().size();
  ASSERT_TRUE(hub_.RenewWith(watch, servers_.Get("fault_password")));
  ASSERT_TRUE(WaitForState(watch, WatchState::kPushing)) << Reason(watch);
  // A pushing watch handed another secret keeps its connection: no status change, and it still pushes.
  ASSERT_TRUE(hub_.RenewWith(watch, "the next one"));
  std::this_thread::sleep_for(milliseconds(700));
  EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kPushing);
  const std::vector<WatchPost> posts = platform_.Posts();
  const long statusPosts = std::count_if(
      posts.begin() + static_cast<std::ptrdiff_t>(before), posts.end(),
      [&](const WatchPost& post) { return post.watch == watch && post.what == watch::kPostStatusChanged; });
  EXPECT_EQ(statusPosts, 2) << "connecting, then pushing; nothing after the second secret";
  hub_.Stop(watch);
  EXPECT_FALSE(hub_.RenewWith(watch, "late")) << "a stopped watch takes nothing";
}

// A connector that holds every connect until the test lets it go, so that a secret can be handed over
// while a connect with the old one is under way.
class GatedPlatform : public maillib_test::PosixWatchPlatform {
 public:
  std::unique_ptr<pop3::Connector> MakeConnector(pop3::ConnectionAbort& abort) override {
    return std::make_unique<Gated>(*this, PosixWatchPlatform::MakeConnector(abort));
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool WaitForWaiting(milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return waiting_ > 0; });
  }

 private:
  class Gated : public pop3::Connector {
   public:
    Gated(GatedPlatform& platform, std::unique_ptr<pop3::Connector> inner)
        : platform_(platform), inner_(std::move(inner)) {}
    pop3::Failure Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                          std::unique_ptr<pop3::Stream>& stream) override {
      {
        std::unique_lock<std::mutex> lock(platform_.mutex_);
        ++platform_.waiting_;
        platform_.changed_.notify_all();
        platform_.changed_.wait(lock, [&] { return platform_.open_; });
      }
      return inner_->Connect(host, port, implicitTls, deadline, stream);
    }

   private:
    GatedPlatform& platform_;
    std::unique_ptr<pop3::Connector> inner_;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

TEST(WatchSecrets, ARefusalOfTheSecretBeforeTheLastHandedOverReconnectsAtOnceWithTheNewOne) {
  const test_servers::Servers servers;
  GatedPlatform platform;
  watch::WatchHub hub(platform, ShortTiming());
  int target = 0;
  pop3::Account wrong{servers.FaultHost("imap-idle"), servers.Get("fault_user"), "not the password",
                      servers.FaultPort("imap-idle")};
  const int watch = hub.Watch(wrong, &target, 1);
  ASSERT_GT(watch, 0);
  ASSERT_TRUE(platform.WaitForWaiting(milliseconds(5000))) << "the connect did not begin";
  // The connect set out with the wrong password; the right one comes while it is under way.
  ASSERT_TRUE(hub.RenewWith(watch, servers.Get("fault_password")));
  platform.Open();
  const auto end = Clock::now() + milliseconds(10000);
  std::vector<WatchState> seen;
  while (hub.Status(watch, nullptr) != WatchState::kPushing && Clock::now() < end) {
    const WatchState state = hub.Status(watch, nullptr);
    if (seen.empty() || seen.back() != state) seen.push_back(state);
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(hub.Status(watch, nullptr), WatchState::kPushing);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), WatchState::kLoginRefused), 0)
      << "the refusal was of the old password, not of the one the watch holds";
  hub.Stop(watch);
}

TEST(WatchRenewal, ARenewalDuringAConnectThatFailsTriesAgainAtOnce) {
  // A port nothing listens on: every connect fails at once.
  const int closedPort = [] {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return static_cast<int>(ntohs(address.sin_port));
  }();
  watch::WatchTiming timing = ShortTiming();
  timing.firstRetry = milliseconds(30000);  // a backoff this test would see
  timing.longestRetry = milliseconds(30000);
  GatedPlatform platform;
  watch::WatchHub hub(platform, timing);
  int target = 0;
  const int watch = hub.Watch({"127.0.0.1", "ann", "secret", closedPort}, &target, 1);
  ASSERT_GT(watch, 0);
  ASSERT_TRUE(platform.WaitForWaiting(milliseconds(5000))) << "the connect did not begin";
  // Resume from sleep while the connect that set out before it is under way.
  hub.Renew(watch);
  std::this_thread::sleep_for(milliseconds(100));
  platform.Open();
  const auto end = Clock::now() + milliseconds(5000);
  while (platform.Connectors() < 2 && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(platform.Connectors(), 2) << "the watch waited for its backoff";
  // One more try for one renewal: then the backoff again.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(platform.Connectors(), 2);
  EXPECT_EQ(hub.Status(watch, nullptr), WatchState::kConnecting);
  hub.Stop(watch);
}

// Takes idle5.
TEST_F(WatchAgainstServers, ATokenIsNeverSentWithoutTls) {
  const std::size_t logStart = DovecotLogSize();
  pop3::Account account = Dovecot("idle5");
  account.password = "at-token-for-idle5";
  account.method = pop3::LoginMethod::kBearerToken;
  const int watch = Watch(account);
  // Without TLS (the native tests have none) a token login can't be: the watch is not available, and
  // neither reconnects nor logs in.
  ASSERT_TRUE(WaitForState(watch, WatchState::kNotAvailable)) << Reason(watch);
  EXPECT_EQ(Reason(watch), "sign-in needs a secure connection");
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(hub_.Status(watch, nullptr), WatchState::kNotAvailable);
  const std::string log = test_servers::Servers::ReadFile(servers_.Path("dovecot_apop_log")).substr(logStart);
  EXPECT_EQ(log.find("idle5"), std::string::npos) << log;
  EXPECT_EQ(log.find("at-token"), std::string::npos);
  hub_.Stop(watch);
}

// Takes idle3 and idle4.
TEST_F(WatchAgainstServers, TwoWatchesPushWhileAThirdHangsInItsGreeting) {
  const std::vector<std::string> users = {"idle3", "idle4"};
  std::vector<int> watches;
  for (const std::string& user : users) {
    servers_.ClearMailbox(user);
    watches.push_back(Watch(Dovecot(user)));
  }
  // A server that never greets holds its connect worker, not the others.
  const int dead = Watch(Fault("stall-greeting"));
  for (int watch : watches) ASSERT_TRUE(WaitForState(watch, WatchState::kPushing)) << Reason(watch);
  for (std::size_t i = 0; i < users.size(); ++i) {
    const std::size_t before = platform_.Posts().size();
    servers_.Deliver(users[i], test_servers::SimpleMessage("T <t@example.org>", "for " + users[i], "x\r\n"));
    EXPECT_TRUE(WaitForChange(watches[i], before)) << users[i];
    EXPECT_EQ(Changes(watches[1 - i], before), 0) << "the other watch saw nothing";
  }
  EXPECT_EQ(hub_.Status(dead, nullptr), WatchState::kConnecting);
  // Stopping all, the hanging connect included, ends every thread at once.
  const auto stopping = Clock::now();
  for (int watch : watches) hub_.Stop(watch);
  hub_.Stop(dead);
  ASSERT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
  std::printf("threads ended %lld ms after the stops\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - stopping).count()));
}

TEST_F(WatchAgainstServers, StartStopCyclesAndReconnectsLeaveNoSocketOrThread) {
  // Warm up: the first watch's poller and thread set what stays.
  const int first = Watch(Fault("imap-idle"));
  ASSERT_TRUE(WaitForState(first, WatchState::kPushing));
  hub_.Stop(first);
  ASSERT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
  const int descriptors = OpenDescriptors();
  const std::size_t skip = Sessions("imap-idle", 0).size();
  for (int cycle = 0; cycle < 100; ++cycle) {
    const int watch = Watch(Fault("imap-idle"));
    // Every other one stopped while still connecting.
    if (cycle % 2) {
      ASSERT_TRUE(WaitForState(watch, WatchState::kPushing)) << cycle;
    }
    hub_.Stop(watch);
  }
  ASSERT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
  EXPECT_EQ(OpenDescriptors(), descriptors);

  const std::size_t dropsSkip = Sessions("imap-idle-drops", 0).size();
  const int dropping = Watch(Fault("imap-idle-drops"));
  for (int reconnect = 0; reconnect < 100; ++reconnect) {
    ASSERT_TRUE(WaitForState(dropping, WatchState::kPushing)) << reconnect;
    ASSERT_TRUE(WaitForState(dropping, WatchState::kConnecting)) << reconnect;
    hub_.Renew(dropping);  // at once, not after the backoff
  }
  hub_.Stop(dropping);
  ASSERT_TRUE(WaitForThreadsToEnd(milliseconds(1000)));
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // Every session the server saw has closed (Python logs the close a moment later).
  std::this_thread::sleep_for(milliseconds(300));
  for (const std::string& scenario : {"imap-idle", "imap-idle-drops"}) {
    for (const FaultSession& session : Sessions(scenario, scenario == std::string("imap-idle") ? skip : dropsSkip)) {
      EXPECT_TRUE(session.Saw("closed")) << scenario << " S" << session.number;
    }
  }
  EXPECT_GE(Logins("imap-idle-drops", dropsSkip), 100);
}

}  // namespace
