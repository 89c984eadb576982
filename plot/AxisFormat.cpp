/*
 * Chooses between plain and exponent texts for axis labels and read-outs according to the ladder
 * step, and formats numbers with printf so that values rounding to zero lose their sign. The
 * exponent form divides the value by ten to the power LadderExponent(index) and writes the
 * mantissa with two decimals. A mantissa smaller than 0.005 in size becomes a bare "0.00" with no
 * exponent.
 */
#include "plot/AxisFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/ScaleLadder.h"

// Written as a negation so that a NaN step also gets the exponent form.
bool LabelUsesExponent(double step) { return !(step > 0.005 && step < 50000); }

bool ReadoutUsesExponent(double step) { return step >= 5000 || step <= 0.05; }

int32_t LabelPrecisionForStep(double step) { return step <= 1 ? 2 : 0; }

// The division truncates toward zero. Index 24 gives (24 - 30) / 3 = -2, and index 28 gives 0.
int32_t LadderExponent(int32_t index) { return (ClampLadderIndex(index) - kLadderUnitIndex) / 3; }

std::string FormatFixed(double value, int32_t fieldWidth, int32_t precision) {
  // Clamping keeps the printed text well inside buf; a non-finite value is printed as zero.
  fieldWidth = std::clamp(fieldWidth, 0, 64);
  precision = std::clamp(precision, 0, 17);
  if (!std::isfinite(value)) value = 0;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", precision, value);
  // "-0.00" is a zero that lost its sign in rounding.
  if (buf[0] == '-' && std::all_of(buf + 1, buf + std::char_traits<char>::length(buf),
                                   [](char c) { return c == '0' || c == '.'; }))
    value = 0;
  std::snprintf(buf, sizeof buf, "%*.*f", fieldWidth, precision, value);
  return buf;
}

namespace {

// The mantissa of v at the exponent of the index; 0 when it shows as 0.00.
double Mantissa(double v, int32_t index) {
  const double m = v / std::pow(10.0, LadderExponent(index));
  return std::isfinite(m) && std::fabs(m) >= 0.005 ? m : 0.0;
}

AxisText ExponentText(const std::string& prefix, double v, int32_t index, int32_t fieldWidth) {
  const double m = Mantissa(v, index);
  if (m == 0) return {prefix + "0.00", {}};
  return {prefix + FormatFixed(m, fieldWidth, 2) + "×10", std::to_string(LadderExponent(index))};
}

}  // namespace

AxisText FormatAxisLabel(double value, int32_t index, int32_t fieldWidth, int32_t precision) {
  if (LabelUsesExponent(LadderStep(index))) return ExponentText({}, value, index, fieldWidth);
  return {FormatFixed(value, fieldWidth, precision), {}};
}

AxisText FormatReadout(char prefix, double value, int32_t index, int32_t fieldWidth, int32_t precision) {
  const std::string p{prefix, ':'};
  if (ReadoutUsesExponent(LadderStep(index))) return ExponentText(p, value, index, fieldWidth);
  return {p + FormatFixed(value, fieldWidth, precision), {}};
}
