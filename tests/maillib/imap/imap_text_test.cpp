// The IMAP engine's text handling on its own: responses taken apart (literals, codes, odd but legal
// forms, broken ones), commands put together, the protocol an account's host and port choose.
#include <gtest/gtest.h>

#include "capabilities.h"
#include "command_text.h"
#include "fetch_data.h"
#include "imap_client.h"
#include "protocol_choice.h"
#include "response.h"

namespace {

using imap::Response;
using imap::Value;

// Parses bytes that the test expects to be a valid response. gtest's ASSERT macros need a void
// function, so a refusal is recorded with EXPECT and the response is returned anyway; the caller's
// own checks then run on it as well. Tests that expect a refusal call ParseResponse directly.
Response Parsed(const std::string& bytes) {
  Response response;
  EXPECT_TRUE(imap::ParseResponse(bytes, response)) << bytes;
  return response;
}

TEST(ImapResponses, StatusResponsesWithCodes) {
  Response greeting = Parsed("* OK [CAPABILITY IMAP4rev1 STARTTLS AUTH=PLAIN] ready");
  EXPECT_EQ(greeting.word, "OK");
  EXPECT_EQ(greeting.code, "CAPABILITY");
  EXPECT_EQ(greeting.codeArgument, "IMAP4rev1 STARTTLS AUTH=PLAIN");
  EXPECT_EQ(greeting.text, "ready");

  // The server's lower-case "no" and code must come back in upper case, so callers can compare
  // them with fixed words.
  Response refused = Parsed("P3 no [authenticationfailed] Authentication failed.");
  EXPECT_EQ(refused.kind, Response::Kind::kTagged);
  EXPECT_EQ(refused.tag, "P3");
  EXPECT_EQ(refused.word, "NO");
  EXPECT_EQ(refused.code, "AUTHENTICATIONFAILED");

  Response validity = Parsed("* OK [UIDVALIDITY 3857529045] UIDs valid");
  EXPECT_EQ(validity.codeArgument, "3857529045");
  // Zero is a legal count, so `numbered` is what tells "0 EXISTS" from a response that has no
  // number.
  Response exists = Parsed("* 0 EXISTS");
  EXPECT_TRUE(exists.numbered);
  EXPECT_EQ(exists.number, 0u);
  EXPECT_EQ(Parsed("+ go ahead").kind, Response::Kind::kContinuation);
  EXPECT_EQ(Parsed("+").kind, Response::Kind::kContinuation);
  // A bracket without its end is just text.
  EXPECT_EQ(Parsed("* OK [ALERT no end").text, "[ALERT no end");
}

TEST(ImapResponses, BrokenResponsesAreRefused) {
  // 4294967296 is one more than 32 bits hold and must be refused, not wrapped round to 0. Leading
  // zeros, trailing letters in a number and a parenthesis in the tag are refused too.
  for (const char* bytes :
       {"", "*", "* ", "P1", "P1 FETCH (UID 1)", "* 4294967296 EXISTS", "* 12a EXISTS", "P(1 OK x", "* 007 EXISTS"}) {
    Response response;
    EXPECT_FALSE(imap::ParseResponse(bytes, response)) << bytes;
  }
}

TEST(ImapResponses, FetchItemsWithLiteralsAnywhere) {
  // The header holds "{5}", a parenthesis and a lone quote, which would derail a parser that
  // looked for delimiters inside a literal instead of counting its bytes.
  std::string header = "From: Ann <a@example.org>\r\nSubject: {5} ) \" odd\r\n\r\n";
  // The second literal is the three bytes ") (", the value of an item the engine has no field for.
  // It has to be stepped over by length for the UID behind it to be found.
  std::string bytes = "* 7 FETCH (FLAGS (\\Seen \\Deleted) BODY[HEADER.FIELDS (FROM SUBJECT)] {" +
                      std::to_string(header.size()) + "}\r\n" + header + " X-NOTE {3}\r\n) ( UID 42)";
  imap::FetchData data;
  ASSERT_TRUE(imap::ParseFetch(Parsed(bytes), data));
  EXPECT_EQ(data.uid, 42u);
  EXPECT_TRUE(data.hasBody);
  EXPECT_EQ(data.body, header);
  EXPECT_TRUE(data.deleted);
  EXPECT_TRUE(data.seen);

  // `data` still holds the header from the parse above, so the empty body also shows that nothing
  // old is left in it. NIL counts as a body that is there but empty.
  ASSERT_TRUE(imap::ParseFetch(Parsed("* 1 FETCH (UID 5 RFC822.SIZE 0 BODY[]<0> NIL)"), data));
  EXPECT_TRUE(data.hasBody);
  EXPECT_TRUE(data.body.empty());
  ASSERT_TRUE(imap::ParseFetch(Parsed("* 1 FETCH (UID 5 BODY[HEADER] \"From: x\")"), data));
  EXPECT_EQ(data.body, "From: x");

  // Either parser may be the one to refuse, and ParseFetch runs only on what ParseResponse
  // accepted. In the first case the literal announces ten bytes and only six follow.
  for (const char* broken : {"* 1 FETCH (UID 5 BODY[] {10}\r\nshort)", "* 1 FETCH (UID 5 BODY[]", "* 1 FETCH UID 5",
                             "* 1 FETCH (UID -5)", "* 1 FETCH (UID 5 FLAGS)", "* 1 FETCH (UID 5 BODY[] {x}\r\n)"}) {
    Response response;
    imap::FetchData ignored;
    EXPECT_FALSE(imap::ParseResponse(broken, response) && imap::ParseFetch(response, ignored)) << broken;
  }
}

TEST(ImapResponses, NestingAndCountsAreBounded) {
  std::vector<Value> values;
  // Without a limit on depth, a parser that recursed once per parenthesis could run out of stack
  // here.
  EXPECT_FALSE(imap::ParseValues(std::string(100000, '('), values));
  EXPECT_TRUE(imap::ParseValues("((a) (b (c)))", values));
  std::vector<std::uint32_t> numbers;
  EXPECT_TRUE(imap::ParseNumbers("4 9  4294967295", 10, numbers));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{4, 9, 4294967295u}));
  // Three numbers against a limit of two fail as a whole; the list is not cut to fit.
  EXPECT_FALSE(imap::ParseNumbers("1 2 3", 2, numbers));
  for (const char* bad : {"0", "4294967296", "x", "-1", "1.5"})
    EXPECT_FALSE(imap::ParseNumbers(bad, 10, numbers)) << bad;
  // A range may run backwards: 12:11 gives 11 and 12, so the set expands to six numbers, within
  // the limit of ten.
  EXPECT_TRUE(imap::ParseEsearchAll("(TAG \"P3\") UID ALL 4:6,9,12:11", 10, numbers));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{4, 5, 6, 9, 11, 12}));
  // An answer without ALL means that nothing matched. It succeeds, and the numbers of the previous
  // call must be gone.
  EXPECT_TRUE(imap::ParseEsearchAll("(TAG \"P3\") UID", 10, numbers));
  EXPECT_TRUE(numbers.empty());
  // The range names over four billion numbers, about 16 GiB at four bytes each, so the limit has
  // to act before the range is expanded in full.
  EXPECT_FALSE(imap::ParseEsearchAll("(TAG \"P3\") UID ALL 1:4294967295", 1000000, numbers));
  EXPECT_FALSE(imap::ParseEsearchAll("UID ALL 0:3", 10, numbers));
  std::uint64_t length = 0;
  EXPECT_TRUE(imap::AnnouncedLiteral("* 1 FETCH (BODY[] {123}", length));
  EXPECT_EQ(length, 123u);
  EXPECT_FALSE(imap::AnnouncedLiteral("* OK {12x}", length));
  EXPECT_FALSE(imap::AnnouncedLiteral("* OK }", length));
}

