#pragma once
// Every change of an axis range on the scale ladder: range lookup, scroll,
// one-step moves within the pan limit, the zooms and the zoom to a selected
// interval. Pure arithmetic on (minimum, maximum, ladder index); the plot
// control calls these under its lock.

#include <cstdint>

// One axis's range and its place on the ladder.
struct AxisRange {
  double minimum = 0, maximum = 0;
  int32_t index = 0;
  bool operator==(const AxisRange&) const = default;
};

// The ladder indices a zoom may reach.
struct LadderBounds {
  int32_t low = 0, high = 65;
};

// The index of the plain control's X range lookup: the ladder step that is
// not above the wanted step (b - a) / n; one coarser with snap up when the
// wanted step is not exactly on the ladder. A step below the ladder (an
// empty range included) gives 0, one at or above the largest gives 65.
int32_t LadderIndexForStep(double step, bool snapUp);

// The oscilloscope's time-base lookup: the same rule on nanoseconds per
// division, but never finer than 1 ns (index 30), up to index 65.
int32_t DsoTimeIndexForStep(double step, bool snapUp);

// The range a .. a + n x ladder[index], with an inverted a, b put in order.
// False (range untouched) for a non-finite end or n < 1.
bool SetRangeOnLadder(AxisRange* r, double a, double b, int32_t divisions, bool snapUp, bool dso);

// Shifts by dx rounded up to whole divisions of the current range; no pan
// limit. False when nothing moved.
bool ScrollRange(AxisRange* r, double dx, int32_t divisions);

// Moves both ends by +step (up = true raises the range) within the pan
// limit; false (untouched) when refused.
bool MoveRangeOneStep(AxisRange* r, bool raise);

enum class ZoomKind { AboutZero, AtDivision, Centred };

// One ladder step finer (in) or coarser. A zoom that would leave `bounds`
// changes nothing and answers false; so does an index already outside the
// bounds in the direction of the zoom. `division` is the division whose
// value is kept by AtDivision.
bool ZoomRange(AxisRange* r, bool in, ZoomKind kind, int32_t divisions, LadderBounds bounds,
               int32_t division = 0);

// The division nearest a pointer column: trunc(n x (x - left) / width + 0.5).
int32_t DivisionNearest(int32_t x, int32_t plotLeft, int32_t plotWidth, int32_t divisions);

// Zooms the X range onto the pixel columns x1..x2 of a plot area: the
// smallest ladder step that shows the whole interval, the minimum on a
// multiple of it not right of the interval's start. An empty interval (or
// an empty plot) changes nothing and answers false.
bool ZoomRangeToColumns(AxisRange* r, int32_t x1, int32_t x2, int32_t plotLeft, int32_t plotWidth,
                        int32_t divisions);
