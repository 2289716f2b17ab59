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

}  // namespace
}  // namespace mail_message
