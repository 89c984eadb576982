/*
 * Holds the step table and rounds a data range onto it. FirstFittingIndex gives a starting step,
 * and ComputeNiceRange coarsens from there until a range centred on a step multiple covers both
 * ends.
 */
#include "plot/ScaleLadder.h"

#include <algorithm>
#include <cmath>
#include <utility>

const double ScaleLadder[kLadderSize] = {
    1e-10, 2e-10, 5e-10, 1e-9, 2e-9, 5e-9, 1e-8, 2e-8, 5e-8, 1e-7, 2e-7, 5e-7, 1e-6, 2e-6,
    5e-6,  1e-5,  2e-5,  5e-5, 1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2, 0.1,
    0.2,   0.5,   1.0,   2.0,  5.0,  10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1e3, 2e3, 5e3,
    1e4,   2e4,   5e4,   1e5,  2e5,  5e5,  1e6,  2e6,  5e6,  1e7,  2e7,  5e7,  1e8, 2e8,
    5e8,   1e9,   2e9,   5e9,  1e10, 2e10, 5e10, 1e11, 2e11, 5e11};

int32_t ClampLadderIndex(int64_t index) {
  // Clamping in 64 bits keeps a far-out index from wrapping before it is limited.
  return static_cast<int32_t>(std::clamp<int64_t>(index, 0, kLadderLast));
}

double LadderStep(int64_t index) { return ScaleLadder[ClampLadderIndex(index)]; }

namespace {

// The first index whose step is at least the wanted step s (the step stays
// when it equals a ladder entry exactly and a is a whole multiple of it).
int32_t FirstFittingIndex(double s, double a, double b) {
  if (std::max(a, b) > ScaleLadder[kLadderLast]) return kLadderLast;
  for (int32_t i = 0; i < kLadderLast; ++i) {
    if (ScaleLadder[i] <= s && s < ScaleLadder[i + 1]) {
      // An exact step is kept only when a is also a whole multiple of it: for 0..100 over 10
      // divisions, s = 10 and a = 0 keep index 33, while a = 3, b = 103 takes index 34 (step 20).
      const bool exact = s == ScaleLadder[i] && std::trunc(a / ScaleLadder[i]) == a / ScaleLadder[i];
      return exact ? i : i + 1;
    }
  }
  return s < ScaleLadder[0] ? 0 : kLadderLast;
}

}  // namespace

bool ComputeNiceRange(double* outMin, double* outMax, int32_t* outIndex, int32_t divisions, double a,
                      double b) {
  if (!std::isfinite(a) || !std::isfinite(b) || divisions < 2) return false;
  if (a > b) std::swap(a, b);
  const double d = b - a;
  if (!std::isfinite(d)) return false;
  // This counts whole steps on each side of the centre: 11 divisions give 5, so the range spans 10
  // steps.
  const double half = static_cast<double>(divisions / 2);
  int32_t index = FirstFittingIndex(d / divisions, a, b);
  double lo = 0, hi = 0;
  for (;; ++index) {
    const double step = ScaleLadder[index];
    const double c = step * std::trunc((a + d / 2) / step);
    lo = c - half * step;
    hi = c + half * step;
    // The loop stops at the last index so the table is never read past its end.
    if ((lo <= a && b <= hi) || index == kLadderLast) break;
  }
  *outMin = lo;
  *outMax = hi;
  *outIndex = index;
  return true;
}
