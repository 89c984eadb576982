/*
 * Tests the pure geometry used to draw the plot, mostly on the rectangle from the 880 x 480
 * layout. Grid, tick and zero-line positions are checked in pixels. Label and corner-text spacing
 * rules are given as tables of widths and expected strides or shifts. Value-to-row mapping,
 * derived colours, hint arrows and the lines, bars and markers built from per-column min/max
 * points follow, each with hand-traced coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plot/PlotGeometry.h"

namespace {
// The rectangle ComputePlotLayout gives for 880 x 480 with 10 divisions each way: 660 px wide and
// 340 px high.
const IRect kPlot{110, 80, 770, 420};
}

TEST(PlotGeometry, GridTicksAndZeroLines) {
  // 66 px per division over 10 divisions gives 11 lines, from 110 to 770.
  const auto xs = GridXs(kPlot, 66, 10);
  ASSERT_EQ(xs.size(), 11u);
  EXPECT_EQ(xs[0], 110);
  EXPECT_EQ(xs[10], 770);
  // With a fractional 21.3 px pitch, the last line still lands exactly on the bottom edge, 263.
  EXPECT_EQ(GridYs({50, 50, 350, 263}, 21.3, 10).back(), 263);
  // Four minor ticks per division give 10 x 4 = 40.
  EXPECT_EQ(YMinorTicks(kPlot, 34, 10).size(), 40u);  // none below the last major tick
  // The first minor tick sits 34 / 5 = 6.8 px below the top, truncated to 6.
  EXPECT_EQ(YMinorTicks(kPlot, 34, 10)[0], 80 + 6);
  // Unlike the Y ticks, the X minor ticks include both plot edges.
  const auto xm = XMinorTicks(kPlot, 66, 10);
  EXPECT_EQ(xm.front(), 110);
  EXPECT_EQ(xm.back(), 770);
  // Label rows count up from the bottom: 420 - 3 x 34 = 318.
  EXPECT_EQ(YLabelRow(kPlot, 34, 3), 420 - 102);

  int32_t y = 0, x = 0;
  // From -500 at 100 per division, zero is 5 divisions up: 420 - 5 x 34 = 250.
  ASSERT_TRUE(YZeroLine(kPlot, -500, 100, 10, &y));
  EXPECT_EQ(y, 250);
  // A minimum of 100 puts zero below the plot, so there is no line.
  EXPECT_FALSE(YZeroLine(kPlot, 100, 100, 10, &y));
  ASSERT_TRUE(YZeroLine(kPlot, -1000, 100, 10, &y));  // dragged: 0 at the top edge
  EXPECT_EQ(y, 80);
  // From -2 at 1 per division, zero is 2 divisions right: 110 + 2 x 66.
  ASSERT_TRUE(XZeroLine(kPlot, -2, 1, 10, &x));
  EXPECT_EQ(x, 110 + 132);
}

// Labels thin out only when the widest would come within the gap of its
// neighbours, to a divisor of the division count where one fits.
TEST(PlotGeometry, LabelStrideKeepsLabelsApart) {
  struct Case {
    int32_t widest, gap;
    double pp;
    int32_t n, stride;
  };
  // A stride s fits when widest + gap is at most s x pp. For 61 + 6 = 67 on 66, stride 2. For 106
  // on 45 the stride would need to be 3, which does not divide 10, so it is 5. For 506, even 10 x
  // 45 = 450 is too narrow, giving 11. A zero pitch or zero divisions gives 1.
  for (const Case& c : {Case{30, 6, 66, 10, 1}, Case{60, 6, 66, 10, 1}, Case{61, 6, 66, 10, 2},
                        Case{100, 6, 45, 10, 5}, Case{140, 6, 45, 10, 5}, Case{300, 6, 45, 10, 10},
                        Case{100, 6, 45, 7, 7}, Case{500, 6, 45, 10, 11}, Case{40, 6, 0, 10, 1},
                        Case{40, 6, 30, 0, 1}}) {
    EXPECT_EQ(LabelStride(c.widest, c.gap, c.pp, c.n), c.stride)
        << c.widest << " + " << c.gap << " on " << c.pp << " x " << c.n;
  }
}

// The right corner lines move down one line at a time until neither comes
// within the gap of the left line beside it.
TEST(PlotGeometry, RightCornerLinesMoveDownPastTheLeftOnes) {
  struct Case {
    std::array<int32_t, 2> left, right;
    int32_t width, shift;
  };
  for (const Case& c : {Case{{300, 80}, {300, 80}, 800, 0}, Case{{300, 80}, {300, 80}, 619, 0},
                        Case{{300, 80}, {300, 80}, 618, 1}, Case{{300, 80}, {300, 80}, 400, 1},
                        Case{{300, 80}, {300, 80}, 390, 2}, Case{{300, 0}, {300, 80}, 500, 1},
                        Case{{0, 0}, {300, 80}, 100, 0}, Case{{300, 80}, {0, 0}, 100, 0},
                        Case{{300, 300}, {300, 80}, 500, 2}}) {
    // With 300 + 300 the first rows clash at width 618 but not at 619, so they shift one row. A
    // left pair of {300, 300} needs both rows passed. A left width of 0 never clashes, and neither
    // does an empty right side.
    EXPECT_EQ(RightCornerShift(c.left, c.right, c.width, 15), c.shift)
        << c.left[0] << "/" << c.left[1] << " and " << c.right[0] << "/" << c.right[1] << " in " << c.width;
  }
}

TEST(PlotGeometry, ValueMappingSaturatesAndSkipsNonFinite) {
  int32_t y = 0;
  // 0 in -500..500 maps to the middle row, (80 + 420) / 2 = 250.
  ASSERT_TRUE(TraceY(0, -500, 500, kPlot, &y));
  EXPECT_EQ(y, 250);
  ASSERT_TRUE(TraceY(500, -500, 500, kPlot, &y));
  EXPECT_EQ(y, 80);
  // A value far outside a tiny range saturates at -kPixelLimit instead of overflowing the int.
  ASSERT_TRUE(TraceY(1e300, -1e-9, 1e-9, kPlot, &y));
  EXPECT_EQ(y, -kPixelLimit);
  EXPECT_FALSE(TraceY(NAN, -500, 500, kPlot, &y));
  EXPECT_FALSE(TraceY(INFINITY, -500, 500, kPlot, &y));
  EXPECT_FALSE(TraceY(1, 5, 5, kPlot, &y));  // empty axis range
  // NaN truncates to 0, and negatives truncate toward zero.
  EXPECT_EQ(TruncPixel(NAN), 0);
  EXPECT_EQ(TruncPixel(-3.9), -3);
  EXPECT_DOUBLE_EQ(ValueAtRow(250, -500, 500, kPlot), 0);
  // The read-out truncates after subtracting: 420 - 0.5 -> 419.
  ASSERT_TRUE(ReadoutY(-500 + 0.5 * 1000.0 / 340, -500, 500, kPlot, &y));
  EXPECT_EQ(y, 419);
  // For the same half-pixel value, TraceY lands one row lower than ReadoutY: 420 against 419.
  ASSERT_TRUE(TraceY(-500 + 0.5 * 1000.0 / 340, -500, 500, kPlot, &y));
  EXPECT_EQ(y, 420);
}

TEST(PlotGeometry, DerivedColoursPerChannel) {
  // A black colour over mid grey gives 0x26 in each channel.
  EXPECT_EQ(LegendShadowColour(0x000000, 0x7F7F7F), 0x262626u);
  // bg red 0x40 (r/2 = 32): red 32 + 1.1 x 0x10, green 32 + 1.3 x 0xF0 mod 256, blue 32 + 0x80.
  EXPECT_EQ(DragHintColour(0x000040, 0x80F010), MakeColorRef(49, (32 + 312) % 256, 160));
  // Mixing half-way toward black halves each channel: 0x40, 0x60, 0x40 become 0x20, 0x30, 0x20.
  EXPECT_EQ(MixColorRef(0x406040, 0x000000, 0.5), 0x203020u);
}

TEST(PlotGeometry, DragHintArrows) {
  // In a tall 60 x 120 box, the first arrow starts at the centre column 20 px below the top and
  // the second 20 px above the bottom. The horizontal form swaps the axes.
  const auto up = DragHintArrows({0, 0, 60, 120}, true);
  EXPECT_EQ(up[0][0], (IPoint{30, 20}));
  EXPECT_EQ(up[0][3], (IPoint{12, 44}));
  EXPECT_EQ(up[1][0], (IPoint{30, 100}));
  EXPECT_EQ(up[1][6], (IPoint{60, 90}));
  const auto lr = DragHintArrows({0, 0, 120, 60}, false);
  EXPECT_EQ(lr[0][0], (IPoint{20, 30}));
  EXPECT_EQ(lr[1][1], (IPoint{90, 0}));
}

namespace {
// Sets the first cols.size() entries of a width-sized list. The three vectors must be equally long
// and no longer than width.
plotpoints Points(int32_t width, std::vector<int32_t> cols, std::vector<double> mins, std::vector<double> maxs,
                  double spp) {
  plotpoints p(width);
  p.len = static_cast<int32_t>(cols.size());
  for (size_t i = 0; i < cols.size(); ++i) p.columns[i] = cols[i], p.mins[i] = mins[i], p.maxs[i] = maxs[i];
  p.samplesPerPixel = spp;
  return p;
}
}  // namespace

TEST(PlotGeometry, EnvelopeBarsAndLineThroughMinima) {
  const IRect plot{10, 0, 14, 100};
  // A full list: len = width, no unused entry after it.
  const plotpoints p = Points(4, {0, 1, 2, 3}, {0, 10, 20, 30}, {0, 50, 20, 40}, 3.0);
  // At 3 samples per pixel, columns 1 and 3 have min and max apart and become bars from max to
  // min: 50 to 10 maps to rows 50 to 90 at x 10 + 1. One line joins the minima, the last at 100 -
  // 30 = 70.
  const TraceGeometry g = BuildTraceGeometry(p, plot, 0, 100);
  ASSERT_EQ(g.bars.size(), 2u);
  EXPECT_EQ(g.bars[0][0], (IPoint{11, 50}));
  EXPECT_EQ(g.bars[0][1], (IPoint{11, 90}));
  ASSERT_EQ(g.lines.size(), 1u);
  EXPECT_EQ(g.lines[0].size(), 4u);
  EXPECT_EQ(g.lines[0][3], (IPoint{13, 70}));
  EXPECT_TRUE(g.squares.empty());
}

TEST(PlotGeometry, SparseSamplesMarkedButTheLastAndBrokenByGaps) {
  const IRect plot{0, 0, 100, 100};
  plotpoints p = Points(100, {0, 10, 20, 30, 40}, {0, 10, NAN, 30, 40}, {0, 10, NAN, 30, 40}, 0.1);
  p.columns[5] = -1;
  // At 0.1 samples per pixel, the NaN at column 20 splits the line into two runs of two points.
  // Squares appear only at (0, 100) and (30, 70).
  const TraceGeometry g = BuildTraceGeometry(p, plot, 0, 100);
  ASSERT_EQ(g.lines.size(), 2u);
  EXPECT_EQ(g.lines[0].size(), 2u);
  EXPECT_EQ(g.lines[1].size(), 2u);
  ASSERT_EQ(g.squares.size(), 2u);
  EXPECT_EQ(g.squares[0], (IPoint{0, 100}));
  EXPECT_EQ(g.squares[1], (IPoint{30, 70}));
  // len larger than the arrays is never read beyond them.
  p.len = 1000;
  EXPECT_NO_FATAL_FAILURE(BuildTraceGeometry(p, plot, 0, 100));
}

TEST(PlotGeometry, BoundsOfWhatATraceDraws) {
  TraceGeometry g;
  EXPECT_EQ(GeometryBounds(g, 2), IRect{});
  g.bars.push_back({IPoint{10, 5}, IPoint{10, 40}});
  g.lines.push_back({IPoint{3, 20}, IPoint{30, 22}});
  g.squares.push_back({IPoint{50, 60}});
  // The points span x 3..50 and y 5..60. The result grows by 2 on the left and top and by 3 on the
  // right and bottom.
  EXPECT_EQ(GeometryBounds(g, 2), (IRect{1, 3, 53, 63}));
  EXPECT_EQ(ClipRect({1, 3, 53, 63}, {0, 10, 20, 100}), (IRect{1, 10, 20, 63}));
  // Rectangles that do not overlap clip to the empty rectangle.
  EXPECT_EQ(ClipRect({1, 3, 5, 6}, {10, 10, 20, 20}), IRect{});
}
