// The real postwren.func's watches of token logins under Wine (WatchMailAs, RenewWatchWith), posting
// to a message-only window of the test: against the sign-in Dovecot, whose oauth2 passdb asks the test
// authorization server about every token. The refresh token comes from a real sign-in (the test
// browser plays the user); the access tokens from refreshes, as the docklet gets them. A proxy in
// front of the server drops the watch's connection as a server that went away would.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "mail_library_api.h"
#include "post_window.h"
#include "sign_in_flow.h"
#include "signin_test_support.h"
#include "switchable_proxy.h"
#include "token_source.h"
#include "win_resources.h"

using namespace signin_test;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The sign-in Dovecot's mailbox only this executable changes.
constexpr char kUser[] = "oauth17@example.org";
constexpr char kClient[] = "push-watch-as";

class WatchAsFunc : public WithTestBrowser<::testing::Test> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_) << MAIL_LIBRARY_PATH;
    watchMailAs_ = reinterpret_cast<mail_library_api::WatchMailAsFn>(GetProcAddress(module_.get(), "WatchMailAs"));
    renewWatchWith_ =
        reinterpret_cast<mail_library_api::RenewWatchWithFn>(GetProcAddress(module_.get(), "RenewWatchWith"));
    stopWatch_ = reinterpret_cast<mail_library_api::StopWatchFn>(GetProcAddress(module_.get(), "StopWatch"));
    watchStatus_ = reinterpret_cast<mail_library_api::WatchStatusFn>(GetProcAddress(module_.get(), "WatchStatus"));
    ASSERT_TRUE(watchMailAs_ && renewWatchWith_ && stopWatch_ && watchStatus_);
  }

  // A real sign-in of kUser: the account with its refresh token.
  static signin::SignInAccount SignedIn() {
    signin::SignInAccount account = TestAccount(kClient, kUser);
    Browser::Next("follow");
    const win::UniqueHandle cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const signin::SignInResult result = signin::RunSignIn(account, cancel.get(), 20000);
    EXPECT_EQ(result.outcome, signin::SignInResult::Outcome::kSignedIn) << result.problem;
    account.refreshToken = result.refreshToken;
    return account;
  }
  static std::string AccessToken(const signin::SignInAccount& account) {
    signin::ProviderTokenSource source;
    const signin::TokenGrant grant = source.Refresh(account);
    EXPECT_EQ(grant.outcome, signin::TokenOutcome::kIssued) << grant.reason;
    return grant.accessToken;
  }

  int WatchAs(const std::string& host, int port, const std::string& token, const std::string& user = kUser) {
    const MailLogin login{static_cast<int>(sizeof(MailLogin)), host.c_str(), user.c_str(), token.c_str(), port,
                          mail_library_api::kLoginBearerToken};
    return watchMailAs_(&login, window_.Handle(), kWatchMessage);
  }
  int Status(int watch, std::string* reason = nullptr) {
    char buffer[mail_library_api::kReasonBufferSize] = {};
    const int status = watchStatus_(watch, buffer, sizeof buffer);
    if (reason) *reason = buffer;
    return status;
  }
  bool WaitForStatus(int watch, int status, milliseconds limit = milliseconds(15000)) {
    return window_.PumpUntil([&] { return Status(watch) == status; }, limit);
  }
  static void Deliver(const std::string& subject) {
    test_servers::Servers::DeliverInto(Env().Path("oauth_mail_root") + "/" + kUser + "/Maildir",
                                       test_servers::SimpleMessage("Ann Lee <ann@example.org>", subject, "Hi\r\n"));
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static std::string DovecotLog() { return ReadWhole(Env().Path("oauth_log")); }

  win::UniqueModule module_{LoadLibraryA(MAIL_LIBRARY_PATH)};
  mail_library_api::WatchMailAsFn watchMailAs_ = nullptr;
  mail_library_api::RenewWatchWithFn renewWatchWith_ = nullptr;
  mail_library_api::StopWatchFn stopWatch_ = nullptr;
  mail_library_api::WatchStatusFn watchStatus_ = nullptr;
  PostWindow window_;
};

