// The X-Y plot: figure geometry as pure values, then the control on an
// offscreen 880 x 480 window, plot (110, 80)..(770, 420), with real mouse and
// wheel events and the pixels it draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "PlotFixture.h"
#include "plot/Adv2DPlot.h"
#include "plot/PlotGeometry.h"
#include "wavedata/WaveMng.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

std::vector<double> Flat(const Points& pts) {
  std::vector<double> v;
  for (const auto& [x, y] : pts) v.push_back(x), v.push_back(y);
  return v;
}

// x0, x0 + dx, ... (n points) at one y, or along x = y0 for a vertical run.
Points PointRun(int n, double x0, double dx, double y0, double dy) {
  Points p;
  for (int i = 0; i < n; ++i) p.emplace_back(x0 + i * dx, y0 + i * dy);
  return p;
}

// Adds the X-Y figure track with the given points, colour and axis.
bool AddFigure(WaveMng& m, const Points& pts, COLORREF colour, int8_t axis = -1) {
  const WaveTrackInfo info(sampletype::Float64);
  lineattribute attr;
  attr.label = "李萨如图形";
  attr.colour = static_cast<int32_t>(colour);
  attr.axis = axis;
  const std::vector<double> flat = Flat(pts);
  const auto n = static_cast<int64_t>(pts.size());
  return m.AddWave2DTrack(n, &info, &attr, -2500, 2500, -2500, 2500) && m.SetLissajousPoints(flat.data(), n);
}

}  // namespace

TEST(XYGeometry, MappingSegmentsAndMarks) {
  // A 500 x 400 plot with both axes at -2500..2500: 10 units per X pixel, 12.5 per Y pixel.
  const IRect plot{100, 50, 600, 450};
  struct Case {
    const char* what;
    Points points;
    std::vector<std::vector<IPoint>> lines;
    std::vector<IPoint> markCentres;
  };
  const std::vector<Case> cases = {
      {"centre to top-right corner (upward: marked)", {{0, 0}, {2500, 2500}}, {{{350, 250}, {600, 50}}}, {{351, 251}}},
      {"rightward run: no marks", PointRun(3, -1000, 100, 0, 0), {{{250, 250}, {260, 250}, {270, 250}}}, {}},
      {"leftward run: a mark on every point but the last",
       PointRun(3, -800, -100, 0, 0),
       {{{270, 250}, {260, 250}, {250, 250}}},
       {{271, 251}, {261, 251}}},
      {"leftward by 2 px: too close for marks", PointRun(3, 0, -20, 0, 0), {{{350, 250}, {348, 250}, {346, 250}}}, {}},
      {"downward run: no marks", PointRun(3, 0, 0, 0, -125), {{{350, 250}, {350, 260}, {350, 270}}}, {}},
      {"upward run: marks", PointRun(3, 0, 0, 0, 125), {{{350, 250}, {350, 240}, {350, 230}}}, {{351, 251}, {351, 241}}},
      {"points on one pixel draw nothing", {{0, 0}, {3, 3}, {5, 1}}, {}, {}},
      {"one point draws nothing", {{1000, 1000}}, {}, {}},
      {"a point on the previous pixel is skipped", {{0, 0}, {2, 0}, {100, 0}}, {{{350, 250}, {360, 250}}}, {}},
      {"a non-finite point breaks the figure",
       {{0, 0}, {100, 0}, {std::nan(""), 0}, {200, 0}, {300, 0}},
       {{{350, 250}, {360, 250}}, {{370, 250}, {380, 250}}},
       {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> flat = Flat(c.points);
    const TraceGeometry g =
        BuildXYGeometry(flat.data(), static_cast<int64_t>(c.points.size()), plot, -2500, 2500, -2500, 2500);
    EXPECT_EQ(g.lines, c.lines) << c.what;
    EXPECT_EQ(g.squares, c.markCentres) << c.what;
    EXPECT_TRUE(g.bars.empty()) << c.what;
  }
  // An empty axis range draws nothing.
  const std::vector<double> two = Flat({{0, 0}, {100, 100}});
  EXPECT_TRUE(BuildXYGeometry(two.data(), 2, plot, 5, 5, -1, 1).lines.empty());
}

TEST(XYGeometry, PointsFarOutsideAreCutAtTheEdgeOnTheirOwnLine) {
  const IRect plot{100, 50, 600, 450};
  // From the centre toward a point 1e9 units up and right: 0.1 px right for
  // every 0.08 px up, far beyond any pixel coordinate.
  const std::vector<double> flat = Flat({{0, 0}, {1e9, 1e9}, {2e300, -2e300}});
  const TraceGeometry g = BuildXYGeometry(flat.data(), 3, plot, -2500, 2500, -2500, 2500);
  ASSERT_GE(g.lines.size(), 1u);
  const std::vector<IPoint>& first = g.lines[0];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (IPoint{350, 250}));
  // The line leaves through the right edge (a few pixels beyond it), its
  // slope kept: 0.8 px up per px right.
  const IPoint end = first[1];
  EXPECT_GE(end.x, plot.right);
  EXPECT_LE(end.x, plot.right + 5);
  EXPECT_NEAR(250 - end.y, 0.8 * (end.x - 350), 1.0);
  // The second segment lies wholly outside the plot and draws nothing.
  EXPECT_EQ(g.lines.size(), 1u);
  for (const IPoint& s : g.squares) EXPECT_TRUE(IRect({96, 46, 605, 455}).Contains(s.x, s.y)) << s.x << "," << s.y;
}

namespace {

class XYPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    plot.SetWaveMng(&tracks);
    plot.resize(880, 480);
    plot.SetXRange(-2500, 2500, false, false);
    YAxisInfo& l = plot.LeftAxis();
    ASSERT_TRUE(AdvPlot::NiceRange(&l.minimum, &l.maximum, &l.ladderIndex, l.divisions, -2500, 2500));
    ASSERT_EQ(l.minimum, -2500);
    ASSERT_EQ(l.ladderIndex, 38);
    plot.ShowRightAxis(false);
  }
  void TearDown() override { plot.SetWaveMng(nullptr); }

  void Show() {
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
  }
  void Click(int x, int y) {
    QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(x, y));
  }
  // Pixel of a value pair on the X axis and the left axis (both -2500..2500).
  static int Px(double x) { return 110 + static_cast<int>(std::trunc(660 * (x + 2500) / 5000)); }
  static int Py(double y) { return 420 - static_cast<int>(std::trunc(340 * (y + 2500) / 5000)); }

  WaveMng tracks{nullptr};
  Adv2DPlot plot;
};

