// Utf8ToAnsi: in the Windows build the real system conversion (run under Wine, whose ANSI code page
// here is Windows-1252), elsewhere its stand-in; both must give the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "message_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mail_message {
namespace {

TEST(Utf8ToAnsi, MapsToWindows1252WithQuestionMarksForTheRest) {
#ifdef _WIN32
  if (GetACP() != 1252) GTEST_SKIP() << "the table below is for code page 1252, this system uses " << GetACP();
#endif
  struct Case {
    const char* utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {"plain ASCII - Lunch?", "plain ASCII - Lunch?"},
      {"Grüße, Jörg",
       "Gr\xFC\xDF"
       "e, J\xF6rg"},
      {"€ „quoted“ – … ™ Ÿ", "\x80 \x84quoted\x93 \x96 \x85 \x99 \x9F"},
      {"Łódż",
       "?\xF3"
       "d?"},  // not in the code page, and no look-alikes either
      {"日本語", "???"},
      {"a😀b", "a?b"},  // one character outside the BMP, one '?'
      {"bad \xC3( byte", "bad ?( byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
  EXPECT_EQ(Utf8ToAnsi(""), "");
}

TEST(Utf8ToCodePage, Utf8AsAnsiCodePageKeepsEveryCharacter) {
  // WC_NO_BEST_FIT_CHARS and a default character make WideCharToMultiByte fail for UTF-8: every
  // display line and text came out empty on such a machine.
  for (const char* text : {"plain", "Grüße, Jörg € 日本語 한국", "a😀b"}) EXPECT_EQ(Utf8ToCodePage(text, 65001), text);
  EXPECT_EQ(Utf8ToCodePage("bad \xC3( byte", 65001), "bad \xEF\xBF\xBD( byte");
}

#ifdef _WIN32
TEST(Utf8ToCodePage, DoubleByteCodePages) {
  struct Case {
    unsigned codePage;
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {932, "日本語 ｱ", "\x93\xFA\x96{\x8C\xEA \xB1"},
      {936, "日本", "\xC8\xD5\xB1\xBE"},
      {949, "한국", "\xC7\xD1\xB1\xB9"},
      {950, "日本", "\xA4\xE9\xA5\xBB"},
      {932, "Łódż", "??d?"},  // neither in the code page nor replaced by look-alikes
      {936, "a😀b", "a?b"},
  };
  for (const Case& c : cases) {
    if (!IsValidCodePage(c.codePage)) GTEST_SKIP() << "code page " << c.codePage << " is not installed";
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.bytes) << c.codePage << " " << c.utf8;
  }
}

TEST(CharacterBoundary, LeadBytesAreTheSystemsOwn) {
  for (unsigned codePage : {932u, 936u, 949u, 950u}) {
    if (!IsValidCodePage(codePage)) continue;
    for (int byte = 0; byte < 256; ++byte) {
      const std::string text = {static_cast<char>(byte), 'A'};
      const std::size_t expected = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte)) ? 0 : 1;
      EXPECT_EQ(CharacterBoundaryAtOrBefore(text, 1, codePage), expected) << codePage << " byte " << byte;
    }
  }
}
#endif

TEST(CharacterBoundary, NeverInsideACharacter) {
  struct Case {
    const char* what;
    unsigned codePage;
    std::string text;
    std::size_t limit;
    std::size_t boundary;
  };
  const Case cases[] = {
      {"single-byte code page cuts anywhere", 1252, "\xE4\xE4\xE4", 2, 2},
      {"after a whole double-byte character", 932, "\x93\xFA\x96{", 2, 2},
      {"before a lead byte whose trail is cut off", 932, "\x93\xFA\x96{", 3, 2},
      {"a trail byte that looks like a lead byte", 936, "a\xC8\xD5\xB1\xBE", 2, 1},
      {"single-byte katakana in 932", 932, "\xB1\xB1\xB1", 2, 2},
      {"UTF-8 inside a three-byte sequence", 65001,
       "a\xE6\x97\xA5"
       "b",
       3, 1},
      {"UTF-8 at a sequence end", 65001,
       "a\xE6\x97\xA5"
       "b",
       4, 4},
      {"limit past the end", 949, "\xC7\xD1", 9, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterBoundaryAtOrBefore(c.text, c.limit, c.codePage), c.boundary) << c.what;
}

}  // namespace
}  // namespace mail_message
