/*
 * Tests the oscilloscope scale tables and the plot that uses them. DsoYScale and DsoXScale turn a
 * ladder index into a caption, a precision, a divisor and a unit. DsoYReadout and DsoXReadout
 * format a value divided by that divisor. AdvDsoPlot is checked for time-base snapping, zoom
 * limits, the captions and read-outs it sets while painting, and the zero line it draws. The plot
 * tests render with RenderFrame into a QImage and then inspect that image and the plot's state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "plot/AdvDsoPlot.h"
#include "plot/AxisFormat.h"
#include "plot/DsoScale.h"
#include "plot/ScaleLadder.h"
#include "wavedata/WaveMng.h"

namespace {

// The number in front of the unit of a caption such as "0.50 mV/格".
double CaptionValue(const std::string& caption) { return std::strtod(caption.c_str(), nullptr); }

// The size check comes first, so the subtraction cannot wrap when the tail is longer than the
// string.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(DsoScale, CaptionsOfTheExamples) {
  struct Case {
    int32_t index;
    bool units;
    const char* caption;
    int32_t precision;
    double divisor;
  };
  // A divisor of 1000 shows that Y values are held in mV: index 39 (a 1000 mV step) reads as "1
  // V/格".
  const Case cases[] = {
      {36, true, "100 mV/格", 0, 1},   {39, true, "1 V/格", 0, 1000},    {29, true, "0.50 mV/格", 2, 1},
      {30, true, "1 mV/格", 0, 1},     {57, true, "1000000 V/格", 0, 1000},
      {23, false, "0.0050/格", 4, 1},  {24, false, "0.01/格", 2, 1},     {30, false, "1/格", 0, 1},
      // Fine steps keep their leading digit instead of "0.00".
      {22, true, "0.002 mV/格", 3, 1}, {15, true, "0.00001 mV/格", 5, 1}, {15, false, "0.00001/格", 5, 1},
      {17, false, "0.00005/格", 5, 1}, {0, true, "0.0000000001 mV/格", 10, 1},
      // Beyond the table's last row the V row goes on.
      {60, true, "10000000 V/格", 0, 1000},
  };
  for (const Case& c : cases) {
    const DsoScale s = DsoYScale(c.index, c.units);
    EXPECT_EQ(s.caption, c.caption) << c.index << " units " << c.units;
    EXPECT_EQ(s.precision, c.precision) << c.index;
    EXPECT_EQ(s.divisor, c.divisor) << c.index;
  }
  struct XCase {
    int32_t index;
    const char* caption;
    const char* unit;
  };
  const XCase xs[] = {{30, "1 ns/格", "ns"}, {38, "500 ns/格", "ns"}, {39, "1 us/格", "us"},
                      {45, "100 us/格", "us"}, {49, "2 ms/格", "ms"}, {50, "5 ms/格", "ms"},
                      {57, "1 s/格", "s"},     {60, "10 s/格", "s"},  {61, "20 s/格", "s"},
                      {65, "500 s/格", "s"},   {29, "0.5 ns/格", "ns"}};
  for (const XCase& c : xs) {
    EXPECT_EQ(DsoXScale(c.index).caption, c.caption) << c.index;
    EXPECT_EQ(DsoXScale(c.index).unit, c.unit) << c.index;
  }
}

// Walks every ladder index in both unit modes, so any row of the table that formats wrongly is
// caught.
TEST(DsoScale, EveryLadderIndexHasARightCaptionAndReadout) {
  for (int32_t k = 0; k < kLadderSize; ++k) {
    const double step = ScaleLadder[k];
    for (bool units : {true, false}) {
      const DsoScale s = DsoYScale(k, units);
      // The caption states the step per division in its unit, never as zero.
      const std::string unit = !units ? "/格" : k >= 39 ? " V/格" : " mV/格";
      EXPECT_TRUE(EndsWith(s.caption, unit)) << k << " " << s.caption;
      // The caption's number times the divisor must give back the ladder step, to a relative error
      // of 1e-9.
      EXPECT_NEAR(CaptionValue(s.caption), step / s.divisor, step / s.divisor * 1e-9) << k << " " << s.caption;
      // Labels one step apart differ in their last digit.
      EXPECT_NE(FormatFixed(0, 0, s.precision), FormatFixed(step / s.divisor, 0, s.precision)) << k;
      // The read-out is in the caption's unit: the value of one step reads as the caption's number.
      const std::string y = DsoYReadout(step, k, units, 0);
      // With units off, the unit is empty but the space before it stays, as in "Y: 0.05 ".
      const std::string want = "Y: " + FormatFixed(step / s.divisor, 0, s.precision) + " " + (units ? s.unit : "");
      EXPECT_EQ(y, want) << k;
    }
    const DsoScale x = DsoXScale(k);
    EXPECT_NEAR(CaptionValue(x.caption), step / x.divisor, step / x.divisor * 1e-9) << k << " " << x.caption;
    // The X read-out always has two decimals, whatever the caption's precision: 250 ns reads
    // "250.00 ns".
    EXPECT_EQ(DsoXReadout(3 * step, k), "X: " + FormatFixed(3 * step / x.divisor, 0, 2) + " " + x.unit) << k;
  }
}

TEST(DsoScale, ReadoutsMatchTheAxis) {
  EXPECT_EQ(DsoYReadout(250, 36, true, 0), "Y: 250 mV");
  EXPECT_EQ(DsoYReadout(0.05, 25, true, 0), "Y: 0.05 mV");
  EXPECT_EQ(DsoYReadout(0.05, 25, false, 0), "Y: 0.05 ");
  EXPECT_EQ(DsoYReadout(3000, 39, true, 0), "Y: 3 V");
  // The last argument is a field width: "-250" is padded to six characters, "  -250".
  EXPECT_EQ(DsoYReadout(-250, 36, true, 6), "Y:   -250 mV");
  // X values are in ns: 1500000 ns at index 48 reads as 1.50 ms.
  EXPECT_EQ(DsoXReadout(1500000, 48), "X: 1.50 ms");
  EXPECT_EQ(DsoXReadout(250, 36), "X: 250.00 ns");
  EXPECT_EQ(DsoXReadout(2.5e9, 57), "X: 2.50 s");
}

TEST(AdvDsoPlot, TimeBaseAndYZoomBounds) {
  AdvDsoPlot plot;
  plot.resize(880, 480);
  // 21333333 ns over 10 divisions is about 2.13 ms per division. The step below it, 2 ms (index
  // 49), is taken, so the end becomes 2e7.
  plot.SetXRange(0, 21333333, false, false);
  double a = 0, b = 0;
  plot.GetXRange(&a, &b);
  EXPECT_EQ(plot.XAxis().ladderIndex, 49);
  EXPECT_EQ(b, 2e7);
  // With the third argument true, the next step up is taken instead: 5 ms (index 50), so the end
  // becomes 5e7.
  plot.SetXRange(0, 21333333, true, false);
  plot.GetXRange(&a, &b);
  EXPECT_EQ(plot.XAxis().ladderIndex, 50);
  EXPECT_EQ(b, 5e7);
  // An X zoom-in stops at 1 ns per division.
  plot.SetXRange(0, 10, false, false);
  plot.ZoomInX(false);
  plot.ZoomInXCentred(false);
  // 0..10 ns is already 1 ns per division (index 30), so both zoom-ins leave the index there.
  EXPECT_EQ(plot.XAxis().ladderIndex, 30);
  // Y zooms stay within 15..57.
  YAxisInfo& y = plot.LeftAxis();
  // Index 15 is 0.00001 mV per division; ±5e-5 spans its 10 divisions. A further zoom-in must
  // change neither the index nor the range.
  y.ladderIndex = 15, y.minimum = -5e-5, y.maximum = 5e-5;
  plot.ZoomInY(true, false);
  plot.ZoomInYCentred(true, false);
  EXPECT_EQ(y.ladderIndex, 15);
  EXPECT_EQ(y.minimum, -5e-5);
  // Index 57 is 1e9 mV per division, the upper limit. Zooming out is refused there, while zooming
  // in still moves to 56.
  y.ladderIndex = 57, y.minimum = -5e9, y.maximum = 5e9;
  plot.ZoomOutY(true, false);
  plot.ZoomOutYCentred(true, false);
  EXPECT_EQ(y.ladderIndex, 57);
  plot.ZoomInY(true, false);
  EXPECT_EQ(y.ladderIndex, 56);
}

TEST(AdvDsoPlot, PaintCaptionsTheAxesAndReadsOutThePointer) {
  WaveMng tracks(nullptr);
  // 1000 samples 1000 ns apart, all 250 mV.
  ASSERT_TRUE(inputfx::AddLevelTrack(tracks, "CH1", 0x00FF00, 250.0, 1000, 1000.0));

  AdvDsoPlot plot;
  plot.SetWaveMng(&tracks);
  plot.resize(880, 480);
  plot.SetUnits(true);
  plot.SetXRange(0, 1e6, false, false);
  plot.LeftAxis().minimum = -500, plot.LeftAxis().maximum = 500, plot.LeftAxis().ladderIndex = 36;
  // Index 39 on the right axis gives the "1 V/格" caption that is checked below.
  plot.RightAxis().ladderIndex = 39;
  plot.SetLeftCaption("CH1", false);
  plot.SetTrackMode(true);
  QImage frame;
  ASSERT_TRUE(plot.RenderFrame(&frame));
  EXPECT_EQ(plot.LeftAxis().caption, "100 mV/格");
  EXPECT_EQ(plot.RightAxis().caption, "1 V/格");
  EXPECT_EQ(plot.XAxis().caption, "100 us/格");
  // Before any press there is no pointer, so the Y read-out is empty.
  EXPECT_EQ(plot.LastReadoutY(), "");  // no pointer yet

  // The tracking pointer half way across the plot, at any height.
  plot.show();
  // A press at x = 440 reads 500 us, half of the 0..1e6 ns range. The constant 250 mV level reads
  // out whatever the height of the press.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(440, 150), plot.mapToGlobal(QPointF(440, 150)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&plot, &press);
  ASSERT_TRUE(plot.RenderFrame(&frame));
  EXPECT_EQ(plot.LastReadoutY(), "Y: 250 mV");
  EXPECT_EQ(plot.LastReadoutX(), "X: 500.00 us");
  // Drawn at every paint, not only after the pointer moved.
  ASSERT_TRUE(plot.RenderFrame(&frame));
  EXPECT_EQ(plot.LastReadoutY(), "Y: 250 mV");
  // Turning units off drops the unit from the caption and from the read-out.
  plot.SetUnits(false);
  ASSERT_TRUE(plot.RenderFrame(&frame));
  EXPECT_EQ(plot.LeftAxis().caption, "100/格");
  EXPECT_EQ(plot.LastReadoutY(), "Y: 250 ");
  plot.SetWaveMng(nullptr);
}

TEST(AdvDsoPlot, ZeroLineSitsAtZeroVoltsOnAVoltAxis) {
  AdvDsoPlot plot;
  plot.resize(880, 480);
  plot.SetUnits(true);
  plot.ShowRightAxis(false);
  YAxisInfo& y = plot.LeftAxis();
  // 1 V per division from -3 V: labels -3 .. 7, zero three divisions up.
  y.minimum = -3000, y.maximum = 7000, y.ladderIndex = 39;
  QImage frame;
  ASSERT_TRUE(plot.RenderFrame(&frame));
  const IRect r = plot.PlotRect();
  // The axis spans -3 V to 7 V, so 0 V lies three divisions above the bottom of the plot.
  const int zy = r.bottom - static_cast<int>(3 * plot.Layout().pixelsPerYDivision);
  int white = 0;
  for (int x = r.left + 5; x < r.right - 5; ++x) white += frame.pixel(x, zy) == qRgb(255, 255, 255);
  // The line is dotted, so only more than a quarter of the row's pixels are required to be white,
  // not all of them.
  EXPECT_GT(white, r.Width() / 4);  // dotted
  int elsewhere = 0;
  // The row 10 px higher must have no white at all, which shows the line is drawn only at 0 V.
  for (int x = r.left + 5; x < r.right - 5; ++x) elsewhere += frame.pixel(x, zy - 10) == qRgb(255, 255, 255);
  EXPECT_EQ(elsewhere, 0);
  // The caption is drawn in the left band.
  int ink = 0;
  const IRect band = y.band;
  for (int yy = r.top; yy < r.bottom; ++yy)
    for (int x = band.left; x < band.left + band.Width() / 2; ++x) ink += frame.pixel(x, yy) != frame.pixel(2, 240);
  EXPECT_GT(ink, 20);
  EXPECT_EQ(y.caption, "1 V/格");
}
