// The spectrum and correlation plot: its X range arithmetic as a table, then
// the control on an offscreen 880 x 480 window, plot (110, 80)..(770, 420),
// with real mouse and wheel events and the pixels it draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "PlotFixture.h"
#include "plot/AdvMathPlot.h"
#include "plot/AxisFormat.h"
#include "plot/MathRanges.h"
#include "wavedata/WaveMng.h"

// Found by the test messages through the argument's namespace.
static std::ostream& operator<<(std::ostream& os, const MathXRange& r) {
  return os << r.minimum << ".." << r.maximum << " factor " << r.zoomFactor << " base " << r.baseMinimum << ".."
            << r.baseMaximum;
}

namespace {

MathXRange Base(double a, double b) {
  MathXRange r;
  EXPECT_TRUE(SetMathRange(&r, a, b, 10));
  return r;
}

MathXRange Zoomed(const MathXRange& base, double factor, double lo, double hi) {
  MathXRange r = base;
  r.zoomFactor = factor, r.minimum = lo, r.maximum = hi;
  return r;
}

}  // namespace

TEST(MathRanges, BaseRangeEndsGoAwayFromZero) {
  struct Case {
    double a, b, lo, hi;
  };
  for (const Case& c : {Case{0, 24000, 0, 24000}, Case{3, 24001, 10, 24010}, Case{-3, 7, -10, 10},
                        Case{-25, -5, -30, -10}, Case{24000, 0, 0, 24000}}) {
    const MathXRange r = Base(c.a, c.b);
    EXPECT_EQ(r, (MathXRange{c.lo, c.hi, 1, c.lo, c.hi})) << c.a << ".." << c.b;
  }
  MathXRange r = Base(0, 24000);
  EXPECT_FALSE(SetMathRange(&r, 0, std::nan(""), 10));
  EXPECT_EQ(r, Base(0, 24000));
}

TEST(MathRanges, ZoomsMovesAndSelections) {
  const MathXRange b = Base(0, 24000);
  const int32_t n = 10;
  using Op = std::function<bool(MathXRange*)>;
  const Op in = [](MathXRange* r) { return ZoomMathRange(r, true, ZoomKind::AboutZero, 10); };
  const Op out = [](MathXRange* r) { return ZoomMathRange(r, false, ZoomKind::AboutZero, 10); };
  auto times = [](Op op, int k) {
    return Op([op, k](MathXRange* r) {
      bool ok = true;
      for (int i = 0; i < k; ++i) ok = op(r);
      return ok;
    });
  };
  // Columns of an 660 px plot starting at 110.
  auto select = [n](int32_t x1, int32_t x2) {
    return Op([=](MathXRange* r) { return ZoomMathRangeToColumns(r, x1, x2, 110, 660, n); });
  };
  struct Case {
    const char* what;
    MathXRange from;
    Op op;
    bool changed;
    MathXRange to;
  };
  const Case cases[] = {
      {"zoom in about zero", b, in, true, Zoomed(b, 0.5, 0, 12000)},
      {"five zooms in reach 1/32", b, times(in, 5), true, Zoomed(b, 1.0 / 32, 0, 750)},
      {"a sixth is refused", b, times(in, 6), false, Zoomed(b, 1.0 / 32, 0, 750)},
      {"five zooms out reach 32", b, times(out, 5), true, Zoomed(b, 32, 0, 768000)},
      {"a sixth out is refused", b, times(out, 6), false, Zoomed(b, 32, 0, 768000)},
      {"zoom in about the centre", b, [](MathXRange* r) { return ZoomMathRange(r, true, ZoomKind::Centred, 10); },
       true, Zoomed(b, 0.5, 6000, 18000)},
      {"zoom in keeping division 1 (2400)", b,
       [](MathXRange* r) { return ZoomMathRange(r, true, ZoomKind::AtDivision, 10, 1); }, true,
       Zoomed(b, 0.5, 1200, 13200)},
      {"an empty base range is never zoomed", Base(0, 0),
       [](MathXRange* r) { return ZoomMathRange(r, true, ZoomKind::Centred, 10); }, false, Base(0, 0)},
      {"move by one division at factor 1", b, [](MathXRange* r) { return MoveMathRange(r, true, 10); }, true,
       Zoomed(b, 1, 2400, 26400)},
      // One division of what is shown, the zoom factor not applied again.
      {"move by one division at factor 0.5", Zoomed(b, 0.5, 0, 12000),
       [](MathXRange* r) { return MoveMathRange(r, false, 10); }, true, Zoomed(b, 0.5, -1200, 10800)},
      {"a move past the pan limit is refused", Zoomed(b, 1, 4.9e12, 5e12),
       [](MathXRange* r) { return MoveMathRange(r, true, 10); }, false, Zoomed(b, 1, 4.9e12, 5e12)},
      {"a quarter of the plot at factor 1", b, select(110, 275), true, Zoomed(b, 0.25, 0, 6000)},
      // The selection 3000..9000 of a view 0..12000 is what the zoom shows.
      {"the middle half at factor 0.5", Zoomed(b, 0.5, 0, 12000), select(275, 605), true,
       Zoomed(b, 0.25, 3000, 9000)},
      {"30 % of the plot: the next power of two up, centred", b, select(110, 308), true,
       Zoomed(b, 0.5, -2400, 9600)},
      {"a centre that would cut the right end takes one power more", b, select(120, 770), true,
       Zoomed(b, 2, -9600, 38400)},
      {"an empty selection does nothing", b, select(300, 300), false, b},
  };
  for (const Case& c : cases) {
    MathXRange r = c.from;
    EXPECT_EQ(c.op(&r), c.changed) << c.what;
    EXPECT_EQ(r, c.to) << c.what;
  }
}

