#pragma once
// The oscilloscope screen's scale texts: the "…/格" captions of its axes,
// the unit and scaling of their labels, and the read-out lines, per ladder
// index. The X values are nanoseconds; the Y values are millivolts when the
// units are on and plain numbers when they are off.

#include <cstdint>
#include <string>

struct DsoScale {
  std::string caption;    // e.g. "100 mV/格", "2 ms/格", "0.0050/格"
  double divisor = 1;     // labels show (minimum + i x step) / divisor
  int32_t precision = 0;  // decimals of the labels
  std::string unit;       // of the read-out: "mV", "V", "ns", "us", "ms", "s" or empty
};

// Decimals that show the leading digit of a step, at least `atLeast`.
int32_t DecimalsForStep(double step, int32_t atLeast);

// A Y axis at ladder index k: with units mV up to index 38, V from 39 on;
// without units a bare "/格". Fine steps get the decimals they need.
DsoScale DsoYScale(int32_t index, bool units);

// The X axis at ladder index k: ns up to index 38, us to 47, ms to 56, s above.
DsoScale DsoXScale(int32_t index);

// "X: %0.2f <unit>" of a time in nanoseconds on an X axis at index k.
std::string DsoXReadout(double ns, int32_t index);

// "Y: %*.*f <unit>" of a value on a Y axis at index k, in the axis's own
// unit and decimals (250 mV at index 36 reads "Y: 250 mV").
std::string DsoYReadout(double value, int32_t index, bool units, int32_t fieldWidth);
