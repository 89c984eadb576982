/*
 * Checks the rectangles ComputePlotLayout derives from a client size and the X and Y division
 * counts, and the smallest client size a layout accepts.
 */
#include <gtest/gtest.h>

#include "plot/PlotLayout.h"

TEST(PlotLayout, RectanglesAtSeveralClientSizes) {
  // At 880 x 480, margins of 110 on each side, 80 on top and 60 at the bottom leave 660 x 340: 66
  // and 34 px per division.
  const PlotLayout a = ComputePlotLayout(880, 480, 10, 10);
  EXPECT_EQ(a.plot, (IRect{110, 80, 770, 420}));
  EXPECT_DOUBLE_EQ(a.pixelsPerXDivision, 66);
  EXPECT_DOUBLE_EQ(a.pixelsPerYDivision, 34);
  EXPECT_EQ(a.leftBand, (IRect{0, 80, 109, 420}));
  EXPECT_EQ(a.leftLabel, (IRect{104 - 72, 80, 104, 420}));
  EXPECT_EQ(a.rightBand, (IRect{771, 80, 880, 420}));
  EXPECT_EQ(a.rightLabel, (IRect{776, 80, 776 + 72, 420}));
  EXPECT_EQ(a.titleBand, (IRect{0, 0, 880, 80}));
  EXPECT_EQ(a.bottomBand, (IRect{110, 420, 770, 480}));
  EXPECT_EQ(a.bottomLabel, (IRect{110, 425, 770, 425 + 40}));
  EXPECT_EQ(a.legend, (IRect{110 + 33, 80 - 22, 110 + 132, 80 + 22}));

  const PlotLayout b = ComputePlotLayout(400, 300, 10, 10);
  // The small client gets 50 px margins on three sides and 37 at the bottom, so 213 / 10 = 21.3 px
  // per Y division.
  EXPECT_EQ(b.plot, (IRect{50, 50, 350, 263}));
  EXPECT_DOUBLE_EQ(b.pixelsPerYDivision, 21.3);

  // At 1920 x 1080 the margins match 880 x 480. The last two arguments are the X and Y division
  // counts.
  const PlotLayout c = ComputePlotLayout(1920, 1080, 8, 5);
  EXPECT_EQ(c.plot, (IRect{110, 80, 1810, 1010}));
  EXPECT_DOUBLE_EQ(c.pixelsPerXDivision, 1700.0 / 8);
  EXPECT_DOUBLE_EQ(c.pixelsPerYDivision, 930.0 / 5);
}

TEST(PlotLayout, OnlySizesAboveFiftyByTwentyQualify) {
  // Both sides must exceed the limit; exactly 50 wide or exactly 20 high fails.
  EXPECT_FALSE(LayoutSizeQualifies(50, 300));
  EXPECT_FALSE(LayoutSizeQualifies(300, 20));
  EXPECT_TRUE(LayoutSizeQualifies(51, 21));
}
