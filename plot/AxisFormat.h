#pragma once
// Texts of axis labels and of the cross-hair read-out. A text in exponent
// form is a mantissa ("5.00×10") and an exponent ("4") that is drawn raised
// by half a line; the plain form has no exponent.

#include <cstdint>
#include <string>

struct AxisText {
  std::string mantissa;
  std::string exponent;  // empty in plain form and for a zero mantissa
  bool operator==(const AxisText&) const = default;
};

// Labels use the exponent form for steps of at least 50000 or at most 0.005.
bool LabelUsesExponent(double step);
// The read-out uses it for steps of at least 5000 or at most 0.05.
bool ReadoutUsesExponent(double step);

// Decimals of plain labels: 2 for steps up to 1, else 0. The plot applies it
// to the Y axes and to the X axis alike, so that labels of fine X steps
// (0.5, 0.02, ...) differ from each other.
int32_t LabelPrecisionForStep(double step);

// The power of ten of the exponent form at a ladder index: trunc((index - 30) / 3).
int32_t LadderExponent(int32_t index);

// "%*.*f" of the value; a value that rounds to zero is written without sign.
std::string FormatFixed(double value, int32_t fieldWidth, int32_t precision);

// The label of value v on an axis at ladder index `index`.
AxisText FormatAxisLabel(double value, int32_t index, int32_t fieldWidth, int32_t precision);

// A read-out line "X:..." or "Y:..." (prefix 'X' or 'Y').
AxisText FormatReadout(char prefix, double value, int32_t index, int32_t fieldWidth, int32_t precision);

// For test messages.
#include <ostream>
inline std::ostream& operator<<(std::ostream& os, const AxisText& t) {
  return os << '"' << t.mantissa << "\" ^\"" << t.exponent << '"';
}
