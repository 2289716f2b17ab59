// Results written into the docklet's fixed buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller_buffers.h"

namespace {

// Splits the buffer at its zero bytes. Empty runs are skipped, so the zero fill adds no lines, and
// text after the last zero is not returned, so a line left without its terminator would be missing
// from the result.
std::vector<std::string> LinesIn(const std::vector<char>& buffer) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] != '\0') continue;
    if (i > start) lines.emplace_back(buffer.data() + start, i - start);
    start = i + 1;
  }
  return lines;
}

TEST(CallerBuffers, WholeLinesOnlyAndTheRestZeroed) {
  std::vector<char> buffer(12, 'Z');
  // With their terminators "abc" and "defg" take 4 + 5 = 9 of the 12 bytes. "hijkl" would need 6
  // and only 3 are left, so it is dropped whole. The 'Z' fill makes bytes that were never zeroed
  // show up.
  pop3::WriteLines({"abc", "defg", "hijkl"}, buffer.data(), static_cast<int>(buffer.size()));
  EXPECT_EQ(LinesIn(buffer), (std::vector<std::string>{"abc", "defg"}));
  EXPECT_EQ(std::string(buffer.data(), 9), std::string("abc\0defg\0", 9));
  EXPECT_EQ(std::string(buffer.data() + 9, 3), std::string(3, '\0'));
}

TEST(CallerBuffers, ReasonLineIsCutToFit) {
  std::vector<char> buffer(6, 'Z');
  // Six bytes hold five characters and the terminator, which gives "timed".
  pop3::WriteLine("timed out", buffer.data(), 6);
  EXPECT_STREQ(buffer.data(), "timed");
  pop3::WriteLine("x", nullptr, 10);  // no buffer: nothing to do, no crash
  // A size of 0 must not even write a terminator, or the text from the first call would be lost.
  pop3::WriteLine("x", buffer.data(), 0);
  EXPECT_STREQ(buffer.data(), "timed");
}

TEST(CallerBuffers, TextThatFitsIsCopied) {
  std::vector<char> buffer(32, 'Z');
  pop3::WriteText("From: a\r\n\r\nHi\r\n", buffer.data(), 32, 1252);
  EXPECT_STREQ(buffer.data(), "From: a\r\n\r\nHi\r\n");
}

TEST(CallerBuffers, LongTextEndsAtALineWithTheCutNote) {
  std::string text;
  // Numbered lines make each stretch of the text different, so the prefix comparison below would
  // notice a skipped or repeated line.
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::vector<char> buffer(1000, 'Z');
  pop3::WriteText(text, buffer.data(), 1000, 1252);
  std::string written(buffer.data());
  ASSERT_LT(written.size(), 1000u);
  std::string note = "\r\n" + std::string(pop3::kTextCutNote);
  ASSERT_GE(written.size(), note.size());
  EXPECT_EQ(written.substr(written.size() - note.size()), note);
  std::string kept = written.substr(0, written.size() - note.size());
  EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
  EXPECT_EQ(text.substr(kept.size(), 2), "\r\n") << "no half line before the note";
  // The longest line is 11 bytes with its line end, so going back to a line end costs little. This
  // bound catches a cut made far too early.
  EXPECT_GT(kept.size(), 900u);
}

TEST(CallerBuffers, TinyBufferStillGetsATerminatedText) {
  std::vector<char> buffer(5, 'Z');
  // The note does not fit in five bytes, so the text is simply cut to four characters and the
  // terminator.
  pop3::WriteText(std::string(100, 'x'), buffer.data(), 5, 1252);
  EXPECT_STREQ(buffer.data(), "xxxx");
}

TEST(CallerBuffers, CutsFallBetweenCharactersOfTheCodePage) {
  struct Case {
    unsigned codePage;
    std::string character;  // one character of two or more bytes in that code page
  };
  const Case cases[] = {
      {932, "\x93\xFA"}, {936, "\xC8\xD5"}, {949, "\xC7\xD1"}, {950, "\xA4\xE9"}, {65001, "\xE6\x97\xA5"}};
  for (const Case& c : cases) {
    // One long line (no line end to cut at), one byte off the characters' rhythm.
    std::string text = "x";
    while (text.size() < 3000) text += c.character;
    // With size 5 there is room for four bytes of text. In a two-byte code page that is "x", one
    // character and half of the next, so three bytes may stay. In UTF-8 "x" and one three-byte
    // character fill the four exactly.
    for (int size : {5, 6, 7, 200, 201, 202}) {
      SCOPED_TRACE(std::to_string(c.codePage) + " in " + std::to_string(size));
      std::vector<char> buffer(static_cast<std::size_t>(size), 'Z');
      pop3::WriteText(text, buffer.data(), size, c.codePage);
      std::string written(buffer.data());
      // The smallest buffers have no room for the note. find then gives npos, and substr keeps the
      // whole written text.
      std::size_t note = written.find("\r\n[The rest");
      std::string kept = written.substr(0, note);
      ASSERT_GE(kept.size(), 1u);
      EXPECT_EQ((kept.size() - 1) % c.character.size(), 0u) << "a character was cut";
      EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    }
  }
}

}  // namespace