namespace {

class TestMathPlot : public AdvMathPlot {
 public:
  using AdvMathPlot::AdvMathPlot;
  // The X labels of the last layout: offset + i x step, as drawn.
  std::vector<std::string> XLabels() {
    const AxisLabelScale s = XLabelScale(XAxis());
    std::vector<std::string> out;
    for (int i = 0; i <= XAxis().divisions; ++i)
      out.push_back(FormatFixed(s.offset + i * s.step, XAxis().labelFieldWidth, XAxis().labelPrecision));
    return out;
  }
};

class MathPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    plot.SetWaveMng(&tracks);
    plot.resize(880, 480);
    plot.SetXRange(0, 24000, false, false);
  }
  void TearDown() override { plot.SetWaveMng(nullptr); }
  void Show() {
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
  }
  void Press(int x, int y) { QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(x, y)); }
  void Release(int x, int y) { QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(x, y)); }
  // The topmost row of the plot that shows the colour within 2 columns of x, or -1.
  static int TopOfColour(const QImage& img, int x, COLORREF c) {
    for (int y = 80; y < 420; ++y)
      for (int dx = -2; dx <= 2; ++dx)
        if (plotfx::Pixel(img, x + dx, y) == (RgbFromColorRef(c) & 0xFFFFFFu)) return y;
    return -1;
  }

  WaveMng tracks{nullptr};
  TestMathPlot plot;
};

}  // namespace

TEST_F(MathPlot, LabelsAndPeakColumnFollowTheZoom) {
  const std::vector<std::string> want = {"0",     "2400",  "4800",  "7200",  "9600", "12000",
                                         "14400", "16800", "19200", "21600", "24000"};
  EXPECT_EQ(plot.XLabels(), want);
  // A dB spectrum with 1 Hz per sample, -110 dB but one peak of -10 dB at 3000 Hz.
  std::vector<double> spectrum(24001, -110);
  spectrum[3000] = -10;
  ASSERT_TRUE(plotfx::AddTrack(tracks, "CH1", 0x00FF00, -1, spectrum));
  YAxisInfo& y = plot.LeftAxis();
  ASSERT_TRUE(AdvPlot::NiceRange(&y.minimum, &y.maximum, &y.ladderIndex, y.divisions, -120, 0));
  ASSERT_EQ(y.minimum, -160);
  ASSERT_EQ(y.maximum, 40);
  // -10 dB lies 150 of 200 dB up the plot, -110 dB 50 of 200 (off the grid rows).
  const int peakRow = 420 - 255, floorRow = 420 - 85;
  QImage img = plotfx::Render(plot);
  EXPECT_NEAR(TopOfColour(img, 110 + 660 * 3000 / 24000, 0x00FF00), peakRow, 1);
  EXPECT_NEAR(TopOfColour(img, 110 + 660 * 6000 / 24000, 0x00FF00), floorRow, 1);
  plot.ZoomInX(true);  // 0 .. 12000
  img = plotfx::Render(plot);
  EXPECT_NEAR(TopOfColour(img, 110 + 660 * 3000 / 12000, 0x00FF00), peakRow, 1);
  EXPECT_NEAR(TopOfColour(img, 110 + 660 * 3000 / 24000, 0x00FF00), floorRow, 1);
  EXPECT_EQ(plot.XLabels()[1], "1200");
  // A new base range undoes the zoom.
  plot.SetXRange(0, 24000, true, false);
  EXPECT_EQ(plot.GetMathXRange(), Base(0, 24000));
}

