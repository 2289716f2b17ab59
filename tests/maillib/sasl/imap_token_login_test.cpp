// IMAP logins with a bearer token, dialogue by dialogue: AUTHENTICATE with the mechanism the server
// advertises inside TLS (OAUTHBEARER first), the initial response where SASL-IR is offered and after the
// continuation otherwise, the dummy response to a failure challenge and what the refusal means, nothing
// sent behind the response (a failure challenge may come), and no token at all without TLS.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base64.h"
#include "imap_session.h"
#include "sasl_bearer.h"
#include "script_connector.h"

namespace {

using maillib_test::ScriptConnector;
using pop3::Failure;

// Goes both into the account and into the expected responses below, so the two sides of the
// comparison change together.
const char kToken[] = "tok-123";

// The port decides how the dialogue starts: on 993 a script begins inside TLS, on 143 in clear
// text. The comma and equals sign in the user name need escaping in the header that opens an
// OAUTHBEARER response, where an,odd=user is written an=2Codd=3Duser.
pop3::Account TokenAccount(int port) {
  pop3::Account account{"mail.example.org", "an,odd=user", kToken, port};
  account.method = pop3::LoginMethod::kBearerToken;
  return account;
}

// Naming the capabilities here spares the client a question: on port 993 its first command, P1, is
// already AUTHENTICATE.
std::string Greeting(const std::string& capabilities) {
  return "* OK [CAPABILITY IMAP4rev1 " + capabilities + "] hi\r\n";
}
// A continuation line with base64 JSON in it, unlike the bare "+ " that asks for the initial
// response.
std::string Challenge(const std::string& json) { return "+ " + base64::Encode(json) + "\r\n"; }
// The capabilities asked for after the login (tag `tag`), and their answer.
std::string AfterLogin(const std::string& tag) { return "* CAPABILITY IMAP4rev1 UIDPLUS\r\n" + tag + " OK done\r\n"; }

// User name and token must match those of TokenAccount, or no expected dialogue with a response in
// it would fit.
const std::string kBearer = sasl::BearerResponse(sasl::BearerMechanism::kOauthBearer, "an,odd=user", kToken);
const std::string kXoauth2 = sasl::BearerResponse(sasl::BearerMechanism::kXoauth2, "an,odd=user", kToken);
// This status and the 401 below both end in kTokenRefused; insufficient_scope, written out in its
// own row, ends in kScopeRefused.
const char kInvalidToken[] = R"({"status":"invalid_token"})";
const char k401[] = R"({"status":"401","schemes":"bearer","scope":"mail"})";

struct Case {
  const char* name;
  int port;
  // The server's whole side, fixed in advance; "<TLS>" marks where the handshake goes.
  std::string server;
  Failure expected;
  // Everything the client sends, compared in full, so one extra or missing line fails the row.
  // Empty means that it sent nothing at all.
  std::string written;
};

// Tags count commands, not continuation lines: a response sent after "+ " has none, and the next
// command is still P2. With STARTTLS as P1 and CAPABILITY as P2, the login is P3 and the question
// after it P4, hence AfterLogin("P4").
TEST(ImapTokenLogin, EachKindOfServer) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // AQ== is base64 for the single byte 0x01, the dummy answer OAUTHBEARER gives to a failure
  // challenge; XOAUTH2 gives an empty line, so its row ends in two line breaks. A lone "*" cancels
  // the exchange. Where no login may be tried, the scripts still hold an OK, so a client that
  // tried one would be let in and the row would fail.
  const Case cases[] = {
      {"SASL-IR, both offered: OAUTHBEARER in the command", 993,
       Greeting("SASL-IR AUTH=PLAIN AUTH=XOAUTH2 AUTH=OAUTHBEARER") + "P1 OK in\r\n" + AfterLogin("P2"), Failure::kNone,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\nP2 CAPABILITY\r\n"},
      {"no SASL-IR, XOAUTH2 alone: after the continuation", 993,
       Greeting("AUTH=XOAUTH2") + "+ \r\nP1 OK in\r\n" + AfterLogin("P2"), Failure::kNone,
       "P1 AUTHENTICATE XOAUTH2\r\n" + kXoauth2 + "\r\nP2 CAPABILITY\r\n"},
      {"the server asks again for the initial response it had", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + "+ \r\nP1 OK in\r\n" + AfterLogin("P2"), Failure::kNone,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\n" + kBearer + "\r\nP2 CAPABILITY\r\n"},
      {"STARTTLS, and the mechanisms said inside TLS", 143,
       "* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] hi\r\nP1 OK begin\r\n<TLS>"
       "* CAPABILITY IMAP4rev1 SASL-IR AUTH=XOAUTH2\r\nP2 OK\r\nP3 OK in\r\n" +
           AfterLogin("P4"),
       Failure::kNone, "P1 STARTTLS\r\nP2 CAPABILITY\r\nP3 AUTHENTICATE XOAUTH2 " + kXoauth2 + "\r\nP4 CAPABILITY\r\n"},
      {"XOAUTH2 failure challenge: an empty line, then NO", 993,
       Greeting("SASL-IR AUTH=XOAUTH2") + Challenge(k401) + "P1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
       Failure::kTokenRefused, "P1 AUTHENTICATE XOAUTH2 " + kXoauth2 + "\r\n\r\n"},
      {"OAUTHBEARER after the continuation, failure challenge: 0x01, then NO", 993,
       Greeting("AUTH=OAUTHBEARER") + "+ \r\n" + Challenge(kInvalidToken) + "P1 NO [AUTHENTICATIONFAILED] no\r\n",
       Failure::kTokenRefused, "P1 AUTHENTICATE OAUTHBEARER\r\n" + kBearer + "\r\nAQ==\r\n"},
      {"a token without the scope for mail", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + Challenge(R"({"status":"insufficient_scope"})") + "P1 NO no\r\n",
       Failure::kScopeRefused, "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\nAQ==\r\n"},
      {"an expired token said in the code", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + "P1 NO [EXPIRED] token expired\r\n", Failure::kTokenRefused,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\n"},
      {"a goodbye in answer to the token", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + "* BYE [AUTHENTICATIONFAILED] Token expired\r\n", Failure::kTokenRefused,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\n"},
      {"a goodbye because the backend is down is no refused token", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + "* BYE [UNAVAILABLE] later\r\n", Failure::kServerBusy,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\n"},
      {"a temporary refusal is no refused token", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + "P1 NO [UNAVAILABLE] Temporary failure\r\n", Failure::kServerBusy,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\n"},
      {"a second challenge: the exchange is cancelled", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + Challenge(kInvalidToken) + "+ more\r\nP1 BAD cancelled\r\n",
       Failure::kProtocolError, "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\nAQ==\r\n*\r\n"},
      {"let in after a failure challenge", 993,
       Greeting("SASL-IR AUTH=OAUTHBEARER") + Challenge(kInvalidToken) + "P1 OK in\r\n", Failure::kProtocolError,
       "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\nAQ==\r\n"},
      {"no TLS offered: nothing of the token goes out", 143,
       Greeting("SASL-IR AUTH=OAUTHBEARER AUTH=XOAUTH2") + "P1 OK\r\n", Failure::kTokenNeedsTls, ""},
      {"bearer mechanisms only before TLS: none", 143,
       "* OK [CAPABILITY IMAP4rev1 STARTTLS AUTH=OAUTHBEARER] hi\r\nP1 OK begin\r\n<TLS>"
       "* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\nP2 OK\r\nP3 OK\r\n",
       Failure::kNoTokenLogin, "P1 STARTTLS\r\nP2 CAPABILITY\r\n"},
      {"no bearer mechanism: no password login instead", 993, Greeting("AUTH=PLAIN") + "P1 OK\r\n",
       Failure::kNoTokenLogin, ""},
  };
  for (const Case& c : cases) {
    ScriptConnector connector(c.server);
    // Declared after the connector and so destroyed before it.
    std::unique_ptr<imap::Session> session;
    // No commands are passed to follow the login, so a successful dialogue ends with the
    // CAPABILITY question.
    EXPECT_EQ(imap::Session::Open(connector, TokenAccount(c.port), deadline, nullptr, session), c.expected) << c.name;
    EXPECT_EQ(connector.Written(), c.written) << c.name;
  }
}

// After a failure challenge the server takes the client's next line as the answer to it. A command
// already sent behind the response would be swallowed as that answer, and the dummy response would
// then arrive where a command is expected.
TEST(ImapTokenLogin, NothingGoesBehindTheResponseSinceAFailureChallengeMayCome) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // Handed to Open in both halves; only the second, where the login succeeds, may send it.
  const std::vector<imap::CommandText> first{imap::CommandText("EXAMINE INBOX")};
  {
    ScriptConnector connector(Greeting("SASL-IR AUTH=OAUTHBEARER") + Challenge(kInvalidToken) + "P1 NO no\r\n");
    std::unique_ptr<imap::Session> session;
    std::vector<std::string> tags;
    EXPECT_EQ(imap::Session::Open(connector, TokenAccount(993), deadline, nullptr, session, first, &tags),
              Failure::kTokenRefused);
    // Neither CAPABILITY nor EXAMINE follows the dummy response.
    EXPECT_EQ(connector.Written(), "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\nAQ==\r\n");
  }
  // Let in: the commands follow the capabilities.
  ScriptConnector connector(Greeting("SASL-IR AUTH=OAUTHBEARER") + "P1 OK in\r\n" + AfterLogin("P2"));
  std::unique_ptr<imap::Session> session;
  std::vector<std::string> tags;
  // The script ends with the answer to P2, yet Open succeeds: it sends the commands without
  // waiting for their answers, which are left to the caller.
  EXPECT_EQ(imap::Session::Open(connector, TokenAccount(993), deadline, nullptr, session, first, &tags),
            Failure::kNone);
  EXPECT_EQ(connector.Written(),
            "P1 AUTHENTICATE OAUTHBEARER " + kBearer + "\r\nP2 CAPABILITY\r\nP3 EXAMINE INBOX\r\n");
  // One command gives one tag, P3 after AUTHENTICATE (P1) and CAPABILITY (P2); with it the caller
  // can find the command's answer.
  EXPECT_EQ(tags, std::vector<std::string>{"P3"});
}

}  // namespace
