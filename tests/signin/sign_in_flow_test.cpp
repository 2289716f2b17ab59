// The whole sign-in against the test authorization server, with Wine's browser replaced by a program
// that plays the user: discovery, PKCE, the loopback redirect, the code exchange, refresh with rotation,
// and each way it must refuse or fail.
#include <gtest/gtest.h>

#include "https_client.h"
#include "sign_in_flow.h"
#include "signin_test_support.h"
#include "token_client.h"
#include "token_source.h"
#include "win_resources.h"

using signin::SignInResult;
using signin::TokenOutcome;
using namespace signin_test;

namespace {

// Milliseconds a sign-in may wait for its redirect unless the test gives another wait. The timeout
// test passes 4000 and the cancel test 60000.
constexpr DWORD kShortWait = 20000;

class SignInFlowTest : public WithTestBrowser<::testing::Test> {
 protected:
  // Blocks the calling thread until the sign-in ends, so the browser's part has to be set with
  // Browser::Next beforehand, and whatever must happen during the wait needs a thread of its own,
  // as in the cancel test.
  SignInResult SignIn(const signin::SignInAccount& account, DWORD wait = kShortWait) {
    return signin::RunSignIn(account, cancel_.get(), wait);
  }

  // Manual-reset and initially unset: once signalled it stays so, whether or not the sign-in is
  // already waiting on it. Each test has its own fixture object, so a cancel cannot carry over
  // into the next test.
  win::UniqueHandle cancel_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// Counts the log entries that match both the path and the outcome; each comparison adds 0 or 1.
// With "/token" and "issued" it tells how often the server handed out tokens, so 0 shows that no
// code was exchanged successfully.
int CountWhere(const std::vector<signin::JsonObject>& log, const std::string& path, const std::string& outcome) {
  int n = 0;
  for (const auto& entry : log) n += entry.String("path") == path && entry.String("outcome") == outcome;
  return n;
}

}  // namespace

// Follows one refresh token through its life: the sign-in issues it, the first refresh replaces
// it, a second use of it is refused, and its replacement works.
TEST_F(SignInFlowTest, SignsInThroughDiscoveryAndRefreshesWithRotation) {
  ConfigureClient("flow-good", R"({"user": "oauth1@example.org"})");
  Browser::Next("follow");
  const signin::SignInAccount account = TestAccount("flow-good", "oauth1@example.org");
  const SignInResult result = SignIn(account);
  ASSERT_EQ(result.outcome, SignInResult::Outcome::kSignedIn) << result.problem;
  EXPECT_FALSE(result.refreshToken.empty());
  EXPECT_FALSE(result.accessToken.empty());
  EXPECT_EQ(result.expiresIn, 3600);

  const std::string seen = Browser::WaitForLog();
  // Seen from the browser's side: the listener answered the redirect with 200 and a page for the
  // user, not just a closed connection.
  EXPECT_NE(seen.find("\"listener_status\": 200"), std::string::npos) << seen;
  EXPECT_NE(seen.find("You can close this window"), std::string::npos) << seen;
  // The request the browser opened: S256, a state, the loopback redirect, the account as the hint.
  EXPECT_NE(seen.find("code_challenge_method=S256"), std::string::npos) << seen;
  // The "@" of the user name has to arrive percent-encoded as %40, since it travels in the query
  // of the URL.
  EXPECT_NE(seen.find("login_hint=oauth1%40example.org"), std::string::npos) << seen;
  EXPECT_NE(seen.find("scope=offline_access"), std::string::npos) << seen;
  // The listener answered the one request and closed.
  EXPECT_FALSE(Listening(RedirectPort(seen)));

  signin::SignInAccount signedIn = account;
  // The account is copied because a refresh takes its token from the account it is given; the test
  // moves that token on by hand after each rotation.
  signedIn.refreshToken = result.refreshToken;
  signin::ProviderTokenSource source;
  const signin::TokenGrant refreshed = source.Refresh(signedIn);
  ASSERT_EQ(refreshed.outcome, TokenOutcome::kIssued) << refreshed.reason;
  EXPECT_FALSE(refreshed.refreshToken.empty());
  // Rotation: the answer must carry a new refresh token, which a caller has to keep in place of
  // the one it asked with.
  EXPECT_NE(refreshed.refreshToken, result.refreshToken);
  // The old refresh token is used up: the sign-in is needed again if it were kept.
  const signin::TokenGrant stale = source.Refresh(signedIn);
  EXPECT_EQ(stale.outcome, TokenOutcome::kSignInNeeded);
  EXPECT_FALSE(stale.reason.empty());
  // Going on with the replacement also shows that the refused use of the old token did not
  // invalidate the new one.
  signedIn.refreshToken = refreshed.refreshToken;
  EXPECT_EQ(source.Refresh(signedIn).outcome, TokenOutcome::kIssued);
}

TEST_F(SignInFlowTest, RefusesTheRedirectOfAnotherIssuerOrWithoutTheAnnouncedOne) {
  // One redirect names a foreign issuer, the other names none although the provider announced that
  // it would. Each case has its own client name, "flow-iss-wrong" and "flow-iss-omit", so that the
  // log read below holds only its own requests.
  for (const char* iss : {"wrong", "omit"}) {
    const std::string client = std::string("flow-iss-") + iss;
    ConfigureClient(client, std::string(R"({"iss": ")") + iss + "\"}");
    Browser::Next("follow");
    const SignInResult result = SignIn(TestAccount(client, "oauth1@example.org"));
    EXPECT_EQ(result.outcome, SignInResult::Outcome::kRefused) << iss;
    // The problem has to mention the issuer; a refusal for some other reason would give the same
    // outcome.
    EXPECT_NE(result.problem.find("issuer"), std::string::npos) << result.problem;
    EXPECT_TRUE(result.refreshToken.empty());
    // No code was exchanged.
    EXPECT_EQ(CountWhere(ProviderLog(client), "/token", "issued"), 0) << iss;
  }
}

// A redirect with a foreign state is not the answer to this sign-in. If it ended the wait, any
// local program could break off a sign-in by calling the port, so the only end here is the
// timeout.
TEST_F(SignInFlowTest, AnotherStateIsAnsweredWithBadRequestAndNeverEndsTheWait) {
  ConfigureClient("flow-state", R"({"wrong_state": true})");
  Browser::Next("follow");
  const ULONGLONG start = GetTickCount64();
  const SignInResult result = SignIn(TestAccount("flow-state", "oauth1@example.org"), 4000);
  EXPECT_EQ(result.outcome, SignInResult::Outcome::kTimedOut);
  // Slightly under the 4000 ms wait, because GetTickCount64 advances in steps of several
  // milliseconds and the measured time may come out a little short.
  EXPECT_GE(GetTickCount64() - start, 3900u);
  const std::string seen = Browser::WaitForLog();
  EXPECT_NE(seen.find("\"listener_status\": 400"), std::string::npos) << seen;
  EXPECT_EQ(CountWhere(ProviderLog("flow-state"), "/token", "issued"), 0);
  EXPECT_FALSE(Listening(RedirectPort(seen)));
}

// Here the redirect itself is accepted and the code goes to the token endpoint; it is the PKCE
// verifier, which does not belong to the swapped code, that makes the exchange fail.
TEST_F(SignInFlowTest, AnInjectedCodeFailsOnTheVerifier) {
  ConfigureClient("flow-swap", "{}");
  Browser::Next("swap_code");
  const SignInResult result = SignIn(TestAccount("flow-swap", "oauth1@example.org"));
  EXPECT_EQ(result.outcome, SignInResult::Outcome::kRefused);
  const auto log = ProviderLog("flow-swap");
  // Exactly one: the refused exchange is not repeated.
  EXPECT_EQ(CountWhere(log, "/token", "invalid_grant"), 1);
  // An invalid_grant can have other causes, so the server's own note about PKCE is needed to show
  // that the verifier was the reason.
  bool mismatch = false;
  for (const auto& entry : log) mismatch |= entry.String("pkce") == "mismatch";
  EXPECT_TRUE(mismatch);
}

TEST_F(SignInFlowTest, ADeclinedSignInEndsAtOnce) {
  ConfigureClient("flow-declined", R"({"authorize_error": "access_denied"})");
  Browser::Next("follow");
  const SignInResult result = SignIn(TestAccount("flow-declined", "oauth1@example.org"));
  // kRefused and not kTimedOut: the error in the redirect ends the wait instead of letting it run
  // out.
  EXPECT_EQ(result.outcome, SignInResult::Outcome::kRefused);
  EXPECT_EQ(result.problem, "the sign-in was declined");
  EXPECT_NE(Browser::WaitForLog().find("did not complete"), std::string::npos);
}

TEST_F(SignInFlowTest, StrayRequestsAndASilentConnectionDoNotDisturbIt) {
  ConfigureClient("flow-strays", "{}");
  // The second argument holds further JSON members for the browser's instructions, hence the
  // leading comma.
  Browser::Next("follow", R"(, "strays": true, "idle_connection": true)");
  const SignInResult result = SignIn(TestAccount("flow-strays", "oauth2@example.org"));
  const std::string seen = Browser::WaitForLog();
  ASSERT_EQ(result.outcome, SignInResult::Outcome::kSignedIn) << result.problem << "\n" << seen;
  // Three stray requests are each turned away with an error status, and the listener still goes on
  // to answer the real redirect with 200.
  EXPECT_NE(seen.find("\"strays\": [404, 400, 400]"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"listener_status\": 200"), std::string::npos) << seen;
}

TEST_F(SignInFlowTest, CancelEndsTheWaitAndClosesTheListener) {
  ConfigureClient("flow-cancel", "{}");
  Browser::Next("record");
  // SignIn blocks this thread, so another one has to cancel. It waits for the browser's log first,
  // which makes sure that the listener is already waiting when the event is set. Without a log
  // nothing is cancelled, and the sign-in ends with the wrong outcome.
  std::thread canceller([&] {
    if (!Browser::WaitForLog().empty()) SetEvent(cancel_.get());
  });
  const ULONGLONG start = GetTickCount64();
  const SignInResult result = SignIn(TestAccount("flow-cancel", "oauth1@example.org"), 60000);
  // Joined before the checks, since destroying a std::thread that is still joinable ends the whole
  // program.
  canceller.join();
  EXPECT_EQ(result.outcome, SignInResult::Outcome::kCancelled);
  // Half of the 60000 ms wait, so a sign-in that merely ran out of time cannot pass for a
  // cancelled one.
  EXPECT_LT(GetTickCount64() - start, 30000u);
  EXPECT_FALSE(Listening(RedirectPort(Browser::WaitForLog())));
  EXPECT_TRUE(ProviderLog("flow-cancel").empty() || CountWhere(ProviderLog("flow-cancel"), "/token", "issued") == 0);
}

TEST_F(SignInFlowTest, ClientSecretIsSentWhereTheRegistrationHasOne) {
  ConfigureClient("flow-secret", R"({"client_secret": "registration-secret"})");
  signin::SignInAccount account = TestAccount("flow-secret", "oauth1@example.org");
  Browser::Next("follow");
  // The browser part succeeds here; it is the code exchange that the server refuses, as the client
  // does not prove itself with its secret.
  EXPECT_EQ(SignIn(account).outcome, SignInResult::Outcome::kRefused);  // without it: invalid_client
  account.clientSecret = "registration-secret";
  Browser::Next("follow");
  EXPECT_EQ(SignIn(account).outcome, SignInResult::Outcome::kSignedIn);
}

TEST_F(SignInFlowTest, TokenServiceFailuresSayWhetherTheSignInIsNeeded) {
  ConfigureClient("flow-refresh", "{}");
  signin::SignInAccount account = TestAccount("flow-refresh", "oauth1@example.org");
  // Leaves the refresh token in the account. The cases below are about refreshing it, so without
  // one the test stops here.
  ASSERT_TRUE(SignInThroughBrowser(account));
  signin::ProviderTokenSource source;
  struct Case {
    const char* settings;
    TokenOutcome outcome;
  };
  // A server error or a dropped connection says nothing about the token, so a later try may
  // succeed. Only invalid_grant means that the token itself is no longer accepted and the user has
  // to sign in again.
  const Case cases[] = {
      {R"({"refresh_failure": "server_error"})", TokenOutcome::kTemporaryFailure},
      {R"({"refresh_failure": "drop"})", TokenOutcome::kTemporaryFailure},
      {R"({"refresh_failure": "invalid_grant"})", TokenOutcome::kSignInNeeded},
  };
  for (const Case& c : cases) {
    ConfigureClient("flow-refresh", c.settings);
    const signin::TokenGrant grant = source.Refresh(account);
    EXPECT_EQ(grant.outcome, c.outcome) << c.settings;
    EXPECT_TRUE(grant.accessToken.empty());
    // The test server's refresh tokens start with "rt-"; the reason may be shown to the user, so
    // it must not contain one.
    EXPECT_EQ(grant.reason.find("rt-"), std::string::npos);
  }
  // The failures used nothing up: the refresh token still works.
  ConfigureClient("flow-refresh", "{}");
  EXPECT_EQ(source.Refresh(account).outcome, TokenOutcome::kIssued);
}

TEST_F(SignInFlowTest, ATokenCallEndsAtItsDeadline) {
  ConfigureClient("flow-stall", "{}");
  signin::SignInAccount account = TestAccount("flow-stall", "oauth1@example.org");
  ASSERT_TRUE(SignInThroughBrowser(account));
  // Set only after the sign-in, so that just the refresh stalls.
  ConfigureClient("flow-stall", R"({"refresh_failure": "stall", "stall_seconds": 30})");
  signin::ProviderEndpoints provider;
  std::string problem;
  TokenOutcome outcome;
  // The provider is looked up beforehand under a deadline of its own, so the time measured below
  // is that of the token call alone.
  ASSERT_TRUE(signin::FindProvider(account, signin::DeadlineIn(10000), provider, problem, outcome)) << problem;
  const ULONGLONG start = GetTickCount64();
  const signin::TokenGrant grant = signin::RefreshAccess(provider, account, signin::DeadlineIn(2000));
  EXPECT_EQ(grant.outcome, TokenOutcome::kTemporaryFailure);
  // The bound lies between the 2000 ms deadline and the 30 seconds the server stalls: a call that
  // waited for the server would exceed it, while a slow machine has 4 seconds to spare.
  EXPECT_LT(GetTickCount64() - start, 6000u);
}

TEST_F(SignInFlowTest, HostWithoutProviderOrRegistrationIsRefusedBeforeTheBrowser) {
  signin::SignInAccount account = TestAccount("flow-none", "oauth1@example.org");
  // With no issuer set, the provider could only be found from the mail host, and none is known for
  // this one.
  account.issuer.clear();
  account.host = "mail.example.org";
  // A browser opened by mistake would play its part and write its log, which the last check would
  // then find.
  Browser::Next("follow");
  SignInResult result = SignIn(account);
  EXPECT_EQ(result.outcome, SignInResult::Outcome::kFailed);
  EXPECT_EQ(result.problem, "no sign-in provider is known for this server");
  // A fresh account has its issuer back but an empty client id, so this time the missing
  // registration is what stops the sign-in.
  account = TestAccount("", "oauth1@example.org");
  result = SignIn(account);
  EXPECT_EQ(result.problem, "no application (client) registration is set for sign-in");
  // No browser was opened: none writes its line in the time one takes (WaitForLog(0) would not look).
  EXPECT_EQ(Browser::WaitForLog(2), "");
}

TEST(HttpsClient, RefusesAServerTheSystemDoesNotTrust) {
  // The fault server's untrusted certificate, on loopback: WinHTTP's validation refuses it.
  test_servers::Servers servers;
  const std::string url =
      "https://" + servers.FaultHost("tls-untrusted") + ":" + std::to_string(servers.FaultPort("tls-untrusted")) + "/";
  const signin::HttpsAnswer answer = signin::HttpsGet(url, signin::DeadlineIn(10000));
  EXPECT_FALSE(answer.answered);
  // The exact text matters: a server that could not be reached would also leave the request
  // unanswered, but for another reason than its certificate.
  EXPECT_EQ(answer.problem, "no secure connection to the provider (its certificate was not accepted)");
}

TEST(HttpsClient, ARevokedCertificateIsRefusedBeforeTheBodyIsSent) {
  // The same server behind a certificate its CA revoked (the CRL comes from the mail test servers):
  // WinHTTP's own validation lets it through, the shared check does not, and nothing of the body is
  // written.
  const std::string url = "https://127.0.0.1:" + Env().Get("provider_revoked_port") + "/token";
  // The refresh token is a marker used nowhere else, so finding it in the server's log would prove
  // that the body had been sent.
  const signin::HttpsAnswer answer = signin::HttpsPostForm(
      url, "grant_type=refresh_token&refresh_token=rt-never-sent&client_id=revoked-check", signin::DeadlineIn(20000));
  EXPECT_FALSE(answer.answered);
  EXPECT_EQ(answer.problem, "the provider's certificate was revoked");
  Sleep(300);  // the server logs what it got once the connection is gone
  // A refusal alone would not be enough, as it could come after the token had already left; the
  // log shows what reached the server.
  EXPECT_EQ(ReadWhole(Env().Path("provider_dir") + "/requests.log").find("rt-never-sent"), std::string::npos);
}
