#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/PlotRanges.h"
#include "plot/ScaleLadder.h"

namespace {

struct SetCase {
  double a, b;
  bool snap, dso;
  AxisRange want;
};

}  // namespace

TEST(PlotRanges, SetRangeOnLadderTable) {
  const SetCase cases[] = {
      {0, 1e6, false, false, {0, 1e6, 45}},     // exact step
      {0, 1.5e6, false, false, {0, 1e6, 45}},   // shorter than asked
      {0, 1.5e6, true, false, {0, 2e6, 46}},    // snap up when not exact
      {0, 1e6, true, false, {0, 1e6, 45}},      // an exact step is not snapped
      {5, 5, false, false, {5, 5 + 10e-10, 0}}, // empty range: the finest step, not 5e12
      {1e6, 0, false, false, {0, 1e6, 45}},     // inverted ends are put in order
      {0, 1e13, false, false, {0, 5e12, 65}},
      // Oscilloscope time base in ns: 1024 samples at 48 kHz.
      {0, 21333333, false, true, {0, 2e7, 49}},
      {0, 21333333, true, true, {0, 5e7, 50}},
      {0, 1e6, true, true, {0, 1e6, 45}},
      // 200 s is shown whole (20 s per division), not cut to 100 s.
      {0, 2e11, false, true, {0, 2e11, 61}},
      {0, 2e11, true, true, {0, 2e11, 61}},
      {0, 1.5e11, false, true, {0, 1e11, 60}},
      {0, 1.5e11, true, true, {0, 2e11, 61}},
      {0, 6e12, false, true, {0, 5e12, 65}},    // the chain goes on to the ladder's end
      {0, 3e12, true, true, {0, 5e12, 65}},
      {7, 7, false, true, {7, 17, 30}},         // never finer than 1 ns per division
      {0, 15, true, true, {0, 20, 31}},
  };
  for (const SetCase& c : cases) {
    AxisRange r{1, 2, 3};
    ASSERT_TRUE(SetRangeOnLadder(&r, c.a, c.b, 10, c.snap, c.dso));
    EXPECT_EQ(r.index, c.want.index) << c.a << ".." << c.b << " snap " << c.snap << " dso " << c.dso;
    EXPECT_DOUBLE_EQ(r.minimum, c.want.minimum) << c.a << ".." << c.b;
    EXPECT_DOUBLE_EQ(r.maximum, c.want.maximum) << c.a << ".." << c.b;
  }
  AxisRange r{1, 2, 3};
  EXPECT_FALSE(SetRangeOnLadder(&r, 0, std::numeric_limits<double>::infinity(), 10, false, false));
  EXPECT_FALSE(SetRangeOnLadder(&r, std::nan(""), 1, 10, false, true));
  EXPECT_EQ(r, (AxisRange{1, 2, 3}));
}

TEST(PlotRanges, ScrollRoundsUpToWholeDivisions) {
  AxisRange r{0, 10, 30};
  EXPECT_TRUE(ScrollRange(&r, 2.5, 10));
  EXPECT_EQ(r, (AxisRange{3, 13, 30}));
  EXPECT_TRUE(ScrollRange(&r, -2.5, 10));
  EXPECT_EQ(r, (AxisRange{1, 11, 30}));
  EXPECT_FALSE(ScrollRange(&r, 0, 10));
  // No pan limit.
  AxisRange far{4.9e12, 5e12, 57};
  EXPECT_TRUE(ScrollRange(&far, 1e12, 10));
  EXPECT_GT(far.maximum, kPanLimit);
}

TEST(PlotRanges, MovesStopAtThePanLimit) {
  AxisRange r{4.9e12 - 5e12, 4.9e12, 65};  // step 5e11
  EXPECT_FALSE(MoveRangeOneStep(&r, true));
  EXPECT_EQ(r.maximum, 4.9e12);
  EXPECT_TRUE(MoveRangeOneStep(&r, false));
  EXPECT_EQ(r.maximum, 4.4e12);
  AxisRange y{-4.9e12, -4.9e12 + 2e12, 64};  // step 2e11
  EXPECT_FALSE(MoveRangeOneStep(&y, false));
  EXPECT_TRUE(MoveRangeOneStep(&y, true));
  EXPECT_EQ(y.minimum, -4.7e12);
}

namespace {
struct ZoomCase {
  AxisRange from;
  bool in;
  ZoomKind kind;
  int32_t division;
  LadderBounds bounds;
  bool changes;
  AxisRange want;
};
}  // namespace

