#include "platform/Decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

using decimal::Status;

}  // namespace

// Overflow is caught on the digit that causes it, whatever the range: a
// number that wraps modulo 2^64 to a small value is out of range, never that
// value; out-of-range values come back clamped and with their end.
TEST(Decimal, ReadLeadingTable) {
  struct Case {
    std::string text;
    int64_t min, max;
    Status status;
    int64_t value;
    size_t end;
  } cases[] = {
      {"123", kI64Min, kI64Max, Status::Ok, 123, 3},
      {"  -90,7", kI64Min, kI64Max, Status::Ok, -90, 5},
      {"\t\r\n\v\f+5x", kI64Min, kI64Max, Status::Ok, 5, 7},
      {"12abc", kI64Min, kI64Max, Status::Ok, 12, 2},
      {"00042", kI64Min, kI64Max, Status::Ok, 42, 5},
      {"-0", kI64Min, kI64Max, Status::Ok, 0, 2},
      {"", kI64Min, kI64Max, Status::NoDigits, 0, 0},
      {"abc", kI64Min, kI64Max, Status::NoDigits, 0, 0},
      {" - 5", kI64Min, kI64Max, Status::NoDigits, 0, 0},
      {"+", kI64Min, kI64Max, Status::NoDigits, 0, 0},
      // The edges of the int64 range.
      {"9223372036854775807", kI64Min, kI64Max, Status::Ok, kI64Max, 19},
      {"-9223372036854775808", kI64Min, kI64Max, Status::Ok, kI64Min, 20},
      {"9223372036854775808", kI64Min, kI64Max, Status::OutOfRange, kI64Max, 19},
      {"-9223372036854775809", kI64Min, kI64Max, Status::OutOfRange, kI64Min, 20},
      // 2^64 + 5 and 2^64 + 4: an unchecked uint64 accumulator wraps to 5 and 4.
      {"18446744073709551621", kI64Min, kI64Max, Status::OutOfRange, kI64Max, 20},
      {"18446744073709551620", 0, 1000, Status::OutOfRange, 1000, 20},
      {"-18446744073709551621", kI32Min, kI32Max, Status::OutOfRange, kI32Min, 21},
      {"99999999999999999999999999999999 tail", kI64Min, kI64Max, Status::OutOfRange, kI64Max, 32},
      // A caller's range.
      {"2147483647", kI32Min, kI32Max, Status::Ok, kI32Max, 10},
      {"2147483648", kI32Min, kI32Max, Status::OutOfRange, kI32Max, 10},
      {"-2147483649", kI32Min, kI32Max, Status::OutOfRange, kI32Min, 11},
      {"0", 1, 10, Status::OutOfRange, 1, 1},
      {"none", 1, 10, Status::OutOfRange, 1, 0},  // no digits read as 0, and 0 is outside
      {"-3", -5, -1, Status::Ok, -3, 2},
      {"7", -5, -1, Status::OutOfRange, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    const decimal::Reading r = decimal::ReadLeading(c.text, c.min, c.max);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.end, c.end);
  }
}

TEST(Decimal, ReadWholeTakesOneNumberAndNothingElse) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"4294967295", true, 4294967295},  {"  17 \r\n", true, 17},  {"+8", true, 8},
      {"4294967296", false, 0},          {"-1", false, 0},         {"", false, 0},
      {"  ", false, 0},                  {"12 3", false, 0},       {"12abc", false, 0},
      {"18446744073709551617", false, 0},
  };
  for (const Case& c : cases) {
    int64_t v = -99;
    EXPECT_EQ(decimal::ReadWhole(c.text, 0, 0xFFFFFFFFll, &v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : -99) << '"' << c.text << '"';
  }
}
