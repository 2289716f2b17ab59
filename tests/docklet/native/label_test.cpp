#include <gtest/gtest.h>

#include <string>

#include "label.h"

TEST(ComposeLabel, ReplacesTheTokenLeftToRight) {
  struct Case {
    const char* labelTemplate;
    int32_t total;
    const char* expected;
  };
  const Case cases[] = {
      {"{new} new e-mails", 3, "3 new e-mails"},
      {"{new}{new}", 7, "77"},
      {"{{new}}", 7, "{7}"},
      {"{NEW} and {new", 7, "{NEW} and {new"},
      {"", 7, ""},
      {"{new} mails", -4, "-4 mails"},
      {"{new}", 0, "0"},
      {"{ne{new}w}", 12, "{ne12w}"},
      {"no token", 5, "no token"},
      {"{new}", INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeLabel(c.labelTemplate, c.total), c.expected) << c.labelTemplate;
}

TEST(ComposeLabel, NeverGrowsPastItsBuffer) {
  std::string manyTokens;
  while (manyTokens.size() + 5 <= kMaxLabelLength) manyTokens += "{new}";
  std::string composed = ComposeLabel(manyTokens.c_str(), -1000000000);
  EXPECT_EQ(composed.size(), kMaxLabelLength);
  EXPECT_EQ(composed.substr(0, 22), "-1000000000-1000000000");

  // A template longer than a template may be is read up to its 1023rd character.
  std::string longTemplate(2000, 'x');
  EXPECT_EQ(ComposeLabel(longTemplate.c_str(), 1).size(), kMaxLabelLength);
}
