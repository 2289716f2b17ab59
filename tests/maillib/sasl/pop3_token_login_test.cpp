// POP3 logins with a bearer token, dialogue by dialogue: the mechanism the server advertises inside
// TLS (OAUTHBEARER first), the initial response where the command stays short enough, otherwise after
// the empty challenge, the dummy response to a failure challenge and what the refusal means, and no
// token at all where TLS is missing or no bearer mechanism is offered.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base64.h"
#include "sasl_bearer.h"
#include "script_connector.h"
#include "session.h"

namespace {

using maillib_test::ScriptConnector;
using pop3::Failure;

const char kToken[] = "tok-123";

// The four-field initializer leaves method at its default, under which the last test below logs in
// with a password, so the token method has to be set separately.
pop3::Account TokenAccount(int port, const std::string& token = kToken) {
  pop3::Account account{"mail.example.org", "ann", token, port};
  account.method = pop3::LoginMethod::kBearerToken;
  return account;
}

// A multi-line reply ended by the lone dot. The SASL text goes in as it is, so a caller can add
// capability lines through it: Stls passes "PLAIN\r\nSTLS" and gets STLS on a line of its own.
std::string Capa(const std::string& sasl) { return "+OK\r\nUSER\r\nSASL " + sasl + "\r\nPIPELINING\r\n.\r\n"; }

// All that a server on port 110 says before the login: greeting, first CAPA, consent to STLS,
// handshake, second CAPA. The two lists are separate arguments so that a case can offer different
// mechanisms outside and inside TLS and show that the inner list counts.
std::string Stls(const std::string& before, const std::string& after) {
  return "+OK hi\r\n" + Capa(before + "\r\nSTLS") + "+OK go\r\n<TLS>" + Capa(after);
}

std::string Response(sasl::BearerMechanism mechanism, const std::string& token = kToken) {
  return sasl::BearerResponse(mechanism, "ann", token);
}

// Well-formed base64 only; the cases with an empty or unreadable challenge write their "+ " line
// themselves.
std::string Challenge(const std::string& json) { return "+ " + base64::Encode(json) + "\r\n"; }

// Built with the library's own BearerResponse, so the dialogues below check when and how often a
// response is sent; its bytes are checked in sasl_bearer_test.cpp.
const std::string kBearer = Response(sasl::BearerMechanism::kOauthBearer);
const std::string kXoauth2 = Response(sasl::BearerMechanism::kXoauth2);

struct Case {
  const char* name;
  int port;
  std::string server;
  Failure expected;
  // Compared in full with what the client sent, so a command too many fails the case just as a
  // missing one does.
  std::string written;
};

TEST(Pop3TokenLogin, EachKindOfServer) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // What was advertised in the clear no longer counts once TLS is up, so the client has to ask for
  // the capabilities again.
  const std::string secured = "CAPA\r\nSTLS\r\nCAPA\r\n";
  // A failure challenge decides over the words of the refusal after it: insufficient_scope and
  // then a bare "-ERR no" is kScopeRefused. Without a challenge the response code decides, so
  // [SYS/TEMP] gives kServerBusy and [IN-USE] kMailboxInUse, and a token that may be good is not
  // reported as refused. A dialogue that goes on wrongly after the challenge is kProtocolError,
  // even where the challenge said invalid_token: "*" answers a second challenge, and an +OK gets
  // no further command.
  const Case cases[] = {
      {"both offered: OAUTHBEARER with its initial response", 110,
       Stls("PLAIN", "PLAIN XOAUTH2 OAUTHBEARER") + "+OK in\r\n", Failure::kNone,
       secured + "AUTH OAUTHBEARER " + kBearer + "\r\n"},
      {"XOAUTH2 alone", 110, Stls("PLAIN", "PLAIN XOAUTH2") + "+OK in\r\n", Failure::kNone,
       secured + "AUTH XOAUTH2 " + kXoauth2 + "\r\n"},
      {"implicit TLS on 995", 995, "+OK hi\r\n" + Capa("OAUTHBEARER") + "+OK in\r\n", Failure::kNone,
       "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\n"},
      {"the server ignores the initial response and asks for it", 995,
       "+OK hi\r\n" + Capa("XOAUTH2") + "+ \r\n+OK in\r\n", Failure::kNone,
       "CAPA\r\nAUTH XOAUTH2 " + kXoauth2 + "\r\n" + kXoauth2 + "\r\n"},
      {"XOAUTH2 failure challenge: an empty line, then the refusal", 995,
       "+OK hi\r\n" + Capa("XOAUTH2") + Challenge(R"({"status":"401","schemes":"bearer","scope":"mail"})") +
           "-ERR [AUTH] Authentication failed.\r\n",
       Failure::kTokenRefused, "CAPA\r\nAUTH XOAUTH2 " + kXoauth2 + "\r\n\r\n"},
      {"OAUTHBEARER failure challenge: one 0x01 byte, then the refusal", 995,
       "+OK hi\r\n" + Capa("OAUTHBEARER") + Challenge(R"({"status":"invalid_token"})") +
           "-ERR Authentication failed\r\n",
       Failure::kTokenRefused, "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\nAQ==\r\n"},
      {"a token without the scope for mail", 995,
       "+OK hi\r\n" + Capa("OAUTHBEARER") + Challenge(R"({"status":"insufficient_scope","scope":"mail"})") +
           "-ERR no\r\n",
       Failure::kScopeRefused, "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\nAQ==\r\n"},
      {"an unreadable failure challenge is still the token refused", 995,
       "+OK hi\r\n" + Capa("OAUTHBEARER") + "+ not-json\r\n-ERR no\r\n", Failure::kTokenRefused,
       "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\nAQ==\r\n"},
      {"refused without a challenge", 995, "+OK hi\r\n" + Capa("OAUTHBEARER") + "-ERR [AUTH] no\r\n",
       Failure::kTokenRefused, "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\n"},
      {"a temporary failure is no refused token", 995, "+OK hi\r\n" + Capa("OAUTHBEARER") + "-ERR [SYS/TEMP] later\r\n",
       Failure::kServerBusy, "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\n"},
      {"a locked mailbox is no refused token", 995, "+OK hi\r\n" + Capa("XOAUTH2") + "-ERR [IN-USE] busy\r\n",
       Failure::kMailboxInUse, "CAPA\r\nAUTH XOAUTH2 " + kXoauth2 + "\r\n"},
      {"a second challenge: the exchange is cancelled", 995,
       "+OK hi\r\n" + Capa("OAUTHBEARER") + Challenge(R"({"status":"invalid_token"})") + "+ more\r\n-ERR\r\n",
       Failure::kProtocolError, "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\nAQ==\r\n*\r\n"},
      {"let in after a failure challenge", 995,
       "+OK hi\r\n" + Capa("OAUTHBEARER") + Challenge(R"({"status":"invalid_token"})") + "+OK in\r\n",
       Failure::kProtocolError, "CAPA\r\nAUTH OAUTHBEARER " + kBearer + "\r\nAQ==\r\n"},
      {"no TLS offered: nothing of the token goes out", 110,
       "+OK hi <1.2@host>\r\n" + Capa("OAUTHBEARER XOAUTH2") + "+OK\r\n", Failure::kTokenNeedsTls, "CAPA\r\n"},
      {"no bearer mechanism inside TLS: no password login instead", 110,
       Stls("OAUTHBEARER XOAUTH2", "PLAIN LOGIN") + "+OK\r\n+OK\r\n", Failure::kNoTokenLogin, secured},
      {"no CAPA: no mechanism known", 995, "+OK hi\r\n-ERR what?\r\n+OK\r\n", Failure::kNoTokenLogin, "CAPA\r\n"},
  };
  for (const Case& c : cases) {
    ScriptConnector connector(c.server);
    // Declared after the connector and so destroyed before it: the session's stream holds a
    // pointer to the connector's record of written bytes.
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, TokenAccount(c.port), deadline, session), c.expected) << c.name;
    // The last three scripts hold spare +OK lines that would answer a login the client must not
    // try; such an attempt would show up here as extra commands.
    EXPECT_EQ(connector.Written(), c.written) << c.name;
  }
}