TEST_F(WatchAsFunc, ATokenWatchPushesAndARefusedOneReconnectsWithTheNextToken) {
  ConfigureClient(kClient, std::string(R"({"user": ")") + kUser + R"(", "rotate": false})");
  const signin::SignInAccount account = SignedIn();
  ASSERT_FALSE(account.refreshToken.empty());
  const std::string first = AccessToken(account);
  ASSERT_FALSE(first.empty());
  SwitchableProxy proxy(Env().Port("oauth_imaps_port"));
  const std::size_t logStart = DovecotLog().size();

  const int watch = WatchAs("imaps://" + Env().Get("oauth_host"), proxy.Port(), first);
  ASSERT_GT(watch, 0);
  std::string reason;
  ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchPushing)) << Status(watch, &reason) << " " << reason;
  // In by OAUTHBEARER inside TLS; the token itself in no log of the server's.
  const std::string log = DovecotLog().substr(logStart);
  const std::size_t at = log.find(std::string("Login: user=<") + kUser + ">, method=OAUTHBEARER");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string login = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(login.find(", TLS"), std::string::npos) << login;
  EXPECT_EQ(log.find(first), std::string::npos);

  std::size_t posts = window_.Count();
  const auto delivered = Clock::now();
  Deliver("Pushed with a token");
  ASSERT_TRUE(window_.WaitForPost(watch, mail_library_api::kWatchChanged, posts, milliseconds(10000)));
  std::printf("delivery to post, token watch: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - delivered).count()));

  // The provider ends every token issued so far; the connection stays logged in until it goes.
  ConfigureClient(kClient, std::string(R"({"user": ")") + kUser + R"(", "rotate": false, "expire_before": )" +
                               std::to_string(std::time(nullptr) + 1) + "}");
  Sleep(1200);
  EXPECT_EQ(Status(watch), mail_library_api::kWatchPushing) << "an IDLE session stays authenticated";
  proxy.SetUp(false);
  proxy.DropConnections();
  proxy.SetUp(true);
  ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchLoginRefused, milliseconds(20000)))
      << Status(watch, &reason) << " " << reason;
  Status(watch, &reason);
  EXPECT_EQ(reason, "sign-in refused");
  // No more tries with the refused token.
  window_.PumpUntil([] { return false; }, milliseconds(2500));
  EXPECT_EQ(Status(watch), mail_library_api::kWatchLoginRefused);
  EXPECT_EQ(Introspections(kClient, "expired"), 1);

  // What no login can carry changes nothing; a fresh token reconnects the watch at once.
  EXPECT_EQ(renewWatchWith_(watch, "two words"), 0);
  EXPECT_EQ(renewWatchWith_(watch, nullptr), 0);
  EXPECT_EQ(renewWatchWith_(watch + 1000, "at-whatever"), 0);
  EXPECT_EQ(Status(watch), mail_library_api::kWatchLoginRefused);
  const std::string second = AccessToken(account);
  ASSERT_FALSE(second.empty());
  ASSERT_NE(second, first);
  const auto renewed = Clock::now();
  ASSERT_EQ(renewWatchWith_(watch, second.c_str()), 1);
  ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchPushing)) << Status(watch, &reason) << " " << reason;
  std::printf("new token to pushing again: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - renewed).count()));
  // Configuring the client started its log afresh: the refused reconnect, then this one.
  EXPECT_EQ(Introspections(kClient, "active"), 1);

  posts = window_.Count();
  Deliver("Pushed with the next token");
  EXPECT_TRUE(window_.WaitForPost(watch, mail_library_api::kWatchChanged, posts, milliseconds(10000)));

  // A pushing watch handed another token keeps its connection: no new login.
  const std::size_t beforeThird = DovecotLog().size();
  const std::string third = AccessToken(account);
  posts = window_.Count();
  ASSERT_EQ(renewWatchWith_(watch, third.c_str()), 1);
  window_.PumpUntil([] { return false; }, milliseconds(1000));
  EXPECT_EQ(Status(watch), mail_library_api::kWatchPushing);
  EXPECT_EQ(window_.Count(), posts);
  EXPECT_EQ(DovecotLog().substr(beforeThird).find(std::string("Login: user=<") + kUser + ">"), std::string::npos);
  stopWatch_(watch);
  EXPECT_EQ(Status(watch), mail_library_api::kWatchUnknown);
}

