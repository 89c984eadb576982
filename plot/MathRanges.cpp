/*
 * Keeps the spectrum and correlation X range as a base range, a zoom factor and the shown ends.
 * SetMathRange fixes the base at factor 1, moves shift both ends by one division, and zooms halve
 * or double the factor and rebuild the ends from a fixed point. ZoomMathRangeToColumns picks a
 * power-of-two factor from a pixel selection. Each answers false and leaves the range untouched
 * when it refuses.
 */
#include "plot/MathRanges.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/ScaleLadder.h"

double OuterMultiple(double v, int32_t n) {
  // An n below 1 counts as 1. For example, v = -7 with n = 10 gives -10, and v = 0 stays 0.
  const double m = std::max(1, n);
  const double k = std::ceil(std::fabs(v) / m) * m;
  return v < 0 ? -k : k;
}

bool SetMathRange(MathXRange* r, double a, double b, int32_t n) {
  if (!std::isfinite(a) || !std::isfinite(b) || n < 1) return false;
  if (b < a) std::swap(a, b);
  r->minimum = r->baseMinimum = OuterMultiple(a, n);
  r->maximum = r->baseMaximum = OuterMultiple(b, n);
  r->zoomFactor = 1;
  return true;
}

bool MoveMathRange(MathXRange* r, bool raise, int32_t n) {
  if (n < 1) return false;
  // One division of the current range: for 0..100 with n = 10, g is 10 when raising and -10 when
  // lowering.
  const double g = (r->maximum - r->minimum) / n * (raise ? 1 : -1);
  if (!std::isfinite(g) || g == 0) return false;
  if (raise ? r->maximum + g > kPanLimit : r->minimum + g < -kPanLimit) return false;
  r->minimum += g;
  r->maximum += g;
  return true;
}

bool ZoomMathRange(MathXRange* r, bool in, ZoomKind kind, int32_t n, int32_t m) {
  if (n < 1 || (in ? r->zoomFactor <= kMathZoomLow : r->zoomFactor >= kMathZoomHigh)) return false;
  const double f = in ? r->zoomFactor / 2 : r->zoomFactor * 2;
  const double range = r->maximum - r->minimum;
  // The value of one division at the new factor.
  const double e = f * (r->baseMaximum - r->baseMinimum) / n;
  if (!(e > 0) || !std::isfinite(e)) return false;
  double lo = 0, hi = 0;
  switch (kind) {
    case ZoomKind::AboutZero:
      lo = f * r->baseMinimum;
      hi = f * r->baseMaximum;
      break;
    case ZoomKind::AtDivision:
      // The value at division m is rounded up to a multiple of the new division, and the left end
      // is placed m divisions below it. For base 0..100 at factor 1, n 10, m 3, zooming in: e = 5,
      // the value is 30, lo = 15, hi = 65. The outer multiples then make these 20 and 70.
      lo = std::ceil((r->minimum + m * range / n) / e) * e - m * e;
      hi = lo + n * e;
      break;
    case ZoomKind::Centred:
      lo = std::ceil((r->minimum + range / 2) / e) * e - (n / 2) * e;
      hi = lo + n * e;
      break;
  }
  r->zoomFactor = f;
  r->minimum = OuterMultiple(lo, n);
  r->maximum = OuterMultiple(hi, n);
  return true;
}

bool ZoomMathRangeToColumns(MathXRange* r, int32_t x1, int32_t x2, int32_t plotLeft, int32_t plotWidth,
                            int32_t n) {
  if (x1 > x2) std::swap(x1, x2);
  const double base = r->baseMaximum - r->baseMinimum;
  if (x1 == x2 || plotWidth <= 0 || n < 1 || !(base > 0) || !std::isfinite(base)) return false;
  const double range = r->maximum - r->minimum;
  const double vL = r->minimum + (x1 - plotLeft) * range / plotWidth;
  const double vR = r->minimum + (x2 - plotLeft) * range / plotWidth;
  const double w = vR - vL;
  if (!(w > 0)) return false;
  // The smallest power of two of the base range not below the interval.
  int p = 0;
  const double fr = std::frexp(w / base, &p);
  // frexp gives w/base = fr·2^p with fr in [0.5, 1). An exact 0.5 is itself a power of two, so p
  // drops by one. For w/base = 0.3: fr is 0.6 and p is -1, so f is 0.5.
  double f = std::ldexp(1.0, fr == 0.5 ? p - 1 : p);
  double lo = 0, e = 0;
  // Centred on a whole multiple of a division, the view may cut an end of
  // the interval off; the next power of two then shows it.
  for (int i = 0;; ++i) {
    e = f * base / n;
    lo = std::ceil((vL + w / 2) / e) * e - e * n / 2;
    // After at most 64 tries the last factor is kept, even when it still cuts the interval.
    if ((lo <= vL && lo + e * n >= vR) || i == 63) break;
    f *= 2;
  }
  r->zoomFactor = f;
  r->minimum = lo;
  r->maximum = lo + e * n;
  return true;
}