TEST(ImapResponses, ListsAndTheTrashMailbox) {
  auto listed = [](const std::string& bytes) {
    imap::ListedMailbox mailbox;
    EXPECT_TRUE(imap::ParseList(Parsed(bytes), mailbox)) << bytes;
    return mailbox;
  };
  // The \Trash attribute wins over a mailbox merely named Trash, even when it is listed later.
  std::vector<imap::ListedMailbox> special = {listed("* LIST (\\HasNoChildren) \".\" INBOX"),
                                              listed("* LIST () \".\" Trash"),
                                              listed("* LIST (\\Trash) \".\" {13}\r\nDeleted Items")};
  EXPECT_EQ(imap::FindTrash(special), "Deleted Items");
  // A \Noselect mailbox cannot take messages, so the search goes on to the Trash below INBOX.
  std::vector<imap::ListedMailbox> named = {listed("* LIST (\\Noselect) \".\" Trash"),
                                            listed("* LIST () \".\" INBOX.Trash")};
  EXPECT_EQ(imap::FindTrash(named), "INBOX.Trash");
  // Trash below some other folder does not count, and an empty name reports that there is none.
  // The NIL delimiter of a flat mailbox must still parse.
  std::vector<imap::ListedMailbox> none = {listed("* LIST () NIL INBOX"), listed("* LIST () \"/\" Work/Trash")};
  EXPECT_EQ(imap::FindTrash(none), "");
}

