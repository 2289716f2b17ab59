// The SASL mechanics of token logins: the responses byte for byte, the choice of mechanism, and what
// failure challenges of every shape are read as.
#include <gtest/gtest.h>

#include <string>

#include "base64.h"
#include "sasl_bearer.h"

namespace {

using sasl::BearerMechanism;
using sasl::ChallengeVerdict;

// EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void. After
// a failed decode the caller still compares whatever bytes there are, so one fault can report
// twice.
std::string Decoded(const std::string& text) {
  std::string bytes;
  EXPECT_TRUE(base64::Decode(text, bytes)) << text;
  return bytes;
}

// Compares the encoded text with a literal instead of going through Decoded, so a mistake shared
// by the encoder and the decoder cannot cancel itself out.
TEST(SaslBearer, Xoauth2ResponseAsTheProviderDocumentsIt) {
  EXPECT_EQ(
      sasl::BearerResponse(BearerMechanism::kXoauth2, "someuser@example.com",
                           "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg"),
      "dXNlcj1zb21ldXNlckBleGFtcGxlLmNvbQFhdXRoPUJlYXJlciB5YTI5LnZGOWRmdDRxbVRjMk52YjNSbGNrQmhkSFJoZG1semRHRXVZMjl0Q2c"
      "BAQ==");
}

// In the header a comma ends the name and "=" starts an escape, so they become "=2C" and "=3D".
// The "=" that an escape brings in must not be escaped in turn: "=,=" gives "=3D=2C=3D", whereas
// replacing commas first and equals signs afterwards would turn the comma into "=3D2C".
TEST(SaslBearer, OauthBearerResponseEscapesTheNameInTheGs2Header) {
  struct Case {
    const char* user;
    const char* header;
  };
  const Case cases[] = {
      {"user@example.com", "n,a=user@example.com,"},
      {"an,odd=user@example.org", "n,a=an=2Codd=3Duser@example.org,"},
      {"=,=", "n,a==3D=2C=3D,"},
      {"=2C", "n,a==3D2C,"},  // an escape already in the name is escaped again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // The 0x01 stands in a literal of its own because a hex escape takes every hex digit that
    // follows: "\x01auth" would begin with the single byte 0x1a and lose the "a".
    EXPECT_EQ(Decoded(sasl::BearerResponse(BearerMechanism::kOauthBearer, c.user, "tok")),
              std::string(c.header) + "\x01" + "auth=Bearer tok\x01\x01");
  }
  // XOAUTH2 has no header to escape for: the name goes as it is.
  EXPECT_EQ(Decoded(sasl::BearerResponse(BearerMechanism::kXoauth2, "an,odd=user", "tok")),
            "user=an,odd=user\x01"
            "auth=Bearer tok\x01\x01");
  // Without a mechanism there is no format to write, and the result is empty rather than a
  // response in one of the two.
  EXPECT_EQ(sasl::BearerResponse(BearerMechanism::kNone, "user", "tok"), "");
}

// What the client sends after a failure challenge so that the server can finish with its refusal.
// "AQ==" is the single byte 0x01 in base64; the empty string goes out as a bare line end.
TEST(SaslBearer, DummyResponsesEndTheExchange) {
  EXPECT_EQ(sasl::DummyResponse(BearerMechanism::kOauthBearer), "AQ==");
  EXPECT_EQ(sasl::DummyResponse(BearerMechanism::kXoauth2), "");
}

// The choice does not depend on the order of the list, and names match as whole words in either
// case: "XOAUTH2X" and "XOAUTH" are not XOAUTH2. A list without a bearer mechanism gives kNone,
// never a password mechanism.
TEST(SaslBearer, OauthBearerPreferredNoOtherWayIn) {
  struct Case {
    const char* advertised;
    BearerMechanism chosen;
  };
  const Case pop3Cases[] = {
      {"PLAIN LOGIN XOAUTH2 OAUTHBEARER", BearerMechanism::kOauthBearer},
      {"XOAUTH2", BearerMechanism::kXoauth2},
      {"oauthbearer", BearerMechanism::kOauthBearer},
      {"  PLAIN\tXoAuth2  ", BearerMechanism::kXoauth2},
      {"PLAIN LOGIN CRAM-MD5", BearerMechanism::kNone},
      {"XOAUTH2X OAUTHBEARER2 XOAUTH", BearerMechanism::kNone},
      {"", BearerMechanism::kNone},
  };
  for (const Case& c : pop3Cases) {
    SCOPED_TRACE(c.advertised);
    // Fresh for each case, so that nothing found in an earlier list can count for this one.
    sasl::BearerMechanisms mechanisms;
    sasl::AddMechanismList(c.advertised, mechanisms);
    EXPECT_EQ(sasl::Choose(mechanisms), c.chosen);
  }
  // IMAP mixes mechanisms with other capabilities, so only what follows "AUTH=" counts, and an
  // "AUTH=" with nothing after it adds no mechanism.
  const Case imapCases[] = {
      {"IMAP4rev1 SASL-IR AUTH=PLAIN AUTH=XOAUTH2 AUTH=OAUTHBEARER", BearerMechanism::kOauthBearer},
      {"IMAP4rev1 auth=xoauth2", BearerMechanism::kXoauth2},
      {"IMAP4rev1 XOAUTH2 OAUTHBEARER AUTH=", BearerMechanism::kNone},  // names without AUTH= are no mechanisms
      {"IMAP4rev1 AUTH=PLAIN LOGINDISABLED", BearerMechanism::kNone},
  };
  for (const Case& c : imapCases) {
    SCOPED_TRACE(c.advertised);
    sasl::BearerMechanisms mechanisms;
    sasl::AddImapCapabilities(c.advertised, mechanisms);
    EXPECT_EQ(sasl::Choose(mechanisms), c.chosen);
  }
  // STREQ compares the characters; EXPECT_EQ on C strings would compare addresses.
  EXPECT_STREQ(sasl::MechanismName(BearerMechanism::kOauthBearer), "OAUTHBEARER");
  EXPECT_STREQ(sasl::MechanismName(BearerMechanism::kXoauth2), "XOAUTH2");
}

// A token may hold visible ASCII only. The byte 0x01 matters most, since it separates the fields
// of both responses and would end the token early.
TEST(SaslBearer, OnlyPrintableTokensFit) {
  EXPECT_TRUE(sasl::TokenFits("ya29.a0AfH6SM-_~+/=="));
  EXPECT_TRUE(sasl::TokenFits("EwBwA8l6BAAU!*$"));
  // The length 5 is given for the text with the NUL because the constructor would otherwise stop
  // there and pass "nul", which fits.
  for (const std::string& token :
       {std::string(), std::string("two words"), std::string("tab\there"), std::string("ctl\x01"),
        std::string("line\r\n"), std::string("nul\0x", 5), std::string("\xc3\xa4"), std::string("\x7f")}) {
    EXPECT_FALSE(sasl::TokenFits(token)) << token;
  }
}

TEST(SaslBearer, FailureChallengesOfEveryShape) {
  struct Case {
    const char* json;  // sent base64-encoded
    ChallengeVerdict verdict;
    // Kept as the server sent it even under kOther, with JSON escapes resolved and the number 403
    // turned into text; empty when the challenge is unreadable.
    const char* status;
  };
  const Case cases[] = {
      {R"({"status":"401","schemes":"bearer","scope":"mail"})", ChallengeVerdict::kTokenRefused, "401"},
      {R"({"status":"invalid_token"})", ChallengeVerdict::kTokenRefused, "invalid_token"},
      {R"( { "schemes" : "bearer" , "status" : "400" } )", ChallengeVerdict::kTokenRefused, "400"},
      {R"({"status":"insufficient_scope","scope":"https://mail.example/"})", ChallengeVerdict::kScopeRefused,
       "insufficient_scope"},
      {R"({"status":403})", ChallengeVerdict::kScopeRefused, "403"},
      {R"({"status":"invalid_request"})", ChallengeVerdict::kOther, "invalid_request"},
      {R"({"openid-configuration":"https://x/.well-known","nested":{"a":[1,{"b":"}"}]},"status":"inv\u0061lid_token"})",
       ChallengeVerdict::kTokenRefused, "invalid_token"},
      {R"({"status":"a\"b\\c"})", ChallengeVerdict::kOther, "a\"b\\c"},
      {R"({"scope":"mail"})", ChallengeVerdict::kUnreadable, ""},
      {R"({"status":null})", ChallengeVerdict::kUnreadable, ""},
      {R"({"status":"401"} trailing)", ChallengeVerdict::kUnreadable, ""},
      {R"({"status":"401")", ChallengeVerdict::kUnreadable, ""},
      {R"(["status","401"])", ChallengeVerdict::kUnreadable, ""},
      {R"({"status":"40)", ChallengeVerdict::kUnreadable, ""},
      {R"({"a":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[)",
       ChallengeVerdict::kUnreadable, ""},
      {"", ChallengeVerdict::kUnreadable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    sasl::FailureChallenge challenge = sasl::ReadFailureChallenge(base64::Encode(c.json));
    EXPECT_EQ(challenge.verdict, c.verdict);
    EXPECT_EQ(challenge.status, c.status);
  }
  // Not base64 at all.
  EXPECT_EQ(sasl::ReadFailureChallenge("not base64!").verdict, ChallengeVerdict::kUnreadable);
  // Deep nesting is skipped without recursion.
  const std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"status\":\"401\"}";
  // The status comes after all 200000 brackets, so this verdict needs the reader to get past them,
  // not merely to survive them.
  EXPECT_EQ(sasl::ReadFailureChallenge(base64::Encode(deep)).verdict, ChallengeVerdict::kTokenRefused);
}