// For 154 characters the response is "n,a=ann," (8), 0x01, "auth=Bearer " (12), the token and two
// 0x01 bytes: 177 bytes, 236 in base64, 253 with the 17 of the command. The 178 bytes of the next
// length need one more group of four, hence the jump from 255 to 259.
TEST(Pop3TokenLogin, AResponseTooLongForTheCommandLineGoesAfterTheEmptyChallenge) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  // "AUTH OAUTHBEARER " and the response of user "ann" with a token of 154 characters make 253 octets,
  // 255 with the CRLF: the longest command; one character more makes it 259.
  const struct {
    std::size_t length;
    bool inCommand;
  } cases[] = {{20, true}, {154, true}, {155, false}, {2000, false}};
  for (const auto& c : cases) {
    const std::string token(c.length, 'T');
    const std::string response = Response(sasl::BearerMechanism::kOauthBearer, token);
    // The script has to match the expected form: when the response is held back, the server must
    // first ask for it with "+ ", or its "+OK in" would answer the bare AUTH command.
    ScriptConnector connector("+OK hi\r\n" + Capa("OAUTHBEARER") + (c.inCommand ? "" : "+ \r\n") + "+OK in\r\n");
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, TokenAccount(995, token), deadline, session), Failure::kNone) << c.length;
    const std::string expected =
        c.inCommand ? "AUTH OAUTHBEARER " + response + "\r\n" : "AUTH OAUTHBEARER\r\n" + response + "\r\n";
    EXPECT_EQ(connector.Written(), "CAPA\r\n" + expected) << c.length;
    // Ties the table to the limit itself: if the user name or the layout of the response changes,
    // 154 may no longer be the last length that fits, and this says so.
    if (c.length == 154) EXPECT_EQ(expected.size(), 255u);
  }
}

TEST(Pop3TokenLogin, TokensThatCannotBeSentAreRefusedBeforeConnecting) {
  const pop3::Deadline deadline(std::chrono::minutes(1));
  for (const std::string& token :
       {std::string(), std::string("two words"), std::string("t\x01k"), std::string("t\xe4k")}) {
    ScriptConnector connector("+OK\r\n");
    std::unique_ptr<pop3::Session> session;
    EXPECT_EQ(pop3::Session::Open(connector, TokenAccount(995, token), deadline, session), Failure::kBadSettings);
    // Not even CAPA goes out, although the script has a greeting ready.
    EXPECT_EQ(connector.Written(), "");
  }
  // A password may hold what a token may not.
  ScriptConnector connector("+OK hi\r\n" + Capa("PLAIN") + "+OK\r\n");
  std::unique_ptr<pop3::Session> session;
  // Here method stays at its default, and the same "two words" that the loop saw refused as a
  // token logs in.
  EXPECT_EQ(
      pop3::Session::Open(connector, pop3::Account{"mail.example.org", "ann", "two words", 995}, deadline, session),
      Failure::kNone);
}

}  // namespace
