// Readable texts of whole messages: which parts show, how they decode, what a cut message gives.
#include <gtest/gtest.h>

#include <string>

#include "message_text.h"
#include "utf8.h"

namespace mail_message {
namespace {

// The flag is passed on to ReadableText as the caller's word that the source ends early. The
// expected text is complete, headers and closing note included.
struct MessageCase {
  const char* what;
  std::string source;
  bool cut;
  std::string text;
};

// The fields are out of display order, with Return-Path, X-Mailer and MIME-Version among them,
// which must not show. The folded To line has a comma inside quotes. There is no blank line at the
// end, so a case can add its content fields and then end the header itself.
const std::string kHeaders =
    "Return-Path: <ann@example.com>\r\n"
    "From: =?utf-8?Q?J=C3=B6rg?= Lee <jl@example.com>\r\n"
    "To: Bob <bob@example.com>,\r\n \"Lee, Ann\" <ann@example.com>\r\n"
    "Cc: carol@example.com\r\n"
    "Subject: =?utf-8?Q?Caf=C3=A9?=\r\n"
    "Date: Mon, 2 Mar 2026 10:00:00 +0100\r\n"
    "X-Mailer: Something\r\n"
    "MIME-Version: 1.0\r\n";

// What kHeaders shows as: the five headers in a fixed order, decoded.
const std::string kShownHeaders =
    "From: Jörg Lee <jl@example.com>\r\n"
    "To: Bob <bob@example.com>, \"Lee, Ann\" <ann@example.com>\r\n"
    "Cc: carol@example.com\r\n"
    "Date: Mon, 2 Mar 2026 10:00:00 +0100\r\n"
    "Subject: Café\r\n"
    "\r\n";

// Ends the expected text of each row whose cut flag is set, after a blank line. Like the header
// strings, it must be defined before the table that concatenates it.
const std::string kPartly = "[This message was only partly downloaded.]\r\n";

// In an alternative, a plain part with text wins over HTML; an empty one does not. Between two
// HTML versions the later is shown, as in the nested case. Several blank lines shrink to one. When
// no header field is shown, the text still starts with the empty line that ends the header. A cut
// drops just the unfinished end: "K=C3=B6ln =C3=" gives "Köln", since half a character and half an
// escape cannot be decoded. In flowed text a trailing space joins a line to the next, except after
// the signature mark "-- ".
const MessageCase kMessageCases[] = {
    {"quoted-printable UTF-8 with soft line breaks",
     kHeaders + "Content-Type: text/plain; charset=\"utf-8\"\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                "Hello,=20\r\nthis line is long and was wrapped by the sen=\r\nder; caf=C3=A9 =3D "
                "coffee.\r\n\r\n\r\n\r\nBye\r\n",
     false, kShownHeaders + "Hello,\r\nthis line is long and was wrapped by the sender; café = coffee.\r\n\r\nBye\r\n"},
    {"base64 Latin-1 with bare LF line ends",
     "From: a@example.com\nSubject: Hi\nContent-Type: text/plain; charset=ISO-8859-1\n"
     "Content-Transfer-Encoding: base64\n\nR3L832UgYXVzIEv2bG4sDQpiaXMg\nYmFsZC4NCg==\n",
     false, "From: a@example.com\r\nSubject: Hi\r\n\r\nGrüße aus Köln,\r\nbis bald.\r\n"},
    {"no MIME at all, 8-bit Latin-1 body, lone CR line ends", "Subject: Hi\r\n\r\nK\xF6ln\rline\x07 two\r\n", false,
     "Subject: Hi\r\n\r\nKöln\r\nline two\r\n"},
    {"HTML only, with entities, script, style and blocks",
     "Subject: News\r\nContent-Type: text/html\r\n\r\n"
     "<html><head><meta charset=\"windows-1252\"><title>Title</title><style>p { color: red }</style></head>\r\n"
     "<body><h1>Caf&eacute; &amp; Bar</h1><p>Price:&nbsp;&#8364;5 &#x263a; &#150; &#0; AT&T &copy &bogus;</p>"
     "<script>alert('<p>no</p>');</script><div>First<br>second<br/>\r\n   third</div>"
     "<ul><li>one<li>two</ul><table><tr><td>a</td><td>b</td></tr></table>"
     "<pre>  keep\r\n    this</pre><!-- a comment <p> -->\x93quoted\x94 <b>bold</b> x &lt; y</body></html>",
     false,
     "Subject: News\r\n\r\nCafé & Bar\r\n\r\nPrice: €5 ☺ – \xEF\xBF\xBD AT&T © "
     "&bogus;\r\n\r\nFirst\r\nsecond\r\nthird\r\n\r\n"
     "- one\r\n- two\r\n\r\na b\r\n\r\n  keep\r\n    this\r\n\r\n“quoted” bold x < y\r\n"},
    {"multipart/alternative prefers the plain part",
     "Subject: Alt\r\nContent-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
     "preamble\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPlain version\r\n"
     "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>HTML version</p>\r\n--b1--\r\nepilogue\r\n",
     false, "Subject: Alt\r\n\r\nPlain version\r\n"},
    {"an empty plain alternative gives way to the HTML one",
     "Subject: Alt\r\nContent-Type: multipart/alternative; boundary=b1\r\n\r\n"
     "--b1\r\nContent-Type: text/plain\r\n\r\n\r\n--b1\r\nContent-Type: text/html\r\n\r\n<p>HTML "
     "version</p>\r\n--b1--\r\n",
     false, "Subject: Alt\r\n\r\nHTML version\r\n"},
    {"nested: alternative of plain and related HTML inside mixed, with attachments named every way",
     "Subject: Report\r\nContent-Type: multipart/mixed; boundary=outer\r\n\r\n"
     "--outer\r\nContent-Type: multipart/alternative; boundary=\"outer-alt\"\r\n\r\n"
     "--outer-alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
     "--outer-alt\r\nContent-Type: multipart/related; boundary=rel\r\n\r\n"
     "--rel\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>See the <b>chart</b>.</p>\r\n"
     "--rel\r\nContent-Type: image/png; name=chart.png\r\nContent-ID: <c1>\r\n\r\niVBORw0KGgo=\r\n"
     "--rel--\r\n--outer-alt--\r\n"
     "--outer\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Disposition: attachment\r\n"
     "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n"
     "--outer\r\nContent-Type: application/octet-stream\r\n"
     "Content-Disposition: attachment; filename*=utf-8''%E2%82%AC%20plan.xlsx; filename=\"plan.xlsx\"\r\n\r\nxx\r\n"
     "--outer\r\nContent-Type: application/pdf; name=\"=?utf-8?B?w5xiZXJibGljayBNw6Ryei5wZGY=?=\"\r\n\r\nxx\r\n"
     "--outer\r\nContent-Type: text/plain\r\nContent-Disposition: attachment;\r\n filename*0*=iso-8859-1''K%F6ln;\r\n"
     " filename*1=\" notes.txt\"\r\n\r\nnot shown\r\n"
     "--outer\r\nContent-Type: image/gif\r\n\r\nR0lG\r\n"
     "--outer\r\nContent-Type: message/rfc822\r\n\r\nSubject: Old news\r\n\r\nforwarded\r\n"
     "--outer\r\nContent-Type: text/plain; name=\"C:\\\\temp\\\\log.txt\"\r\nContent-Disposition: "
     "attachment\r\n\r\nx\r\n"
     "--outer--\r\n",
     false,
     "Subject: Report\r\n\r\nSee the chart.\r\n\r\n[Attachment: report.pdf]\r\n[Attachment: € plan.xlsx]\r\n"
     "[Attachment: Überblick März.pdf]\r\n[Attachment: Köln notes.txt]\r\n[Attachment: unnamed image/gif]\r\n"
     "[Attachment: message \"Old news\"]\r\n[Attachment: log.txt]\r\n"},
    {"mixed with two inline text parts and a boundary that begins like another",
     "Subject: Two\r\nContent-Type: multipart/mixed; boundary=abc\r\n\r\n"
     "--abc\r\n\r\nfirst\r\n--abcdef\r\nstill first\r\n--abc \r\nContent-Type: text/plain; format=flowed\r\n\r\n"
     "This paragraph was \r\nflowed by the \r\nsender.\r\n> quoted \r\n> too\r\n-- \r\nsig\r\n--abc--\r\n",
     false,
     "Subject: Two\r\n\r\nfirst\r\n--abcdef\r\nstill first\r\n\r\nThis paragraph was flowed by the sender.\r\n"
     "> quoted too\r\n--\r\nsig\r\n"},
    {"multipart without its boundary shows the raw body",
     "Subject: Broken\r\nContent-Type: multipart/mixed; boundary=missing\r\n\r\n--other\r\n\r\ntext\r\n", false,
     "Subject: Broken\r\n\r\n--other\r\n\r\ntext\r\n"},
    {"cut inside a base64 attachment: the text before it and the attachment's name survive",
     "Subject: Big\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n"
     "--x\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\nR3LDvMOfZQ==\r\n"
     "--x\r\nContent-Type: application/zip; name=big.zip\r\nContent-Transfer-Encoding: base64\r\n\r\nUEsDBBQAAAAIAO",
     true, "Subject: Big\r\n\r\nGrüße\r\n\r\n[Attachment: big.zip]\r\n\r\n" + kPartly},
    {"cut inside base64 text, in the middle of a character",
     "Subject: Cut\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
     "R3LDvMOfZSBhdXMgS8O2bG4=\r\nR3LD",
     true, "Subject: Cut\r\n\r\nGrüße aus KölnGr\r\n\r\n" + kPartly},
    {"cut inside quoted-printable, after half a character and half an escape",
     "Subject: Cut\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nK=C3=B6ln =C3=",
     true, "Subject: Cut\r\n\r\nKöln\r\n\r\n" + kPartly},
    {"cut inside HTML, in a tag",
     "Subject: Cut\r\nContent-Type: multipart/alternative; boundary=y\r\n\r\n--y\r\nContent-Type: text/html\r\n\r\n"
     "<p>Hello <b>there</b></p><p>and <a href=\"http://exa",
     true, "Subject: Cut\r\n\r\nHello there\r\n\r\nand\r\n\r\n" + kPartly},
    {"no blank line after the header: the first line that is no field begins the body",
     "From ann@example.com Mon Jan 5 10:00:00 2026\r\nSubject: Hi\r\n folded\r\nHello there\r\nSecond: not a "
     "header\r\n",
     false, "Subject: Hi folded\r\n\r\nHello there\r\nSecond: not a header\r\n"},
    {"no header at all", "Line one\r\n  indented two\r\n\r\nthree\r\n", false,
     "\r\nLine one\r\n  indented two\r\n\r\nthree\r\n"},
    {"a stray continuation before the first field is skipped, the fields after it kept",
     " stray fold\r\n\tand more of it\r\nFrom: Ann Lee <ann@example.com>\r\nSubject: Hi\r\n folded\r\n\r\nHello\r\n",
     false, "From: Ann Lee <ann@example.com>\r\nSubject: Hi folded\r\n\r\nHello\r\n"},
    {"indented text with no field after it is no header", "  Dear Ann,\r\nhow are you?\r\n\r\nBye\r\n", false,
     "\r\n  Dear Ann,\r\nhow are you?\r\n\r\nBye\r\n"},
    {"cut inside the header", "Subject: Only head\r\nFrom: ann@exa", true,
     "From: ann@exa\r\nSubject: Only head\r\n\r\n" + kPartly},
};

// Carries no state of its own. It ties both parameterised tests below to the same table, so a new
// row is checked for its exact text and for its line ends.
class ReadableTextCase : public testing::TestWithParam<MessageCase> {};

TEST_P(ReadableTextCase, GivesTheExpectedText) {
  const MessageCase& c = GetParam();
  // Compares the whole text, so extra blank lines, a missing final line end or a header in the
  // wrong place fail as well as wrong words.
  EXPECT_EQ(ReadableText(c.source, c.cut), c.text) << c.what;
}

// Every text, whatever the input's line ends, is valid UTF-8 with CRLF line ends only.
TEST_P(ReadableTextCase, IsUtf8WithCrlfLineEnds) {
  const MessageCase& c = GetParam();
  // The property is checked on the text actually produced, not on the expected one, so it also
  // holds the table to the rule: a row that expected a lone LF could not pass both tests.
  const std::string text = ReadableText(c.source, c.cut);
  // A mere expectation, so the line ends are still examined when the encoding is wrong.
  EXPECT_TRUE(IsValidUtf8(text)) << c.what;
  // Two checks are needed, one for each half of the pair. The first finds a CR without its LF, the
  // second an LF without its CR. In "a\r\r\nb" the CR at 1 fails, because another CR follows it;
  // in "a\r\n\nb" the LF at 3 fails, because an LF stands before it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // The bound comes first, so a CR as the last byte counts as a failure. An assertion ends the
      // test at the first bad byte, where an expectation would report each one in a long text.
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << c.what << " at " << i;
    }
    if (text[i] == '\n') {
      // Testing i > 0 first matters because the index is unsigned: at 0, i - 1 would wrap round to
      // the largest value and read far outside the text.
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << c.what << " at " << i;
    }
  }
}

