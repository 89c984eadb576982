#pragma once
// The X axis of the spectrum and correlation plot. It does not move on the
// scale ladder: the view gives a base range (frequencies or lags) whose ends
// are moved away from zero to whole multiples of the division count, and the
// zooms halve or double a zoom factor between 1/32 and 32 of that range.
// Pure arithmetic; the plot calls these under its lock.

#include <cstdint>

#include "plot/PlotRanges.h"

struct MathXRange {
  double minimum = 0, maximum = 0;
  double zoomFactor = 1;
  double baseMinimum = 0, baseMaximum = 0;
  bool operator==(const MathXRange&) const = default;
};

constexpr double kMathZoomLow = 1.0 / 32;
constexpr double kMathZoomHigh = 32;

// v moved away from zero to a whole multiple of n: n ceil(v / n) for v >= 0,
// -n ceil(|v| / n) below 0.
double OuterMultiple(double v, int32_t n);

// The base range outer(a) .. outer(b) (a, b put in order), shown whole at
// zoom factor 1. False (untouched) for a non-finite end or n < 1.
bool SetMathRange(MathXRange* r, double a, double b, int32_t n);

// Both ends one division (range / n) up (raise) or down, within the pan
// limit; false (untouched) when refused.
bool MoveMathRange(MathXRange* r, bool raise, int32_t n);

// Halves (in) or doubles the zoom factor: about zero (the base range times
// the factor), keeping division `division`, or about the centre; both ends
// then go to their outer multiples. Refused (false, untouched) at a factor
// of 1/32 or less (in) or 32 or more (out), and for an empty base range.
bool ZoomMathRange(MathXRange* r, bool in, ZoomKind kind, int32_t n, int32_t division = 0);

// Zooms onto the pixel columns x1..x2 of a plot area: the smallest power of
// two of the base range that shows the whole interval, centred on it. An
// empty interval, plot or base range changes nothing and answers false.
bool ZoomMathRangeToColumns(MathXRange* r, int32_t x1, int32_t x2, int32_t plotLeft, int32_t plotWidth,
                            int32_t n);