TEST_F(WatchAsFunc, WhatCannotBeWatchedWithATokenGetsNoNumberOrIsNotAvailable) {
  // No record, a record too short, a method this library does not know, POP3: no number.
  EXPECT_EQ(watchMailAs_(nullptr, window_.Handle(), kWatchMessage), 0);
  const std::string host = "imaps://" + Env().Get("oauth_host");
  MailLogin login{static_cast<int>(sizeof(MailLogin)), host.c_str(), kUser, "at-x", Env().Port("oauth_imaps_port"),
                  mail_library_api::kLoginBearerToken};
  MailLogin shorter = login;
  shorter.size = static_cast<int>(sizeof(MailLogin)) - 4;
  EXPECT_EQ(watchMailAs_(&shorter, window_.Handle(), kWatchMessage), 0);
  MailLogin unknownMethod = login;
  unknownMethod.method = 7;
  EXPECT_EQ(watchMailAs_(&unknownMethod, window_.Handle(), kWatchMessage), 0);
  const std::string popHost = Env().Get("oauth_host");
  MailLogin pop = login;
  pop.host = popHost.c_str();
  pop.port = Env().Port("oauth_pop3s_port");
  EXPECT_EQ(watchMailAs_(&pop, window_.Handle(), kWatchMessage), 0);
  MailLogin spaced = login;
  spaced.secret = "not a token";
  EXPECT_EQ(watchMailAs_(&spaced, window_.Handle(), kWatchMessage), 0);

  // The password Dovecot of the test servers without TLS: the token is never sent, and the watch says
  // why it can't be.
  const test_servers::Servers servers;
  const std::string plain = "imap://" + servers.Get("dovecot_host");
  MailLogin clear{static_cast<int>(sizeof(MailLogin)),
                  plain.c_str(),
                  "idle5",
                  "at-never-sent",
                  servers.Port("dovecot_plain_imap_port"),
                  mail_library_api::kLoginBearerToken};
  const int watch = watchMailAs_(&clear, window_.Handle(), kWatchMessage);
  ASSERT_GT(watch, 0);
  std::string reason;
  ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchNotAvailable)) << Status(watch, &reason) << " " << reason;
  Status(watch, &reason);
  EXPECT_EQ(reason, "sign-in needs a secure connection");
  stopWatch_(watch);
}

// The token login tests use the other token scenarios of the fault server at the same time; this
// one is this test's alone, so its log holds this test's sessions only.
TEST_F(WatchAsFunc, AGoodbyeDuringIdleSayingTheTokenExpiredStopsTheWatchAsRefused) {
  const test_servers::Servers servers;
  const std::string scenario = "imap-token-idle-expires";
  const std::string faultToken = "fault-token-4f1c9";  // the one the fault server lets in
  const std::size_t from = servers.FaultLog(scenario).size();
  const int watch = WatchAs("imap://" + servers.FaultHost(scenario), servers.FaultPort(scenario), faultToken,
                            servers.Get("fault_user"));
  ASSERT_GT(watch, 0);
  std::string reason;
  ASSERT_TRUE(WaitForStatus(watch, mail_library_api::kWatchLoginRefused)) << Status(watch, &reason) << " " << reason;
  Status(watch, &reason);
  EXPECT_EQ(reason, "sign-in refused");
  // Nothing more is tried with that token (a dead watch would have reconnected after a second).
  window_.PumpUntil([] { return false; }, milliseconds(2000));
  EXPECT_EQ(Status(watch), mail_library_api::kWatchLoginRefused);
  const std::string log = servers.FaultLog(scenario).substr(from);
  EXPECT_NE(log.find("bearer OAUTHBEARER user=" + servers.Get("fault_user") + " tls=yes"), std::string::npos) << log;
  EXPECT_NE(log.find("bye in IDLE"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "bearer "), 1) << log;

  // Handed a token, the refused watch tries again at once.
  ASSERT_EQ(renewWatchWith_(watch, faultToken.c_str()), 1);
  EXPECT_TRUE(window_.PumpUntil([&] { return Count(servers.FaultLog(scenario).substr(from), "bearer ") == 2; },
                                milliseconds(10000)));
  stopWatch_(watch);
}

}  // namespace