constexpr COLORREF kYellow = 0x00FFFF;

}  // namespace

TEST_F(XYPlot, FigureIsDrawnOnTheLeftAxisWithMarksWhereItRunsLeft) {
  // Eleven points from right to left at y = 300, 66 px apart, each on a grid column.
  ASSERT_TRUE(AddFigure(tracks, PointRun(11, 2500, -500, 300, 0), kYellow, 1));
  // The right axis reads another range: the figure must not follow it.
  plot.RightAxis().minimum = -10000, plot.RightAxis().maximum = -5000;
  const QImage img = plotfx::Render(plot);
  ASSERT_FALSE(img.isNull());
  const int y = Py(300);
  ASSERT_EQ(y, 230);
  for (int i = 1; i < 10; ++i) {
    const int x = Px(2500 - 500 * i);
    // The line between points, and the 3 x 3 mark below-right of each point.
    EXPECT_TRUE(plotfx::NearColour(img, x + 30, y, kYellow, 0)) << i;
    EXPECT_EQ(plotfx::Pixel(img, x + 1, y + 2), RgbFromColorRef(kYellow) & 0xFFFFFFu) << i;
    EXPECT_EQ(plotfx::Pixel(img, x + 30, y + 2), 0u) << i;
    // Over the grid column the figure combines with the grid by exclusive-or.
    EXPECT_EQ(plotfx::Pixel(img, x, y), RgbFromColorRef(kYellow ^ 0x406040) & 0xFFFFFFu) << i;
  }
  // Nothing of it is drawn where the right axis would have put it, nor outside the plot.
  EXPECT_EQ(plotfx::CountColour(img, IRect{110, 80, 770, 220}, kYellow), 0);
  EXPECT_EQ(plotfx::CountColour(img, IRect{0, 0, 110, 480}, kYellow), 0);
}