TEST(ImapCommands, StringsUidSetsAndIdentities) {
  imap::CommandText login("LOGIN ");
  login.AddString("ann \"the\" \\ user").Add(" ").AddString("p\xE4ss");
  // A quoted string cannot carry the 8-bit password, so it becomes a literal of four bytes. The
  // command is split there because the client must wait for the server's go-ahead before sending
  // them; the empty last part is what follows the literal.
  EXPECT_EQ(login.Parts(), (std::vector<std::string>{"LOGIN \"ann \\\"the\\\" \\\\ user\" {4}", "p\xE4ss", ""}));
  EXPECT_EQ(imap::UidSet({1, 2, 3, 5, 7, 8}), "1:3,5,7:8");
  EXPECT_EQ(imap::UidSet({9}), "9");
  std::uint32_t validity = 0;
  std::uint32_t uid = 0;
  EXPECT_TRUE(imap::ParseMessageId(imap::MessageId(3857529045u, 17), validity, uid));
  EXPECT_EQ(validity, 3857529045u);
  EXPECT_EQ(uid, 17u);
  // An identity is exactly two numbers joined by one dot, and a UIDVALIDITY of zero is refused.
  for (const char* bad : {"", "17", "1.", ".5", "1.2.3", "a.b", "0.5"}) {
    EXPECT_FALSE(imap::ParseMessageId(bad, validity, uid)) << bad;
  }
  // Neither UIDPLUS nor MOVE is listed: IMAP4rev2 includes both, so it alone must switch them on.
  imap::Capabilities can = imap::ParseCapabilities("IMAP4rev2 auth=plain SASL-IR");
  EXPECT_TRUE(can.UidExpunge() && can.UidMove() && can.authPlain && can.saslIr && !can.startTls);
}

// One row of the table below. When `failure` is not kNone, the fields after it are fillers that
// are not compared.
struct ChoiceCase {
  const char* host;
  int port;
  pop3::Failure failure;
  imap::Protocol protocol;
  const char* bareHost;
  bool implicitTls;
};

TEST(ProtocolChoice, PortRuleSchemesAndUnknownSchemes) {
  using imap::Protocol;
  using pop3::Failure;
  // Without a scheme, 995 and 993 imply TLS from the first byte. Schemes match in either case, and
  // a single trailing slash is dropped, while a path after the host is refused.
  const ChoiceCase cases[] = {
      {"mail.example.org", 110, Failure::kNone, Protocol::kPop3, "mail.example.org", false},
      {"mail.example.org", 995, Failure::kNone, Protocol::kPop3, "mail.example.org", true},
      {"mail.example.org", 143, Failure::kNone, Protocol::kImap, "mail.example.org", false},
      {"mail.example.org", 993, Failure::kNone, Protocol::kImap, "mail.example.org", true},
      {"imap://mail.example.org", 1143, Failure::kNone, Protocol::kImap, "mail.example.org", false},
      {"IMAPS://mail.example.org/", 1993, Failure::kNone, Protocol::kImap, "mail.example.org", true},
      // The scheme wins over the port.
      {"pop3://mail.example.org", 993, Failure::kNone, Protocol::kPop3, "mail.example.org", false},
      {"pop3s://mail.example.org", 110, Failure::kNone, Protocol::kPop3, "mail.example.org", true},
      {"imap://mail.example.org", 995, Failure::kNone, Protocol::kImap, "mail.example.org", false},
      {"http://mail.example.org", 110, Failure::kUnknownProtocol, Protocol::kPop3, "", false},
      {"://mail.example.org", 110, Failure::kUnknownProtocol, Protocol::kPop3, "", false},
      {"imap://", 143, Failure::kBadSettings, Protocol::kImap, "", false},
      {"imap://mail.example.org/INBOX", 143, Failure::kBadSettings, Protocol::kImap, "", false},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.port));
    imap::ProtocolChoice choice;
    // A wrong result ends the test here, since `choice` is worth checking only after the expected
    // success.
    ASSERT_EQ(imap::ChooseProtocol(c.host, c.port, choice), c.failure);
    if (c.failure != Failure::kNone) continue;
    EXPECT_EQ(choice.protocol, c.protocol);
    EXPECT_EQ(choice.host, c.bareHost);
    EXPECT_EQ(choice.implicitTls, c.implicitTls);
  }
}

}  // namespace