// Either the response code or the text is enough. In the text the word may be part of a longer one
// and in either case, as in "AccessTokenExpired", but it must be complete: "Expire" does not
// count.
TEST(SaslBearer, WordsOfAnExpiredToken) {
  EXPECT_TRUE(sasl::SaysTokenExpired("", "Session invalidated - AccessTokenExpired"));
  EXPECT_TRUE(sasl::SaysTokenExpired("EXPIRED", "Authentication failed"));
  EXPECT_TRUE(sasl::SaysTokenExpired("", "token expired"));
  EXPECT_FALSE(sasl::SaysTokenExpired("UNAVAILABLE", "Server shutting down"));
  EXPECT_FALSE(sasl::SaysTokenExpired("", "Expire"));
  EXPECT_FALSE(sasl::SaysTokenExpired("", ""));
}

TEST(SaslBearer, WipeLeavesNothingOfTheText) {
  sasl::WipedText text;
  text.text = "secret-token";
  // Taken before the wipe. Twelve characters fit the in-object buffer of the common standard
  // libraries, so the address stays inside text.text after it is emptied; a longer secret would
  // lie on the heap.
  const char* bytes = text.text.data();
  sasl::Wipe(text.text);
  EXPECT_TRUE(text.text.empty());
  EXPECT_EQ(std::string(bytes, 12), std::string(12, '\0'));
}

}  // namespace