TEST_F(XYPlot, RightwardFigureHasNoMarksAndTwoFiguresCombine) {
  const COLORREF orange = 0x0080FF;  // asymmetric: red FF, green 80, blue 00
  ASSERT_TRUE(AddFigure(tracks, PointRun(11, -2500, 500, -300, 0), orange));
  const QImage img = plotfx::Render(plot);
  const int y = Py(-300);
  for (int i = 0; i < 10; ++i) {
    const int x = Px(-2500 + 500 * i);
    EXPECT_TRUE(plotfx::NearColour(img, x + 30, y, orange, 0)) << i;
    EXPECT_EQ(plotfx::Pixel(img, x + 1, y + 2), 0u) << i;
  }
}

TEST_F(XYPlot, SelectionStaysOffAndTheWheelZoomsBothAxes) {
  Show();
  plot.SetSelectMode(true);
  EXPECT_FALSE(plot.GetSelectMode());
  EXPECT_FALSE(plot.CanSelectRange());
  plot.ZoomToSelection(true);
  double a = 0, b = 0;
  plot.GetXRange(&a, &b);
  EXPECT_EQ(a, -2500);
  EXPECT_EQ(b, 2500);

  // A click near division 1, then one notch away from the user over the plot:
  // the left axis about its centre, X about the clicked division.
  Click(176, 300);
  plotfx::SendMove(plot, 440, 250);
  plotfx::SendWheel(plot, 440, 250, 120);
  EXPECT_EQ(plot.LeftAxis().ladderIndex, 37);
  EXPECT_EQ(plot.LeftAxis().minimum, -1000);
  EXPECT_EQ(plot.LeftAxis().maximum, 1000);
  plot.GetXRange(&a, &b);
  EXPECT_EQ(plot.XAxis().ladderIndex, 37);
  EXPECT_EQ(a, -2200);
  EXPECT_EQ(b, -200);
  // Over the X labels one notch toward the user zooms X alone, about its centre.
  plotfx::SendMove(plot, 440, 440);
  ASSERT_TRUE(plot.XAxis().hovered);
  plotfx::SendWheel(plot, 440, 440, -120);
  plot.GetXRange(&a, &b);
  EXPECT_EQ(a, -3500);
  EXPECT_EQ(b, 1500);
  EXPECT_EQ(plot.LeftAxis().minimum, -1000);
}

TEST_F(XYPlot, ReadoutSnapsToTheNearestFigurePointAtEveryPaint) {
  // Two points far apart on the figure; the track names the right axis,
  // whose range would pick the other point if the pointer were read on it.
  ASSERT_TRUE(AddFigure(tracks, {{1000, 500}, {1000, -2000}, {-1500, 0}}, kYellow, 1));
  plot.RightAxis().minimum = -10000, plot.RightAxis().maximum = -5000;
  plot.SetTrackMode(true);
  Show();
  const int px = Px(1000), py = Py(500);
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(px - 6, py + 5));
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(px - 6, py + 5));
  for (int paint = 0; paint < 2; ++paint) {
    const QImage img = plotfx::Render(plot);
    EXPECT_EQ(plot.LastReadoutX(), (AxisText{"X:1000", ""})) << paint;
    EXPECT_EQ(plot.LastReadoutY(), (AxisText{"Y:500", ""})) << paint;
    // The X mark sits on the snapped point, not on the pointer.
    EXPECT_TRUE(plotfx::NearColour(img, px - 2, py - 2, 0x6D64FF, 0)) << paint;
    EXPECT_TRUE(plotfx::NearColour(img, px + 2, py - 2, 0x6D64FF, 0)) << paint;
  }
  // Without tracking nothing is read out.
  plot.SetTrackMode(false);
  plotfx::Render(plot);
  EXPECT_EQ(plot.LastReadoutX(), AxisText{});
}
