// The pure text functions of the engine: status lines and response codes, CAPA, STAT and UIDL lines,
// APOP timestamps and MD5 (Base64 is common/base64, tested with the settings).
#include <gtest/gtest.h>

#include "md5.h"
#include "reply_parsing.h"

namespace {

using pop3::Failure;

// A lower-case +ok is accepted, but +OKAY is not, because the status word has to end at a space or
// at the end of the line. A bracketed code is taken out of the text and upper-cased, so
// "[sys/temp] later" gives SYS/TEMP and "later". A bracket that never closes leaves the code empty
// and stays in the text.
TEST(StatusLine, IndicatorCodeAndText) {
  struct Case {
    const char* line;
    bool parses, ok;
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {"+OK", true, true, "", ""},
      {"+OK 3 1200", true, true, "", "3 1200"},
      {"-ERR [IN-USE] locked", true, false, "IN-USE", "locked"},
      {"-ERR [sys/temp] later", true, false, "SYS/TEMP", "later"},
      {"-ERR [unterminated code", true, false, "", "[unterminated code"},
      {"+ok lower case", true, true, "", "lower case"},
      {"+OKAY", false, false, "", ""},
      {"* OK imap", false, false, "", ""},
      {"", false, false, "", ""},
  };
  for (const Case& c : cases) {
    pop3::StatusLine status;
    ASSERT_EQ(pop3::ParseStatusLine(c.line, status), c.parses) << c.line;
    if (!c.parses) continue;
    EXPECT_EQ(status.ok, c.ok) << c.line;
    EXPECT_EQ(status.code, c.code) << c.line;
    EXPECT_EQ(status.text, c.text) << c.line;
  }
}

// Where the server sends no code, the wording decides: "unable to lock maildrop" counts as a
// mailbox in use, while "bad password" falls to kLoginRejected. SYS/TEMP and SYS/PERM must stay
// apart, as busy and as a server error.
TEST(StatusLine, LoginErrorsTellLockedFromRejected) {
  struct Case {
    const char* line;
    Failure failure;
  };
  const Case cases[] = {
      {"-ERR [AUTH] Authentication failed.", Failure::kLoginRejected},
      {"-ERR bad password", Failure::kLoginRejected},
      {"-ERR [IN-USE] Mailbox locked", Failure::kMailboxInUse},
      {"-ERR unable to lock maildrop", Failure::kMailboxInUse},
      {"-ERR [LOGIN-DELAY] wait", Failure::kLoginDelay},
      {"-ERR [SYS/TEMP] storage down", Failure::kServerBusy},
      {"-ERR [SYS/PERM] account disabled", Failure::kServerError},
  };
  for (const Case& c : cases) {
    pop3::StatusLine status;
    ASSERT_TRUE(pop3::ParseStatusLine(c.line, status));
    EXPECT_EQ(pop3::LoginFailure(status), c.failure) << c.line;
  }
}

// Every line adds to the same struct, so a flag set by an earlier line has to survive the later
// ones, EXPIRE included. PLAIN must be found among several SASL mechanisms, not just in first
// place.
TEST(Capabilities, ReadsTheOnesTheEngineUses) {
  pop3::Capabilities capabilities;
  for (const char* line : {"TOP", "uidl", "PIPELINING", "STLS", "SASL LOGIN PLAIN CRAM-MD5", "EXPIRE 30"}) {
    pop3::AddCapabilityLine(line, capabilities);
  }
  EXPECT_TRUE(capabilities.top && capabilities.uidl && capabilities.pipelining && capabilities.stls &&
              capabilities.saslPlain);
  EXPECT_FALSE(capabilities.user);
  pop3::Capabilities loginOnly;
  pop3::AddCapabilityLine("SASL LOGIN", loginOnly);
  EXPECT_FALSE(loginOnly.saslPlain);
}

// The result keeps its angle brackets because the APOP digest covers them too. A candidate without
// an @, with a space inside or without the closing bracket gives an empty string, the same as no
// timestamp.
TEST(Greeting, ApopTimestamp) {
  EXPECT_EQ(pop3::ApopTimestamp("Dovecot ready. <1896.697170952@dbc.mtview.ca.us>"),
            "<1896.697170952@dbc.mtview.ca.us>");
  EXPECT_EQ(pop3::ApopTimestamp("POP3 server ready"), "");
  EXPECT_EQ(pop3::ApopTimestamp("ready <no-at-sign>"), "");
  EXPECT_EQ(pop3::ApopTimestamp("ready <a b@c>"), "");
  EXPECT_EQ(pop3::ApopTimestamp("ready <unterminated@x"), "");
}

// One million is the highest count accepted. 4000000000 would still fit in 32 bits, so it takes
// that limit to refuse it, while the twenty-digit number overflows even 64 bits.
TEST(Stat, RejectsNegativeAbsurdAndGarbage) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"0 0", true, 0},        {"3 1200", true, 3},         {"1000000 5", true, 1000000},
      {"1000001 5", false, 0}, {"4000000000 0", false, 0},  {"99999999999999999999 0", false, 0},
      {"-3 300", false, 0},    {"many messages", false, 0}, {"", false, 0},
      {"3x 10", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t count = 12345;
    EXPECT_EQ(pop3::ParseStatCount(c.text, count), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(count, c.count) << c.text;
  }
}

TEST(Uidl, Lines) {
  std::uint32_t number = 0;
  std::string uid;
  EXPECT_TRUE(pop3::ParseUidlLine("2 000000026b29e8c7", number, uid));
  EXPECT_EQ(number, 2u);
  EXPECT_EQ(uid, "000000026b29e8c7");
  EXPECT_TRUE(pop3::ParseUidlLine("  7   spaced ", number, uid));
  EXPECT_EQ(uid, "spaced");
  // Message numbers start at 1 in POP3, so zero is refused like a missing uid or a number that is
  // not numeric.
  EXPECT_FALSE(pop3::ParseUidlLine("0 zero", number, uid));
  EXPECT_FALSE(pop3::ParseUidlLine("3", number, uid));
  EXPECT_FALSE(pop3::ParseUidlLine("x uid", number, uid));
  EXPECT_FALSE(pop3::ParseUidlLine("4 " + std::string(600, 'u'), number, uid));
}

TEST(Digests, Md5TestSuiteAndApopExample) {
  // RFC 1321 test suite, and the APOP example of RFC 1939.
  EXPECT_EQ(pop3::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(pop3::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(pop3::Md5Hex("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
  EXPECT_EQ(pop3::Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(pop3::Md5Hex("<1896.697170952@dbc.mtview.ca.us>tanstaaf"), "c4c9334bac560ecc979e58001b3e22fb");
  // Lengths around the padding boundary take the two-block path.
  EXPECT_EQ(pop3::Md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  // With the 0x80 byte and the 8-byte length, 55 bytes fill one 64-byte block exactly; 56 make 65
  // and need a second.
  EXPECT_EQ(pop3::Md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  // Here the message fills the first block, so the second holds nothing but padding and length.
  EXPECT_EQ(pop3::Md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

}  // namespace
