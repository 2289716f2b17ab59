/*
 * Checks how the text of a dialog field becomes a 32-bit number: leading blanks and one sign are
 * accepted, and reading stops at the first character that is not a digit.
 */
#include <gtest/gtest.h>

#include "dialog_number.h"

TEST(ParseWrappingDecimal, ReadsWhatAFieldHoldsAndWrapsPast32Bits) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // -2147483649 lies one below the smallest value, so it wraps round to INT32_MAX.
  const Case cases[] = {
      {"32", 32},
      {"", 0},
      {"abc", 0},
      {"  \t+17px", 17},
      {"-5", -5},
      {"4294967295", -1},  // what an unsigned field shows for -1
      {"4294967296", 0},
      {"2147483648", INT32_MIN},
      {"-2147483649", INT32_MAX},
      {"300", 300},
      {"--3", 0},
      {"12 34", 12},
      {"99999999999999999999", static_cast<int32_t>(UINT32_C(1661992959))},  // 10^20 - 1, modulo 2^32
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWrappingDecimal(c.text), c.expected) << '"' << c.text << '"';
}
