/*
 * Parses a leading decimal integer by accumulating its magnitude as unsigned and refusing any
 * digit that would carry it past 2^63, then applies the sign and the caller's range. ReadWhole
 * builds on ReadLeading by also demanding that only white space follows the digits.
 */
#include "platform/Decimal.h"

namespace decimal {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The magnitude limit 2^63: the largest magnitude of an int64 (INT64_MIN).
constexpr uint64_t kMagnitudeLimit = uint64_t{1} << 63;

}  // namespace

Reading ReadLeading(std::string_view text, int64_t min, int64_t max) {
  Reading r;
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  bool beyond = false;  // past 2^63: outside every int64 range
  const size_t firstDigit = i;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const auto d = static_cast<uint64_t>(text[i] - '0');
    // The bound divides instead of multiplying, so it cannot wrap. A magnitude of
    // 922337203685477580 still takes a final 8, reaching 2^63, but refuses a 9.
    if (beyond || magnitude > (kMagnitudeLimit - d) / 10) {
      beyond = true;  // keep walking the digits so that end is past them all
      continue;
    }
    magnitude = magnitude * 10 + d;
  }
  const bool digits = i > firstDigit;
  r.end = digits ? i : 0;
  if (!negative && magnitude == kMagnitudeLimit) beyond = true;  // INT64_MAX + 1
  int64_t value = 0;
  // Negating in unsigned arithmetic before the conversion gives INT64_MIN for a magnitude of 2^63,
  // which a signed negation could not represent.
  if (!beyond) value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (beyond || value < min || value > max) {
    r.status = Status::OutOfRange;
    // Beyond int64, the sign picks the bound; otherwise the bound that was crossed is picked. With
    // no digits, 0 outside [5, 9] clamps to 5.
    r.value = (beyond ? negative : value < min) ? min : max;
    return r;
  }
  r.status = digits ? Status::Ok : Status::NoDigits;
  r.value = value;
  return r;
}

bool ReadWhole(std::string_view text, int64_t min, int64_t max, int64_t* value) {
  const Reading r = ReadLeading(text, min, max);
  if (r.status != Status::Ok) return false;
  for (size_t i = r.end; i < text.size(); ++i)
    if (!IsSpace(text[i])) return false;
  if (value) *value = r.value;
  return true;
}

}  // namespace decimal
