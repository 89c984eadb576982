#include <gtest/gtest.h>

#include <QAccessible>
#include <QPalette>
#include <functional>
#include <vector>

#include "PlotFixture.h"
#include "framework/ColorRef.h"
#include "plot/AxisFormat.h"
#include "plot/PlotGeometry.h"

using namespace plotfx;

namespace {

// Asymmetric colours, so that a swapped byte order shows.
constexpr COLORREF kBack = 0x180C04;   // R 04, G 0C, B 18
constexpr COLORREF kGrid = 0x102030;   // R 30, G 20, B 10
constexpr COLORREF kTraceA = 0x0000F0; // R F0
constexpr COLORREF kTraceB = 0x00C000; // G C0

class AdvPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plot.resize(880, 480);
    plot.SetWaveMng(&mng);
  }
  // Traces over x = 0..10000 samples (15 samples per pixel), on black
  // without grid.
  void TraceSetup() {
    plot.SetBackColor(0x000000);
    plot.SetGrid(1.0f, false, kGrid, 0);
    plot.ShowLegend(false);
    plot.XAxis().minimum = 0, plot.XAxis().maximum = 10000, plot.XAxis().ladderIndex = 39;
  }
  WaveMng mng{nullptr};
  TestPlot plot;
};

}  // namespace

TEST_F(AdvPlotTest, LaysOutOnQualifyingSizesOnly) {
  QImage img = Render(plot);
  EXPECT_EQ(img.size(), QSize(880, 480));
  EXPECT_EQ(plot.PlotRect(), (IRect{110, 80, 770, 420}));
  EXPECT_DOUBLE_EQ(plot.LeftAxis().pixelsPerDivision, 34);
  EXPECT_EQ(plot.RightAxis().labelRect, (IRect{776, 80, 848, 420}));
  plot.resize(50, 300);
  Render(plot);
  EXPECT_EQ(plot.PlotRect(), (IRect{110, 80, 770, 420}));
  plot.resize(300, 20);
  Render(plot);
  EXPECT_EQ(plot.PlotRect(), (IRect{110, 80, 770, 420}));
  plot.resize(400, 300);
  img = Render(plot);
  EXPECT_EQ(img.size(), QSize(400, 300));
  EXPECT_EQ(plot.PlotRect(), (IRect{50, 50, 350, 263}));
  plot.resize(51, 21);
  Render(plot);
  EXPECT_EQ(plot.PlotRect().right, 51 - 6);
}

TEST_F(AdvPlotTest, BackgroundGridAxesAndZeroLine) {
  plot.SetBackColor(kBack);
  plot.SetGrid(0.5f, true, kGrid, 0);
  plot.LeftAxis().axisColour = 0x2080E0;
  plot.RightAxis().axisColour = 0x60A0C8;
  plot.XAxis().axisColour = 0x9030D0;
  const QImage img = Render(plot);
  ASSERT_FALSE(img.isNull());
  const COLORREF g = MixColorRef(kGrid, kBack, 0.5);
  EXPECT_EQ(g, MakeColorRef(0x1A, 0x16, 0x14));
  // Vertical grid lines at 110 + 66 i, horizontal ones at 80 + 34 j.
  for (int i = 1; i < 10; ++i) EXPECT_TRUE(NearColour(img, 110 + 66 * i, 200, g, 0)) << i;
  EXPECT_TRUE(NearColour(img, 300, 80 + 34 * 7, g, 0));
  EXPECT_TRUE(NearColour(img, 330, 200, kBack, 0));  // inside a cell
  EXPECT_TRUE(NearColour(img, 109, 97, 0x2080E0));   // left axis line
  EXPECT_TRUE(NearColour(img, 771, 97, 0x60A0C8));   // right axis line
  EXPECT_TRUE(NearColour(img, 400, 420, 0x9030D0));  // X axis line
  EXPECT_TRUE(NearColour(img, 105, 80 + 34 * 3, 0x2080E0, 0));  // a left major tick
  // The dotted white zero line of -500..500 at y 250.
  EXPECT_GT(CountColour(img, {111, 250, 769, 251}, 0xFFFFFF), 150);
  EXPECT_EQ(CountColour(img, {111, 240, 769, 249}, 0xFFFFFF), 0);
  // Labels and captions hold text; the band below the labels does not.
  plot.SetLeftCaption("电压", false);
  const QImage withCaption = Render(plot);
  const int h = 15;
  for (int i = 0; i <= 10; ++i) {
    const int y = YLabelRow(plot.PlotRect(), 34, i);
    EXPECT_GT(CountOther(withCaption, {40, y - h / 2, 104, y + h / 2}, kBack), 0) << i;
  }
  EXPECT_GT(CountOther(withCaption, {0, 100, 40, 400}, kBack), 10);  // the rotated caption
  EXPECT_GT(CountOther(withCaption, {0, 0, 880, 80}, kBack), 20);    // the title
  EXPECT_GT(CountOther(withCaption, {110, 460, 770, 480}, kBack), 10);  // "Time"
}