TEST(PlotRanges, ZoomTable) {
  const ZoomCase cases[] = {
      {{-5, 5, 30}, true, ZoomKind::Centred, 0, {}, true, {-2.5, 2.5, 29}},
      {{-5, 5, 30}, false, ZoomKind::Centred, 0, {}, true, {-10, 10, 31}},
      {{0, 10, 30}, true, ZoomKind::AboutZero, 0, {}, true, {0, 5, 29}},
      {{-10, 10, 31}, false, ZoomKind::AboutZero, 0, {}, true, {-25, 25, 32}},
      // At the left edge (m = 0) the minimum stays, truncated to the new step.
      {{1.3, 11.3, 30}, true, ZoomKind::AtDivision, 0, {}, true, {1.0, 6.0, 29}},
      // At division 4 of 0..10 the value 4 stays at division 4.
      {{0, 10, 30}, true, ZoomKind::AtDivision, 4, {}, true, {2, 7, 29}},
      // At a bound nothing changes.
      {{0, 1e-9, 0}, true, ZoomKind::AboutZero, 0, {}, false, {0, 1e-9, 0}},
      {{0, 5e12, 65}, false, ZoomKind::Centred, 0, {}, false, {0, 5e12, 65}},
      {{-500, 500, 15}, true, ZoomKind::Centred, 0, {15, 57}, false, {-500, 500, 15}},
      {{0, 1e10, 57}, false, ZoomKind::Centred, 0, {15, 57}, false, {0, 1e10, 57}},
      // An index outside the bounds from a rounded range is kept, not jumped.
      {{3, 3 + 1e-9, 0}, true, ZoomKind::Centred, 0, {15, 57}, false, {3, 3 + 1e-9, 0}},
      {{0, 1e12, 63}, false, ZoomKind::Centred, 0, {15, 57}, false, {0, 1e12, 63}},
      {{0, 1e12, 63}, true, ZoomKind::AboutZero, 0, {15, 57}, true, {0, 5e11, 62}},
  };
  for (const ZoomCase& c : cases) {
    AxisRange r = c.from;
    EXPECT_EQ(ZoomRange(&r, c.in, c.kind, 10, c.bounds, c.division), c.changes) << c.from.index;
    EXPECT_EQ(r.index, c.want.index) << c.from.minimum << " " << c.from.index;
    EXPECT_NEAR(r.minimum, c.want.minimum, 1e-9) << c.from.minimum << " " << c.from.index;
    EXPECT_NEAR(r.maximum, c.want.maximum, 1e-9) << c.from.minimum << " " << c.from.index;
  }
}

TEST(PlotRanges, DivisionNearestTheClick) {
  EXPECT_EQ(DivisionNearest(110, 110, 660, 10), 0);
  EXPECT_EQ(DivisionNearest(110 + 99, 110, 660, 10), 2);   // 1.5 rounds up
  EXPECT_EQ(DivisionNearest(770, 110, 660, 10), 10);
  EXPECT_EQ(DivisionNearest(0, 110, 660, 10), -1);         // the default last click
  EXPECT_EQ(DivisionNearest(5, 110, 0, 10), 0);
}

TEST(PlotRanges, ZoomToColumns) {
  // 25% to 75% of a 0..10 plot 400 px wide: step 0.5, 2.5..7.5.
  AxisRange r{0, 10, 30};
  ASSERT_TRUE(ZoomRangeToColumns(&r, 200, 100, 0, 400, 10));
  EXPECT_EQ(r.index, 29);
  EXPECT_DOUBLE_EQ(r.minimum, 2.5);
  EXPECT_DOUBLE_EQ(r.maximum, 7.5);
  // The start of the selection is never cut off: 2.6..7.4 starts at 2.5.
  AxisRange s{0, 10, 30};
  ASSERT_TRUE(ZoomRangeToColumns(&s, 104, 296, 0, 400, 10));
  EXPECT_EQ(s, (AxisRange{2.5, 7.5, 29}));
  // 2.9..7.6 does not fit 2.5..7.5: one step coarser.
  AxisRange t{0, 10, 30};
  ASSERT_TRUE(ZoomRangeToColumns(&t, 116, 304, 0, 400, 10));
  EXPECT_EQ(t, (AxisRange{2, 12, 30}));
  // An empty selection keeps the view.
  AxisRange e{0, 10, 30};
  EXPECT_FALSE(ZoomRangeToColumns(&e, 150, 150, 0, 400, 10));
  EXPECT_EQ(e, (AxisRange{0, 10, 30}));
}
