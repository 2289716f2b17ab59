// The decoding pieces on their own, where a fault would be hard to see through a whole message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "charsets.h"
#include "html_text.h"
#include "mime_parameters.h"
#include "mime_parts.h"
#include "transfer_encoding.h"
#include "utf8.h"

namespace mail_message {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Runs each decoding step by itself on small literals: transfer encodings first, then charsets and
// UTF-8 repair, then header parameters, multipart splitting and HTML. Most tests walk a table of
// input and expected output and print the input or charset when a row fails. The rows lean towards
// broken input, since these functions return what they can recover instead of reporting an error.
TEST(TransferEncoding, Base64IsLenientAndPrefixSafe) {
  // Four characters carry three bytes, so a short last group is cut to whole bytes. In "SGVsbG"
  // the first group gives "Hel"; the remaining "bG" holds 12 bits, which are one 'l' and four bits
  // to drop. A lone "S" has 6 bits, less than a byte, and gives nothing.
  const Pairs cases = {
      {"SGVsbG8=", "Hello"},
      {"SGVs\r\nbG8=\r\n", "Hello"},
      {"SGVsbG8", "Hello"},                // padding left out
      {"SGVsbG8=V29ybGQ=", "HelloWorld"},  // two encodings glued together
      {"SG VsbG8*!", "Hello"},             // junk skipped
      {"SGVsbG", "Hell"},                  // a cut-off group yields the bytes it holds
      {"S", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeBase64(in), out) << in;
}

TEST(TransferEncoding, QuotedPrintable) {
  // An '=' without two hex digits after it stays as text in the middle of the input, but is
  // dropped where the input ends, because there it may be an escape cut in half: "=ZZ" survives, a
  // final "=4" does not.
  const Pairs cases = {
      {"caf=C3=A9", "caf\xC3\xA9"},
      {"caf=c3=a9", "caf\xC3\xA9"},
      {"soft=\r\nbreak", "softbreak"},
      {"soft= \t\r\nbreak with blanks", "softbreak with blanks"},
      {"soft=\nLF", "softLF"},
      {"hard\r\nbreak", "hard\r\nbreak"},
      {"stray = sign and =ZZ", "stray = sign and =ZZ"},
      {"cut =4", "cut "},
      {"cut =", "cut "},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeQuotedPrintable(in), out) << in;
  // Only a literal underscore means a space; one written as =5F must come out as an underscore, so
  // underscores cannot be replaced after the escapes are decoded.
  EXPECT_EQ(DecodeQEncoding("a_b=5Fc"), "a b_c");
  // The encoding's name matches in any case and with blanks around it. Under "8bit" the text
  // passes unchanged, so =3D is not an escape there.
  EXPECT_EQ(DecodeTransferEncoding("SGk=", " Base64 "), "Hi");
  EXPECT_EQ(DecodeTransferEncoding("a=3Db", "8bit"), "a=3Db");
}

TEST(Charsets, DecodeToUtf8) {
  struct Case {
    std::string bytes, charset, utf8;
  };
  // The UTF-16 row gives its length, 6, because the bytes contain NULs and a plain literal would
  // end after 'H'. Literals are split after \xDF so that the following 'e' is not read as a
  // further hex digit.
  const std::vector<Case> cases = {
      {"\x80 \xE9", "ISO-8859-1", "€ é"},  // Latin-1 labels read as Windows-1252
      {"\x80 \xE9", "latin1", "€ é"},
      {"\xA4", "iso-8859-15", "€"},
      {"\x8A\xB9", "windows-1250", "Šą"},
      {"\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R", "Привет"},
      {"\xE0", "utf-8*en", "\xEF\xBF\xBD"},                // invalid UTF-8 and a language suffix
      {std::string("\xFF\xFEH\0i\0", 6), "UTF-16", "Hi"},  // byte order mark
      {"Gr\xFC\xDF"
       "e",
       "", "Grüße"},                   // unlabelled 8-bit: Windows-1252
      {"Grüße", "us-ascii", "Grüße"},  // mislabelled UTF-8 stays UTF-8
      {"Gr\xFC\xDF"
       "e",
       "x-unknown-charset", "Grüße"},
      {"\x81", "windows-1252", "\xEF\xBF\xBD"},  // a byte the charset leaves undefined
      {"\xC6\xFC\xCB\xDC", "EUC-JP", "日本"},
      {"\xC4\xE3\xBA\xC3", "GB2312", "你好"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCharset(c.bytes, c.charset), c.utf8) << c.charset;
}

TEST(Utf8, MalformedInputIsReplacedAndCutTailsFound) {
  // The broken C3 costs one replacement character and the '(' after it survives. ED A0 80 would
  // encode a surrogate, which UTF-8 forbids, and gives one replacement for each of its three
  // bytes.
  EXPECT_EQ(ValidUtf8("a\xC3(b\xED\xA0\x80z\xF0\x9F\x98\x80"),
            "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\xF0\x9F\x98\x80");
  EXPECT_EQ(ValidUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '/'
  EXPECT_EQ(UnfinishedUtf8Tail("ab\xF0\x9F\x98"), 3u);
  EXPECT_EQ(UnfinishedUtf8Tail("ab\xC3"), 1u);
  EXPECT_EQ(UnfinishedUtf8Tail("ab\xC3\xA9"), 0u);
  EXPECT_EQ(UnfinishedUtf8Tail("ab\x80"), 0u);  // not a beginning, just wrong
  // The limit counts characters, not bytes: two characters are 'a' and the two-byte é, three bytes
  // together.
  EXPECT_EQ(CutToCharacters("a\xC3\xA9"
                            "b",
                            2),
            "a\xC3\xA9");
}

TEST(MimeParameters, QuotingContinuationsAndCharsets) {
  // The value is lowered to "text/plain" while parameter values keep their case. A semicolon
  // inside quotes does not end the name, an entry without '=' is skipped, and an unquoted title
  // keeps its inner blank.
  const MimeHeaderValue type = ParseMimeHeaderValue(
      "Text/Plain ; Charset=\"UTF-8\"; name=\"a;b \\\"c\\\".txt\"; format = flowed ;junk; title=my file.txt");
  EXPECT_EQ(type.value, "text/plain");
  EXPECT_EQ(RawParameter(type, "charset"), "UTF-8");
  EXPECT_EQ(RawParameter(type, "name"), "a;b \"c\".txt");
  EXPECT_EQ(RawParameter(type, "format"), "flowed");
  EXPECT_EQ(RawParameter(type, "title"), "my file.txt");
  EXPECT_EQ(RawParameter(type, "missing"), "");

  // Sections out of order, mixed encoded and plain, charset from the first.
  const MimeHeaderValue disposition = ParseMimeHeaderValue(
      "attachment; filename*2=\"c.pdf\"; filename*0*=windows-1252'de'%80%20; filename*1*=b%FC; filename=old.pdf");
  EXPECT_EQ(disposition.value, "attachment");
  // Sections join by number, not by position: *0* gives the euro sign and a blank, *1* gives "bü",
  // and *2, without a trailing star, is taken literally. The joined name wins over the plain
  // filename=old.pdf.
  EXPECT_EQ(TextParameter(disposition, "filename"),
            "€ bü"
            "c.pdf");

  EXPECT_EQ(TextParameter(ParseMimeHeaderValue("inline; filename*=''plain%2Etxt"), "filename"), "plain.txt");
  EXPECT_EQ(TextParameter(ParseMimeHeaderValue("inline; filename=\"=?iso-8859-1?Q?K=F6ln.txt?=\""), "filename"),
            "Köln.txt");
  // A boundary is compared, never decoded.
  EXPECT_EQ(RawParameter(ParseMimeHeaderValue("multipart/mixed; boundary=\"=?x?q?y?=\""), "boundary"), "=?x?q?y?=");
}

TEST(MimeParts, SplitsOnDelimiterLinesOnly) {
  const std::string body =
      "preamble --b\r\n--b\r\nA\r\n--bb\r\n-- b\r\n--b\t \r\nB\r\n\r\n--b--\r\nepilogue\r\n--b\r\nnot a part\r\n";
  // A delimiter must begin its line and may be followed only by blanks, so "--bb" and "-- b" stay
  // in the first part. The line end before a delimiter belongs to the delimiter: the second part
  // has two after its B and keeps one.
  const MultipartBody split = SplitMultipart(body, "b");
  EXPECT_TRUE(split.closed);
  ASSERT_EQ(split.parts.size(), 2u);
  EXPECT_EQ(split.parts[0], "A\r\n--bb\r\n-- b");
  EXPECT_EQ(split.parts[1], "B\r\n");

  const MultipartBody cut = SplitMultipart("--b\nA\n--b\nB to be continu", "b");
  EXPECT_FALSE(cut.closed);
  ASSERT_EQ(cut.parts.size(), 2u);
  EXPECT_EQ(cut.parts[1], "B to be continu");
  EXPECT_EQ(SplitMultipart("--b\nA\n--b\nB\r\n-", "b").parts[1], "B");  // cut inside the next delimiter
  EXPECT_TRUE(SplitMultipart(body, "").parts.empty());
}

TEST(HtmlText, Fragments) {
  // Numbers above 0x10FFFF, surrogates and numbers too large to hold all become U+FFFD. A '>'
  // inside a quoted attribute does not end the tag, but when the quote is never closed the first
  // '>' does, or the rest of the text would vanish. An unclosed style element or comment does
  // swallow the rest.
  const Pairs cases = {
      {"a<br>b", "a\nb"},
      {"<p>a</p><p>b</p>", "a\n\nb"},
      {"  lots   of\n\n space  ", "lots of space"},
      {"&lt;tag&gt; &quot;q&quot; &apos;a&apos; &#39;n&#x27;", "<tag> \"q\" 'a' 'n'"},
      {"&#x110000; &#xD800; &#99999999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&nbsp&nbsp;x &amp", "  x &"},
      {"a < b and c<3", "a < b and c<3"},
      {"<a href='x>y'>link</a> <img src=\"a>b\" alt=pic>", "link"},
      {"<div title=\"unmatched>text</div>more", "text\nmore"},
      {"<SCRIPT type=x>if (a<b) {}</SCRIPT >after<style>x", "after"},
      {"<![CDATA[x]]><?xml?><!DOCTYPE html>ok", "ok"},
      {"<p>cut <b", "cut"},
      {"<!-- never closed", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(HtmlToText(in), out) << in;
  EXPECT_EQ(DeclaredHtmlCharset("<html><META http-equiv=Content-Type content='text/html; charset=ISO-8859-2'>"),
            "ISO-8859-2");
  EXPECT_EQ(DeclaredHtmlCharset("<meta name=x><p>charset=no</p>"), "");
}

}  // namespace
}  // namespace mail_message