TEST_F(AdvPlotTest, ZeroLineFollowsTheAxisRange) {
  plot.SetGrid(1.0f, false, kGrid, 0);
  plot.RightAxis().visible = false;
  plot.LeftAxis().minimum = 100, plot.LeftAxis().maximum = 1100;
  QImage img = Render(plot);
  EXPECT_EQ(CountColour(img, {111, 80, 769, 420}, 0xFFFFFF), 0);
  plot.LeftAxis().minimum = -300, plot.LeftAxis().maximum = 700;
  img = Render(plot);
  EXPECT_GT(CountColour(img, {111, 420 - 102, 769, 420 - 101}, 0xFFFFFF), 150);
}

TEST_F(AdvPlotTest, TracesInTheirColoursXorWhereTheyCross) {
  TraceSetup();
  ASSERT_TRUE(AddTrack(mng, "CH1", kTraceA, -1, Constant(10000, 100)));
  ASSERT_TRUE(AddTrack(mng, "CH2", kTraceB, -1, Ramp(10000, -500, 0.1)));
  const QImage img = Render(plot);
  // CH1 at 100 on -500..500: y = 420 - trunc(340 x 600 / 1000) = 216.
  EXPECT_TRUE(NearColour(img, 200, 216, kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 110, 216, kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 700, 216, kTraceA, 0));
  EXPECT_EQ(CountColour(img, {0, 200, 110, 230}, kTraceA), 0);  // clipped to the plot
  // CH2 at column 90: about -500 + 90 x 15.15 x 0.1 = -363.6 -> y 374.
  EXPECT_TRUE(NearColour(img, 200, 420 - 340 * 136 / 1000, kTraceB, 2));
  // Crossing at v = 100: sample 6000, column 396.
  EXPECT_GT(CountColour(img, {500, 210, 512, 222}, kTraceA ^ kTraceB), 0);
  // Nothing of either trace outside the plot area.
  for (COLORREF c : {kTraceA, kTraceB, kTraceA ^ kTraceB}) {
    EXPECT_EQ(CountColour(img, {0, 0, 880, 80}, c), 0);
    EXPECT_EQ(CountColour(img, {771, 80, 880, 420}, c), 0);
  }
}

TEST_F(AdvPlotTest, TraceBeyondItsRangeStaysInsideThePlotWithThreeTraces) {
  TraceSetup();
  const COLORREF c3 = 0xA00000;  // B A0
  ASSERT_TRUE(AddTrack(mng, "A", kTraceA, -1, Ramp(10000, -5000, 1)));  // far beyond the axis
  ASSERT_TRUE(AddTrack(mng, "B", kTraceB, -1, Constant(10000, 0)));
  ASSERT_TRUE(AddTrack(mng, "C", c3, -1, Constant(10000, 300)));
  const QImage img = Render(plot);
  // Bands and title keep their own pixels only (no stale or XORed trace strokes).
  const COLORREF all[] = {kTraceA, kTraceB, c3, kTraceA ^ kTraceB, kTraceA ^ c3};
  for (COLORREF c : all) {
    EXPECT_EQ(CountColour(img, {0, 0, 880, 79}, c), 0);
    EXPECT_EQ(CountColour(img, {0, 421, 880, 480}, c), 0);
  }
  EXPECT_TRUE(NearColour(img, 300, 420 - 340 * 800 / 1000, c3, 0));
  EXPECT_TRUE(NearColour(img, 300, 250, kTraceB ^ 0xFFFFFF, 0) || NearColour(img, 301, 250, kTraceB ^ 0xFFFFFF, 0) ||
              NearColour(img, 300, 250, kTraceB, 0) || NearColour(img, 301, 250, kTraceB, 0));
}

TEST_F(AdvPlotTest, RightAxisTrackUsesTheRightRange) {
  TraceSetup();
  plot.RightAxis().minimum = 0, plot.RightAxis().maximum = 1000;
  ASSERT_TRUE(AddTrack(mng, "CH2", kTraceB, 1, Constant(10000, 500)));
  const QImage img = Render(plot);
  EXPECT_TRUE(NearColour(img, 300, 250, kTraceB ^ 0xFFFFFF, 0) || NearColour(img, 301, 250, kTraceB ^ 0xFFFFFF, 0));
  EXPECT_EQ(CountColour(img, {110, 70, 770, 90}, kTraceB), 0);  // not at the left axis's 500
}

