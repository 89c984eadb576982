/*
 * Checks ParseDecimal against a table of texts. Leading spaces are skipped and only '-' is taken
 * as a sign. Reading stops at the first non-digit, and no digits gives 0. Values past the int32_t
 * range clamp to its limits, even past 2^64, so the result never wraps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "acquisition/ParseDecimal.h"

TEST(ParseDecimalTest, TableOfTexts) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"123", 123},         {"-90", -90},          {"0", 0},           {"", 0},
      {"abc", 0},           {"12abc", 12},         {"+5", 0},          {"-", 0},
      {"  1000", 1000},     {"999999999", 999999999},
      {"2147483647", kMax}, {"2147483648", kMax},  {"99999999999", kMax},
      {"-2147483648", kMin}, {"-2147483649", kMin}, {"-99999999999999999999999", kMin},
      {"00042", 42},        {"-0", 0},
      {"18446744073709551621", kMax}, {"-18446744073709551621", kMin},  // 2^64 + 5 never reads 5
  };
  // The failing text is printed in quotes so that empty or space-led inputs can be seen.
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.want) << '"' << c.text << '"';
}
