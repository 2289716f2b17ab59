// Display lines from header blocks as real mailers write them.
#include <gtest/gtest.h>

#include <string>

#include "message_text.h"
#include "utf8.h"

namespace mail_message {
namespace {

// The header is raw bytes in whatever charset the case needs; the expected line is UTF-8.
struct HeaderCase {
  const char* what;
  std::string header;
  std::string line;
};

// Has to stay above the table: both are built at run time in the order they are defined, and the
// rows concatenate this string.
const std::string kFrom = "From: Ann Lee <ann@example.com>\r\n";

// White space between two encoded words is dropped, but kept next to plain text; the space in "vom
// Öresund" comes from the underscore inside the first word. Bytes of neighbouring words in the
// same charset are joined before they are converted, so K=C3 and =A4se give "Käse". An unknown
// charset still yields its ASCII text and undecodable base64 yields nothing, hence "plainend",
// while an unknown encoding letter leaves the word as written.
const HeaderCase kHeaderCases[] = {
    {"plain", kFrom + "Subject: Lunch?\r\n", "Ann Lee - Lunch?"},
    {"folded subject", kFrom + "Subject: Minutes of the\r\n  long meeting\r\n\tin March\r\n",
     "Ann Lee - Minutes of the long meeting in March"},
    {"encoded words in two charsets, joined across the space between them",
     kFrom + "Subject: =?ISO-8859-1?Q?Gr=FC=DFe_vom_?=\r\n =?UTF-8?B?w5ZyZXN1bmQ=?= und mehr\r\n",
     "Ann Lee - Grüße vom Öresund und mehr"},
    {"Q with underscores and lower-case hex", kFrom + "Subject: =?utf-8?q?Caf=c3=a9_au_lait?=\r\n",
     "Ann Lee - Café au lait"},
    {"a character split across two encoded words", kFrom + "Subject: =?utf-8?Q?K=C3?= =?utf-8?Q?=A4se?=\r\n",
     "Ann Lee - Käse"},
    {"encoded word glued to text, space to plain text kept", kFrom + "Subject: Re:=?utf-8?Q?Caf=C3=A9?= today\r\n",
     "Ann Lee - Re:Café today"},
    {"Windows-1252, ISO-8859-2 and ISO-8859-15",
     kFrom + "Subject: =?windows-1252?Q?=80_5_=96_?= =?iso-8859-2?Q?=A3=F3d=BF_?= =?ISO-8859-15?Q?=A4?=\r\n",
     "Ann Lee - € 5 – Łódż €"},
    {"a multi-byte charset through the system converter", kFrom + "Subject: =?Shift_JIS?B?k/qWe4zq?=\r\n",
     "Ann Lee - 日本語"},
    {"malformed encoded words stay or decode as far as they go",
     kFrom + "Subject: =?utf-8?X?abc?= =?no-such-charset?Q?plain?= =?utf-8?B?###?=end\r\n",
     "Ann Lee - =?utf-8?X?abc?= plainend"},
    {"quoted display name with a comma", "From: \"Lee, Ann\" <ann@example.com>, bob@example.com\r\nSubject: Hi\r\n",
     "Lee, Ann - Hi"},
    {"quoted name with escapes", "From: \"Ann \\\"The Boss\\\" Lee\" <ann@example.com>\r\nSubject: Hi\r\n",
     "Ann \"The Boss\" Lee - Hi"},
    {"encoded name, also inside quotes", "From: \"=?utf-8?Q?Lee=2C_J=C3=B6rg?=\" <j@example.com>\r\nSubject: Hi\r\n",
     "Lee, Jörg - Hi"},
    {"name in single quotes", "From: 'Ann Lee' <ann@example.com>\r\nSubject: Hi\r\n", "Ann Lee - Hi"},
    {"address only", "From: ann@example.com\r\nSubject: Hi\r\n", "ann@example.com - Hi"},
    {"address in angle brackets only", "From: <ann@example.com>\r\nSubject: Hi\r\n", "ann@example.com - Hi"},
    {"name in a comment", "From: ann@example.com (Ann Lee)\r\nSubject: Hi\r\n", "Ann Lee - Hi"},
    {"missing From falls back to Sender", "Sender: =?utf-8?B?SsO2cmc=?= <j@example.com>\r\nSubject: Hi\r\n",
     "Jörg - Hi"},
    {"missing sender", "To: bob@example.com\r\nSubject: Hi\r\n", "(unknown sender) - Hi"},
    {"empty From", "From: <>\r\nSubject: Hi\r\n", "(unknown sender) - Hi"},
    {"missing subject", kFrom, "Ann Lee - (no subject)"},
    {"blank subject", kFrom + "Subject:   \r\n", "Ann Lee - (no subject)"},
    {"empty header block", "", "(unknown sender) - (no subject)"},
    {"bare LF line ends and field names in any case", "FROM: Ann Lee <ann@example.com>\nsubject: Hi\n there\n",
     "Ann Lee - Hi there"},
    {"8-bit raw header in Latin-1",
     "From: J\xF6rg <j@example.com>\r\nSubject: Gr\xFC\xDF"
     "e\r\n",
     "Jörg - Grüße"},
    {"8-bit raw header in UTF-8", kFrom + "Subject: Grüße\r\n", "Ann Lee - Grüße"},
    {"control characters removed, tabs and encoded line breaks made spaces",
     kFrom + "Subject: a\x01"
             "b\x7F\tc \x1B[31mred =?utf-8?Q?bell=07_and=0D=0Anew?=\r\n",
     "Ann Lee - ab c [31mred bell and new"},
    {"bidirectional override and zero-width marks removed",
     kFrom + "Subject: safe\xE2\x80\xAE"
             "txt.exe\xE2\x80\x8B\r\n",
     "Ann Lee - safetxt.exe"},
    {"only the header of a whole message counts, after an mbox line",
     "From ann@example.com Mon Mar  2 10:00:00 2026\r\n" + kFrom + "Subject: Hi\r\n\r\nSubject: not this\r\n",
     "Ann Lee - Hi"},
    {"garbage lines and a stray continuation", " stray\r\n" + kFrom + "no colon here\r\nSubject: Hi\r\n",
     "Ann Lee - Hi"},
    {"a whole message that begins with a stray continuation",
     " stray fold\r\n\tand more of it\r\n" + kFrom + "Subject: Hi\r\n folded\r\n\r\nHello\r\n", "Ann Lee - Hi folded"},
};

class DisplayLineCase : public testing::TestWithParam<HeaderCase> {};

TEST_P(DisplayLineCase, GivesTheExpectedLine) {
  // The description is added to the failure message because the test's own name carries just a
  // number.
  EXPECT_EQ(DisplayLine(GetParam().header), GetParam().line) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Headers, DisplayLineCase, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                           // Test names may not hold the spaces and punctuation of the
                           // descriptions, so the row's index is used. A row put in the middle
                           // renumbers those after it.
                           return "case" + std::to_string(info.index);
                         });

// Counts the bytes that do not continue a character, that is, those not of the form 10xxxxxx. For
// "é", C3 adds 1 and A9 adds 0. The result is the number of characters only if the input is valid
// UTF-8.
std::size_t CodePoints(const std::string& utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

TEST(DisplayLine, LongLinesAreCutOnACharacterBoundary) {
  std::string subject;
  // Two-byte characters make a limit counted in bytes differ from one counted in characters, and
  // let a careless cut split one.
  for (int i = 0; i < 2000; ++i) subject += "é";
  const std::string line = DisplayLine(kFrom + "Subject: " + subject + "\r\n");
  // Uncut, the line would have 10 + 2000 = 2010 characters. Equality therefore needs a limit of at
  // most 2010; for a larger one the subject has to grow as well.
  EXPECT_EQ(CodePoints(line), kMaxDisplayLineCharacters);
  EXPECT_TRUE(IsValidUtf8(line));
  // The length is in bytes: 10 for "Ann Lee - " and 2 for each "é" make 14.
  EXPECT_EQ(line.substr(0, 14), "Ann Lee - éé");
}

TEST(DisplayLine, AnOverlongSenderLeavesRoomForTheSubject) {
  const std::string line =
      DisplayLine("From: \"" + std::string(3000, 'x') + "\" <x@example.com>\r\nSubject: Lunch?\r\n");
  // Of the 3000 letters 256 remain, with no mark where the name was cut, and the subject follows
  // whole. Without a limit of its own the name could use up the line.
  EXPECT_EQ(line, std::string(256, 'x') + " - Lunch?");
}

TEST(DisplayLine, AnOverlongFoldedHeaderStaysOneLine) {
  std::string header = kFrom + "Subject: start";
  // Each turn adds a continuation line, so the field is one subject of 5001 words spread over as
  // many lines.
  for (int i = 0; i < 5000; ++i) header += "\r\n word" + std::to_string(i);
  header += "\r\n";
  const std::string line = DisplayLine(header);
  // The 26 bytes are 10 for the sender and dash, 5 for "start", 6 for " word0" and 5 for " word".
  // Each line break and the space after it have become a single space.
  EXPECT_EQ(line.substr(0, 26), "Ann Lee - start word0 word");
  EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos);
  // Just the upper bound matters here; that a long line fills the limit exactly is checked with
  // the long subject above.
  EXPECT_LE(CodePoints(line), kMaxDisplayLineCharacters);
}

}  // namespace
}  // namespace mail_message
