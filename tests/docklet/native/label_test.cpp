/*
 * Runs ComposeLabel and CutLabel over tables of inputs and compares the text that comes back.
 * ComposeLabel writes the total in place of each exact {new} token and stops at kMaxLabelLength,
 * even when the template itself would fit. CutLabel shortens finished text and needs the code
 * page, because only that tells whether the last byte that fits ends a character or begins one.
 */
#include <gtest/gtest.h>

#include <string>

#include "label.h"

TEST(ComposeLabel, ReplacesTheTokenLeftToRight) {
  struct Case {
    const char* name;
    const char* labelTemplate;
    int32_t total;
    const char* expected;
  };
  // Braces that don't form the exact token are plain text: {{new}} with 7 keeps its outer pair and
  // gives {7}. {ne{new}w} with 12 becomes {ne12w}.
  const Case cases[] = {
      {.name = "the default new-mail template",
       .labelTemplate = "{new} new e-mails",
       .total = 3,
       .expected = "3 new e-mails"},
      {.name = "two tokens side by side", .labelTemplate = "{new}{new}", .total = 7, .expected = "77"},
      {.name = "a token inside braces", .labelTemplate = "{{new}}", .total = 7, .expected = "{7}"},
      {.name = "other case and a cut token stay",
       .labelTemplate = "{NEW} and {new",
       .total = 7,
       .expected = "{NEW} and {new"},
      {.name = "an empty template", .labelTemplate = "", .total = 7, .expected = ""},
      {.name = "a negative total", .labelTemplate = "{new} mails", .total = -4, .expected = "-4 mails"},
      {.name = "a total of 0", .labelTemplate = "{new}", .total = 0, .expected = "0"},
      {.name = "a token inside a broken one", .labelTemplate = "{ne{new}w}", .total = 12, .expected = "{ne12w}"},
      {.name = "no token", .labelTemplate = "no token", .total = 5, .expected = "no token"},
      {.name = "the smallest total", .labelTemplate = "{new}", .total = INT32_MIN, .expected = "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeLabel(c.labelTemplate, c.total), c.expected) << c.name;
}

TEST(ComposeLabel, NeverGrowsPastItsBuffer) {
  std::string manyTokens;
  while (manyTokens.size() + 5 <= kMaxLabelLength) manyTokens += "{new}";
  // Each token of five characters turns into eleven, so the whole text would be more than twice
  // the limit.
  std::string composed = ComposeLabel(manyTokens.c_str(), -1000000000);
  EXPECT_EQ(composed.size(), kMaxLabelLength);
  EXPECT_EQ(composed.substr(0, 22), "-1000000000-1000000000");

  // A template longer than a template may be is read up to its 1023rd character.
  std::string longTemplate(2000, 'x');
  EXPECT_EQ(ComposeLabel(longTemplate.c_str(), 1).size(), kMaxLabelLength);
}

// A label too long for its buffer ends before the character that would not fit whole.
TEST(CutLabel, CutsBetweenCharactersOfItsCodePage) {
  // 1022 bytes leave room for one more, so a two-byte character has to go whole while the y of yz
  // stays. The UTF-8 case starts from 1021 bytes: its three-byte character would end at 1024, one
  // too many.
  const std::string ascii(1022, 'x');
  const struct {
    const char* name;
    unsigned codePage;
    std::string label;
    std::string expected;
  } kCases[] = {
      {"Shift_JIS lead byte at the cut", 932, ascii + "\x82\xA0", ascii},
      {"GBK lead byte at the cut", 936, ascii + "\xC4\xE3", ascii},
      {"UTF-8 sequence across the cut", 65001, ascii.substr(1) + "\xE2\x82\xAC", ascii.substr(1)},
      {"plain ASCII", 932, ascii + "yz", ascii + "y"},
      {"short enough", 936, "\xC4\xE3", "\xC4\xE3"},
  };
  for (const auto& c : kCases) EXPECT_TRUE(CutLabel(c.label, c.codePage) == c.expected) << c.name;
}