TEST_F(AdvPlotTest, SparseSamplesAreJoinedAndMarked) {
  TraceSetup();
  plot.XAxis().minimum = 0, plot.XAxis().maximum = 100;  // 0.15 samples per pixel
  ASSERT_TRUE(AddTrack(mng, "CH1", kTraceA, -1, Constant(1000, 100)));
  const QImage img = Render(plot);
  // Sample 1 at column 6: a 3 x 3 mark around (116, 216); between marks only the line.
  EXPECT_TRUE(NearColour(img, 116, 215, kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 116, 217, kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 119, 216, kTraceA, 0));
  EXPECT_FALSE(NearColour(img, 119, 215, kTraceA, 0));
}

TEST_F(AdvPlotTest, LegendShowsCurrentAndNextTrack) {
  TraceSetup();
  plot.ShowLegend(true);
  plot.SetLegendColor(0x204080, true);
  ASSERT_TRUE(AddTrack(mng, "CH1", kTraceA, -1, Constant(10, 0)));
  ASSERT_TRUE(AddTrack(mng, "CH2", kTraceB, -1, Constant(10, 0)));
  EXPECT_EQ(mng.GetCurrentTrackName(), "");
  QImage img = Render(plot);
  EXPECT_EQ(mng.GetCurrentTrackName(), "CH1");  // the first paint sets it
  const IRect lg = plot.LegendRect();
  ASSERT_EQ(lg, (IRect{143, 58, 242, 102}));
  EXPECT_TRUE(NearColour(img, 145, 60, 0x204080, 0));
  EXPECT_TRUE(NearColour(img, 243, 103, LegendShadowColour(0, 0x204080), 0));
  const int s = lg.Height() / 3;
  EXPECT_TRUE(NearColour(img, 156, lg.top + s, kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 156, lg.top + 2 * s, kTraceB, 0));
  // Label boxes on the trace colours near the right end.
  EXPECT_GT(CountColour(img, {190, lg.top + s - 6, 235, lg.top + s + 6}, kTraceA), 20);

  ASSERT_TRUE(AddTrack(mng, "CH2", kTraceB, -1, Constant(10, 0), false));  // replaced by a hidden track
  img = Render(plot);
  EXPECT_TRUE(NearColour(img, 156, lg.top + s, kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 156, lg.top + 2 * s, 0x204080, 0));  // one line only

  ASSERT_TRUE(AddTrack(mng, "CH1", kTraceA, -1, Constant(10, 0), false));
  mng.SetCurrentTrackName("");
  img = Render(plot);
  EXPECT_FALSE(NearColour(img, 145, 60, 0x204080, 0));  // no box
  EXPECT_TRUE(NearColour(img, 243, 103, LegendShadowColour(0, 0x204080), 0));  // the shadow stays
}

TEST_F(AdvPlotTest, CornerTextsOnlyWhereSet) {
  plot.SetCornerTextColor(0x20E0A0);
  plot.SetReadoutTopLeft("CH1: 1.00 V", false);
  QImage img = Render(plot);
  EXPECT_EQ(CountColour(img, {0, 0, 880, 80}, 0x20E0A0) > 0, true);
  EXPECT_GT(CountOther(img, {2, 2, 120, 20}, 0x000000), 20);
  EXPECT_EQ(CountOther(img, {700, 2, 878, 20}, 0x000000), 0);
  plot.SetReadoutTopRight2("右二", false);
  img = Render(plot);
  EXPECT_GT(CountOther(img, {800, 17, 878, 40}, 0x000000), 10);
}

// Accessibility tools read the title and the read-outs the plot shows.
TEST_F(AdvPlotTest, AccessibilityReadsTheTitleAndTheReadouts) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&plot);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->role(), QAccessible::Chart);
  plot.SetTitle("数字示波器", false);
  plot.SetReadoutTopRight2("右二", false);
  EXPECT_EQ(iface->text(QAccessible::Name), "数字示波器");
  EXPECT_EQ(iface->text(QAccessible::Description), "") << "a second line alone is not drawn";
  plot.SetReadoutTopLeft("CH1: 1.00 V", false);
  plot.SetReadoutTopCenter("1 ms/div", false);
  plot.SetReadoutTopLeft2("CH2: 500 mV", false);
  EXPECT_EQ(iface->text(QAccessible::Description), "CH1: 1.00 V\n1 ms/div\nCH2: 500 mV\n右二");
  plot.Title().visible = false;
  EXPECT_EQ(iface->text(QAccessible::Name), "");
}

