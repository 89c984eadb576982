#include "plot/DsoScale.h"

#include <algorithm>
#include <cmath>

#include "plot/AxisFormat.h"
#include "plot/ScaleLadder.h"

namespace {

constexpr int32_t kFirstVoltIndex = 39;  // 1000 mV per division

std::string Caption(double value, int32_t decimals, const std::string& unit) {
  return FormatFixed(value, 0, decimals) + unit + "/格";
}

// A unit text, moved into place: assigning the literal itself makes GCC 12
// at -O3 warn (-Wrestrict) about the string copy it inlines.
std::string Unit(const char* text) { return std::string(text); }

}  // namespace

int32_t DecimalsForStep(double step, int32_t atLeast) {
  if (!(step > 0) || !std::isfinite(step) || step >= 1) return atLeast;
  // The ladder's steps are 1, 2 or 5 times a power of ten; the tolerance keeps
  // 0.01 at two decimals despite its binary representation.
  const int32_t need = static_cast<int32_t>(std::ceil(-std::log10(step) - 1e-9));
  return std::clamp(need, atLeast, 17);
}

DsoScale DsoYScale(int32_t index, bool units) {
  const int32_t k = ClampLadderIndex(index);
  const double step = ScaleLadder[k];
  DsoScale s;
  if (units) {
    if (k >= kFirstVoltIndex) {
      s.divisor = 1000, s.precision = 0, s.unit = Unit("V");
      s.caption = Caption(step / 1000, 0, " V");
      return s;
    }
    s.unit = Unit("mV");
    s.precision = k < kLadderUnitIndex ? DecimalsForStep(step, 2) : 0;
    s.caption = Caption(step, s.precision, " mV");
    return s;
  }
  s.precision = k < 24 ? DecimalsForStep(step, 4) : k < kLadderUnitIndex ? 2 : 0;
  s.caption = Caption(step, s.precision, "");
  return s;
}

DsoScale DsoXScale(int32_t index) {
  const int32_t k = ClampLadderIndex(index);
  const double step = ScaleLadder[k];
  DsoScale s;
  if (k < kFirstVoltIndex)
    s.divisor = 1, s.unit = Unit("ns");
  else if (k < 48)
    s.divisor = 1e3, s.unit = Unit("us");
  else if (k < 57)
    s.divisor = 1e6, s.unit = Unit("ms");
  else
    s.divisor = 1e9, s.unit = Unit("s");
  // Below 1 ns per division (only a zoom can get there) the step needs decimals.
  s.precision = DecimalsForStep(step / s.divisor, 0);
  s.caption = Caption(step / s.divisor, s.precision, " " + s.unit);
  return s;
}

std::string DsoXReadout(double ns, int32_t index) {
  const DsoScale s = DsoXScale(index);
  return "X: " + FormatFixed(ns / s.divisor, 0, 2) + " " + s.unit;
}

std::string DsoYReadout(double value, int32_t index, bool units, int32_t fieldWidth) {
  const DsoScale s = DsoYScale(index, units);
  std::string text = "Y: " + FormatFixed(value / s.divisor, fieldWidth, s.precision) + " ";
  if (units) text += s.unit;
  return text;
}