// One instantiation serves both tests of the fixture, so each row runs twice, under the same case
// number.
INSTANTIATE_TEST_SUITE_P(Messages, ReadableTextCase, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                           // The number is the row's position in the table, counted from 0. The
                           // descriptions have spaces and colons, which a test name cannot hold.
                           return "case" + std::to_string(info.index);
                         });

// The call has to come back at all: a parser that went one call deeper for each level, with no
// limit, could run out of stack on such input.
TEST(ReadableText, NestingBeyondReasonStopsWithoutHarm) {
  std::string message = "Subject: Deep\r\n";
  const int levels = 5000;
  for (int i = 0; i < levels; ++i) {
    // Each turn writes a header, its blank line and the delimiter that opens the next part, so the
    // following turn's field becomes that part's header. For i = 0 this is boundary=b0, an empty
    // line and --b0. The first field joins the Subject above in the outermost header. No part is
    // ever closed. Some boundaries begin like others, b1 and b10 for instance, so a delimiter has
    // to be matched to its end.
    message +=
        "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" + std::to_string(i) + "\r\n";
  }
  // The leading line break is the blank line that ends an empty header, so the deepest part has no
  // content type and counts as plain text.
  message += "\r\ninnermost\r\n";
  const std::string text = ReadableText(message, false);
  // "Subject: Deep" has 13 bytes and the two line ends 4, which makes 17. What follows is left
  // open on purpose: the test does not fix how many levels are followed or whether the innermost
  // text shows, so the depth limit can change without touching it.
  EXPECT_EQ(text.substr(0, 17), "Subject: Deep\r\n\r\n");
}

}  // namespace
}  // namespace mail_message
