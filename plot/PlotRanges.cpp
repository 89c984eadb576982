/*
 * Moves one axis range along the scale ladder. Lookups turn a wanted step per division into a
 * ladder index, and SetRangeOnLadder picks the plain rule or the time-base rule. The scroll,
 * one-step move, zoom and column-zoom functions rewrite the range in place. Each function that
 * refuses returns false before writing anything, so the range is unchanged whenever the answer is
 * false.
 */
#include "plot/PlotRanges.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/ScaleLadder.h"

namespace {

// The first i with ladder[i] <= step < ladder[i + 1]; -1 below the ladder,
// 65 at or above its top.
int32_t LadderFloorIndex(double step) {
  if (!(step >= ScaleLadder[0])) return -1;
  for (int32_t i = 0; i < kLadderLast; ++i)
    if (ScaleLadder[i] <= step && step < ScaleLadder[i + 1]) return i;
  return kLadderLast;
}

// The smallest ladder index whose step is not below `step` (0 below the
// ladder, 65 above it).
int32_t LadderCeilIndex(double step) {
  for (int32_t i = 0; i < kLadderSize; ++i)
    if (step <= ScaleLadder[i]) return i;
  return kLadderLast;
}

bool WithinPanLimit(double minimum, double maximum) { return minimum >= -kPanLimit && maximum <= kPanLimit; }

}  // namespace

int32_t LadderIndexForStep(double step, bool snapUp) {
  const int32_t i = LadderFloorIndex(step);
  if (i < 0) return 0;
  const bool exact = step == ScaleLadder[i];
  // Snap up moves one step coarser only when the step falls between entries: step 95 floors to 50
  // (index 35) and snaps to 100 (index 36), while step 100 stays at 36.
  return ClampLadderIndex(i + (snapUp && !exact ? 1 : 0));
}

int32_t DsoTimeIndexForStep(double step, bool snapUp) {
  // The floor is raised to index 30 before the table is read, so a step below the ladder (floor
  // -1) never indexes it.
  const int32_t i = std::max(LadderFloorIndex(step), kLadderUnitIndex);
  const bool exact = step == ScaleLadder[i];
  return ClampLadderIndex(i + (snapUp && !exact ? 1 : 0));
}

bool SetRangeOnLadder(AxisRange* r, double a, double b, int32_t divisions, bool snapUp, bool dso) {
  if (!std::isfinite(a) || !std::isfinite(b) || divisions < 1) return false;
  if (b < a) std::swap(a, b);
  const double step = (b - a) / divisions;
  r->index = dso ? DsoTimeIndexForStep(step, snapUp) : LadderIndexForStep(step, snapUp);
  r->minimum = a;
  // The maximum comes from the ladder step, not from b: a = 0, b = 950 over 10 divisions give step
  // 95, then index 36 and maximum 1000 with snap up, but index 35 and maximum 500 without it.
  r->maximum = a + divisions * ScaleLadder[r->index];
  return true;
}

bool ScrollRange(AxisRange* r, double dx, int32_t divisions) {
  if (divisions < 1 || !std::isfinite(dx)) return false;
  const double d = (r->maximum - r->minimum) / divisions;
  if (!(d > 0)) return false;
  // The shift is rounded up to whole divisions: with 0..1000 over 10 divisions, dx = 150 moves the
  // range by 200 and dx = -150 moves it by -100.
  const double k = std::ceil(dx / d);
  if (k == 0) return false;
  r->minimum += k * d;
  r->maximum += k * d;
  return true;
}

bool MoveRangeOneStep(AxisRange* r, bool raise) {
  const double s = LadderStep(r->index) * (raise ? 1 : -1);
  if (!WithinPanLimit(r->minimum + s, r->maximum + s)) return false;
  r->minimum += s;
  r->maximum += s;
  return true;
}

bool ZoomRange(AxisRange* r, bool in, ZoomKind kind, int32_t divisions, LadderBounds bounds, int32_t m) {
  const int32_t k = r->index;
  if (in ? k <= bounds.low : k >= bounds.high) return false;
  const int32_t next = ClampLadderIndex(in ? k - 1 : k + 1);
  const double s = ScaleLadder[k], t = ScaleLadder[next];
  const double n = divisions;
  switch (kind) {
    case ZoomKind::AboutZero:
      r->minimum = r->minimum / s * t;
      r->maximum = r->maximum / s * t;
      break;
    case ZoomKind::AtDivision:
      // The value at division m lands on a multiple of the new step: for -500..500 with step 100
      // and m = 3 that value is -200, and zooming in to step 50 gives -350..150.
      r->minimum = t * std::trunc((r->minimum + m * s) / t) - m * t;
      r->maximum = r->minimum + n * t;
      break;
    case ZoomKind::Centred: {
      const double c = t * std::trunc((r->minimum + n * s / 2) / t);
      r->minimum = c - n * t / 2;
      r->maximum = c + n * t / 2;
      break;
    }
  }
  r->index = next;
  return true;
}

int32_t DivisionNearest(int32_t x, int32_t plotLeft, int32_t plotWidth, int32_t divisions) {
  if (plotWidth <= 0) return 0;
  return static_cast<int32_t>(std::trunc(static_cast<double>(divisions) * (x - plotLeft) / plotWidth + 0.5));
}

bool ZoomRangeToColumns(AxisRange* r, int32_t x1, int32_t x2, int32_t plotLeft, int32_t plotWidth,
                        int32_t divisions) {
  if (x1 > x2) std::swap(x1, x2);
  if (x1 == x2 || plotWidth <= 0 || divisions < 1) return false;
  const double n = divisions;
  const double span = n * LadderStep(r->index);
  const double vL = r->minimum + span * (x1 - plotLeft) / plotWidth;
  const double vR = r->minimum + span * (x2 - plotLeft) / plotWidth;
  int32_t index = LadderCeilIndex((vR - vL) / n);
  double lo = 0;
  // The loop starts at the finest step that fits the interval and coarsens until a window floored
  // to that step reaches vR. Columns 100..230 of a 500-pixel plot over 0..1000 give the values
  // 200..460, step 50 and the range 200..700.
  for (;; ++index) {
    const double t = ScaleLadder[index];
    lo = t * std::floor(vL / t);
    if (lo + n * t >= vR || index == kLadderLast) break;
  }
  r->index = index;
  r->minimum = lo;
  r->maximum = lo + n * ScaleLadder[index];
  return true;
}