TEST_F(MathPlot, ReadoutInDbAndLinearScales) {
  // 1000 samples, x = 0..1000 (Hz); the level is what the axis reads out.
  struct Case {
    const char* what;
    double level, axisMin, axisMax;
    AxisText y;
  };
  const Case cases[] = {
      {"dB", -60, -120, 0, {"Y:-60", ""}},
      {"linear amplitude", 5e-4, 0, 1e-3, {"Y:5.00×10", "-4"}},
      {"linear, plain steps", 0.25, 0, 1, {"Y:0.25", ""}},
  };
  plot.SetXRange(0, 1000, false, false);
  plot.SetTrackMode(true);
  Show();
  // The pointer half way across the plot.
  Press(440, 200);
  Release(440, 200);
  for (const Case& c : cases) {
    tracks.RemoveAllTracks();
    ASSERT_TRUE(plotfx::AddTrack(tracks, "CH1", 0x00FF00, -1, plotfx::Constant(1000, c.level)));
    YAxisInfo& y = plot.LeftAxis();
    ASSERT_TRUE(AdvPlot::NiceRange(&y.minimum, &y.maximum, &y.ladderIndex, y.divisions, c.axisMin, c.axisMax));
    for (int paint = 0; paint < 2; ++paint) {
      plotfx::Render(plot);
      EXPECT_EQ(plot.LastReadoutX(), (AxisText{"X:500", ""})) << c.what;
      EXPECT_EQ(plot.LastReadoutY(), c.y) << c.what;
    }
  }
}

TEST_F(MathPlot, MouseZoomsOnTheSelectionAndAtTheClick) {
  Show();
  // The wheel over the plot zooms at the division nearest the last click (division 5).
  Press(440, 200);
  Release(440, 200);
  plotfx::SendWheel(plot, 440, 200, 120);
  EXPECT_EQ(plot.GetMathXRange(), Zoomed(Base(0, 24000), 0.5, 6000, 18000));
  // Moving keeps the zoom and goes by one division of what is shown.
  QTest::keyClick(&plot, Qt::Key_Left);
  EXPECT_EQ(plot.GetMathXRange(), Zoomed(Base(0, 24000), 0.5, 7200, 19200));
  // A selection from a quarter to three quarters of the plot, then "区域放大".
  plot.SetSelectMode(true);
  Press(275, 200);
  plotfx::SendMove(plot, 605, 200, Qt::LeftButton);
  Release(605, 200);
  plot.ZoomToSelection(true);
  EXPECT_EQ(plot.GetMathXRange(), Zoomed(Base(0, 24000), 0.25, 10200, 16200));
  EXPECT_EQ(plot.SelectionStartX(), 110);
  EXPECT_EQ(plot.SelectionEndX(), 770);
  // A click without a drag selects nothing: the zoom does nothing.
  Press(300, 200);
  Release(300, 200);
  plot.ZoomToSelection(true);
  EXPECT_EQ(plot.GetMathXRange(), Zoomed(Base(0, 24000), 0.25, 10200, 16200));
}

// The X labels never run into each other: at the analysis view's opening
// size the labels of 0 .. 1000000 thin out to every k-th tick, each centred
// on its tick and clear of the next; at 880 pixels every label of
// 0 .. 24000 is drawn.
TEST_F(MathPlot, XLabelsThinOutRatherThanRunTogether) {
  plot.LeftAxis().visible = false;
  plot.RightAxis().visible = false;
  plot.SetBackColor(0x000000);
  struct Case {
    int width, height;
    double to;
    bool everyTick;
  };
  for (const Case& c : {Case{880, 480, 24000, true}, Case{630, 390, 1000000, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " wide, 0 .. " + std::to_string(c.to));
    plot.resize(c.width, c.height);
    plot.SetXRange(0, c.to, false, false);
    const QImage img = plotfx::Render(plot);
    const IRect area = plot.Layout().plot;
    const double pp = plot.Layout().pixelsPerXDivision;
    const int h = plot.XAxis().labelFontHeight;
    const QRgb axis = RgbFromColorRef(plot.XAxis().axisColour) & 0xFFFFFFu;
    // Runs of label columns below the ticks, joined across the gaps between digits.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < img.width(); ++x) {
      bool ink = false;
      for (int y = area.bottom + 7; y < area.bottom + h && !ink; ++y) {
        const QRgb p = plotfx::Pixel(img, x, y);
        ink = p != 0 && p != axis;
      }
      if (!ink) continue;
      if (!runs.empty() && x - runs.back().second <= 4)
        runs.back().second = x;
      else
        runs.push_back({x, x});
    }
    ASSERT_GE(runs.size(), 2u);
    std::vector<int> ticks;
    for (const auto& [from, to] : runs) {
      const double centre = (from + to) / 2.0;
      const int tick = static_cast<int>(std::lround((centre - area.left) / pp));
      EXPECT_NEAR(centre, area.left + tick * pp, 3) << "label " << from << ".." << to << " off its tick";
      ticks.push_back(tick);
    }
    EXPECT_EQ(ticks.front(), 0);
    const int stride = ticks[1] - ticks[0];
    for (size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i] - ticks[i - 1], stride) << "label " << i;
      EXPECT_GT(runs[i].first - runs[i - 1].second, 4) << "labels " << i - 1 << " and " << i << " touch";
    }
    if (c.everyTick) {
      EXPECT_EQ(ticks.size(), 11u);
    }
  }
}