TEST_F(AdvPlotTest, SelectionLinesTrianglesAndXorBand) {
  plot.SetBackColor(kBack);
  plot.SetGrid(1.0f, false, kGrid, 0);
  plot.SetSelectColours(0x30A0F0, 0x127A0A);
  plot.SetSelection(true, 300, 300);
  QImage img = Render(plot);
  EXPECT_TRUE(NearColour(img, 300, 82, 0x30A0F0, 0));   // inside the top triangle
  EXPECT_TRUE(NearColour(img, 297, 418, 0x30A0F0, 0));  // inside the bottom one
  EXPECT_TRUE(NearColour(img, 330, 300, kBack, 0));     // no band
  plot.SetSelection(true, 400, 200);
  img = Render(plot);
  EXPECT_TRUE(NearColour(img, 300, 300, kBack ^ 0x127A0A, 0));
  EXPECT_TRUE(NearColour(img, 190, 300, kBack, 0));
  EXPECT_TRUE(NearColour(img, 410, 300, kBack, 0));
  EXPECT_TRUE(NearColour(img, 201, 81, 0x30A0F0 ^ 0x127A0A, 0));  // left triangle, under the band
}

TEST_F(AdvPlotTest, DragHintsOverTheHoveredAxis) {
  plot.SetBackColor(0x000040);
  plot.LeftAxis().hintColour = 0x80F010;
  plot.SetHover(true, false, false);
  const QImage img = Render(plot);
  const COLORREF c = DragHintColour(0x000040, 0x80F010);
  const IRect r = plot.LeftAxis().labelRect;
  const auto arrows = DragHintArrows(r, true);
  // The middle of the up arrow's stem.
  const int x = r.left + r.Width() / 2, y = (arrows[0][2].y + arrows[0][3].y) / 2;
  EXPECT_TRUE(NearColour(img, x, y, c, 0));
  EXPECT_EQ(CountColour(img, plot.RightAxis().labelRect, c), 0);
}

TEST_F(AdvPlotTest, ReadoutMarksTheSnappedPointAndWaitsForAMove) {
  TraceSetup();
  plot.SetCrossColour(0x6D64FF);
  ASSERT_TRUE(AddTrack(mng, "CH1", kTraceA, -1, Constant(10000, 100)));
  plot.SetTracking(true);
  plot.SetPointer(300, 300);
  QImage img = Render(plot);
  // Snapped onto (300, 216): the X mark's arms.
  EXPECT_TRUE(NearColour(img, 302, 218, 0x6D64FF, 0) || NearColour(img, 302, 218, 0x6D64FF ^ kTraceA, 0));
  EXPECT_TRUE(NearColour(img, 298, 218, 0x6D64FF, 0));
  const int by = 480 - 60 / 6;
  EXPECT_GT(CountOther(img, {8, by - 30, 200, by}, 0x000000), 20);  // "X:..." and "Y:..."
  // A repaint without a pointer move leaves the read-out out.
  img = Render(plot);
  EXPECT_FALSE(NearColour(img, 298, 218, 0x6D64FF, 0));
  plot.SetPointer(320, 300);
  img = Render(plot);
  EXPECT_TRUE(NearColour(img, 318, 218, 0x6D64FF, 0));
}

TEST_F(AdvPlotTest, ExponentLabelsAtCoarseSteps) {
  plot.LeftAxis().ladderIndex = 44;
  plot.LeftAxis().minimum = -250000, plot.LeftAxis().maximum = 250000;
  plot.LeftAxis().labelPrecision = 5;
  const QImage img = Render(plot);
  EXPECT_EQ(plot.LeftAxis().labelPrecision, 5);  // exponent labels leave it alone
  // The exponent sits half a line above the mantissa's row.
  const int y = YLabelRow(plot.PlotRect(), 34, 10);
  EXPECT_GT(CountOther(img, {60, y - 15, 104, y}, 0x000000), 0);
  plot.LeftAxis().ladderIndex = 29;
  plot.LeftAxis().minimum = -2.5;
  Render(plot);
  EXPECT_EQ(plot.LeftAxis().labelPrecision, 2);
}

