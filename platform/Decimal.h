#pragma once
// The one reader of decimal integers in text: file headers and samples,
// grid rows, settings values, dialog fields and sysfs attributes all go
// through it, so overflow is detected in one place.
//
// Text is read as the C library's text-to-integer conversion reads it:
// leading white space (space, tab, line feed, vertical tab, form feed,
// carriage return), an optional '+' or '-', then the digits 0-9; reading
// stops at the first other character ("12abc" reads 12). Every digit is
// checked before it is taken, so a value of any length never wraps (a
// 20-digit number is out of range, never its remainder modulo 2^64).
// Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace decimal {

enum class Status {
  Ok,          // digits read, value within [min, max]
  NoDigits,    // no digits: the value is 0 (which lies within [min, max])
  OutOfRange,  // the value (0 when there were no digits) lies outside [min, max]
};

struct Reading {
  Status status = Status::NoDigits;
  // The value read; clamped to [min, max] when out of range, so a caller that
  // saturates takes it as it is and a caller that refuses checks the status.
  int64_t value = 0;
  // Offset just past the last digit (past all of them, also when out of
  // range); 0 when there were none.
  size_t end = 0;
};

// The number at the start of text, checked against [min, max] (min <= max).
Reading ReadLeading(std::string_view text, int64_t min = std::numeric_limits<int64_t>::min(),
                    int64_t max = std::numeric_limits<int64_t>::max());

// The whole text is one number in [min, max]: at least one digit, white
// space allowed around it and nothing else. *value is set only on success.
bool ReadWhole(std::string_view text, int64_t min, int64_t max, int64_t* value);

}  // namespace decimal