// A frame drawn into the memory of one the caller let go of shows nothing
// of what that memory held: it equals a frame drawn into new memory.
TEST_F(AdvPlotTest, AFrameDrawnOverAnOldOneEqualsAFreshOne) {
  plot.SetBackColor(kBack);
  plot.SetGrid(1.0f, true, kGrid, 2);
  plot.SetSelectColours(0x30A0F0, 0x127A0A);
  plot.SetSelection(true, 400, 200);
  plot.XAxis().minimum = 0, plot.XAxis().maximum = 10000, plot.XAxis().ladderIndex = 39;
  ASSERT_TRUE(AddTrack(mng, "CH1", kTraceA, -1, Ramp(10000, -500, 0.1)));
  ASSERT_TRUE(AddTrack(mng, "CH2", kTraceB, 1, Constant(10000, 100)));
  QImage fresh;
  ASSERT_TRUE(plot.RenderFrame(&fresh));
  QImage old(fresh.size(), QImage::Format_RGB32);
  old.fill(QColor(255, 0, 255));
  const uchar* oldMemory = old.constBits();
  ASSERT_TRUE(plot.RenderFrame(&old));  // the magenta frame is let go of here
  QImage again;
  ASSERT_TRUE(plot.RenderFrame(&again));
  EXPECT_EQ(again.constBits(), oldMemory) << "drawn into the old frame's memory";
  EXPECT_TRUE(again == fresh);
  EXPECT_TRUE(old == fresh);
}

TEST_F(AdvPlotTest, FrameIsFullyPaintedAtEverySize) {
  plot.SetBackColor(kBack);
  for (QSize s : {QSize(40, 30), QSize(880, 480), QSize(50, 300)}) {
    plot.resize(s);
    const QImage img = Render(plot);
    ASSERT_EQ(img.size(), s);
    // Inside the rounded corners every pixel is painted: the background shows
    // mid-edge and the window colour in the corner.
    EXPECT_TRUE(NearColour(img, s.width() / 2, 0, kBack, 0) || s.width() > 100);
    EXPECT_EQ(Pixel(img, 0, 0), plot.palette().color(QPalette::Window).rgb() & 0xFFFFFFu);
    EXPECT_TRUE(NearColour(img, 5, s.height() / 2, kBack, 0));
  }
}

// A frame starts from the background and grid kept from the frame before;
// after each change a plot that has drawn before must draw what a plot that
// never drew draws.
TEST_F(AdvPlotTest, AFrameAfterEachChangeEqualsOneFromAPlotThatNeverDrew) {
  auto setup = [](TestPlot& p, WaveMng& m) {
    p.resize(880, 480);
    p.SetWaveMng(&m);
    p.SetBackColor(kBack);
    p.SetGrid(1.0f, true, kGrid, 2);
    p.XAxis().minimum = 0, p.XAxis().maximum = 10000, p.XAxis().ladderIndex = 39;
    return AddTrack(m, "CH1", kTraceA, -1, Ramp(10000, -500, 0.1));
  };
  struct Change {
    const char* what;
    std::function<void(TestPlot&)> apply;
  };
  const std::vector<Change> changes = {
      {"x range", [](TestPlot& p) { p.SetXRange(2000, 6000, false, false); }},
      {"y range", [](TestPlot& p) { p.LeftAxis().minimum = -100, p.LeftAxis().maximum = 300; }},
      {"size", [](TestPlot& p) { p.resize(700, 400); }},
      {"background", [](TestPlot& p) { p.SetBackColor(0x303000); }},
      {"grid colour", [](TestPlot& p) { p.SetGrid(1.0f, true, 0x00A0FF, 2); }},
      {"grid alpha", [](TestPlot& p) { p.SetGrid(0.4f, true, kGrid, 2); }},
      {"grid line style", [](TestPlot& p) { p.SetGrid(1.0f, true, kGrid, 0); }},
      {"grid hidden", [](TestPlot& p) { p.SetGrid(1.0f, false, kGrid, 2); }},
      {"window colour",
       [](TestPlot& p) {
         QPalette pal = p.palette();
         pal.setColor(QPalette::Window, QColor(0x20, 0xC0, 0x60));
         p.setPalette(pal);
       }},
      {"labels", [](TestPlot& p) { p.SetTitle("Spectrum", false), p.SetBottomCaption("Hz", false); }},
  };
  for (const Change& c : changes) {
    WaveMng drewMng{nullptr}, freshMng{nullptr};
    TestPlot drew, fresh;
    ASSERT_TRUE(setup(drew, drewMng));
    ASSERT_TRUE(setup(fresh, freshMng));
    ASSERT_FALSE(Render(drew).isNull());
    c.apply(drew);
    c.apply(fresh);
    const QImage a = Render(drew), b = Render(fresh);
    ASSERT_FALSE(a.isNull()) << c.what;
    EXPECT_TRUE(a == b) << c.what;
  }
}
