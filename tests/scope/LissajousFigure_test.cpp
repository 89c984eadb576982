// The Lissajous view's computation without a window: read-out texts, the
// reduced frequency ratio, when a complete pair asks for a new figure, and
// the figure's points against the closed form.

#include "scope/LissajousFigure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

const double kPi = 4 * std::atan(1.0);

LissajousInput Block(int32_t key, int32_t frame, int32_t frequency, double phase, double lo, double hi) {
  LissajousInput in;
  in.key = key, in.frameId = frame, in.frequency = frequency, in.phase = phase, in.minimum = lo, in.maximum = hi;
  return in;
}

}  // namespace

TEST(LissajousFigure, Texts) {
  EXPECT_EQ(LissajousChannelText(1, 1000, kPi / 2, 2000), "CH1: 频率 1000 Hz  相位 90° 峰峰值 2000");
  // Degrees are truncated toward zero; the peak-to-peak value is rounded.
  EXPECT_EQ(LissajousChannelText(2, 50, -0.5, 599.6), "CH2: 频率 50 Hz  相位 -28° 峰峰值 600");
  EXPECT_EQ(LissajousRatioText(10, 20, -89.99), "频率比: 10:20   相位差:-89 °");
  EXPECT_EQ(LissajousRatioText(99, 100, 1e300), "频率比: 99:100   相位差:2147483647 °");
}

TEST(LissajousFigure, RatioReduction) {
  struct Case {
    int32_t f1, f2, digits;
    bool drawn;
    int32_t a, b;
  };
  const Case cases[] = {
      {1000, 1000, 2, true, 10, 10},   {1000, 2000, 2, true, 10, 20},   {50, 100, 2, true, 50, 100},
      {99, 100, 2, true, 99, 100},     {300, 400, 2, true, 30, 40},     {1234, 5678, 1, true, 1, 5},
      {101, 7, 2, false, 0, 0},        // 7 / 10 is 0: nothing to draw
      {0, 1000, 2, false, 0, 0},       // no signal on CH1: no logarithm of 0 either
      {1000, 0, 2, false, 0, 0},       {150, 120, 3, true, 150, 120},  // as many digits as wanted
      {150, 120, 9, true, 150, 120},   // more digits than the frequencies have
      {2147483647, 1000, 2, false, 0, 0},  // divided by 10^8: 21:0
  };
  for (const Case& c : cases) {
    int32_t a = -1, b = -1;
    const bool drawn = ReduceLissajousRatio(c.f1, c.f2, c.digits, &a, &b);
    EXPECT_EQ(drawn, c.drawn) << c.f1 << ":" << c.f2;
    if (c.drawn) {
      EXPECT_EQ(a, c.a) << c.f1 << ":" << c.f2;
      EXPECT_EQ(b, c.b) << c.f1 << ":" << c.f2;
    }
  }
}

TEST(LissajousFigure, OnlyACompleteChangedPairAsksForAFigure) {
  LissajousFigure f;
  // CH1 alone: its text, no figure.
  LissajousFigure::Update u = f.OnChannel(Block(1, 7, 1000, 0, -1000, 1000), 2);
  EXPECT_EQ(u.channel, 1);
  EXPECT_EQ(u.channelText, "CH1: 频率 1000 Hz  相位 0° 峰峰值 2000");
  EXPECT_FALSE(u.figure);
  // CH2 of the same block completes the pair.
  u = f.OnChannel(Block(2, 7, 1000, kPi / 2, -500, 500), 2);
  EXPECT_EQ(u.channel, 2);
  ASSERT_TRUE(u.figure);
  EXPECT_EQ(u.a, 10);
  EXPECT_EQ(u.b, 10);
  EXPECT_NEAR(u.phaseDegrees, 90, 1e-12);
  EXPECT_EQ(u.ratioText, "频率比: 10:10   相位差:90 °");
  EXPECT_EQ(u.peakToPeak1, 2000);
  EXPECT_EQ(u.peakToPeak2, 1000);
  std::vector<double> pairs;
  EXPECT_EQ(LissajousFigure::MakeFigure(u, &pairs), 21);
  f.MarkDrawn();
  // The same measurements again: only the texts.
  f.OnChannel(Block(1, 8, 1000, 0, -1000, 1000), 2);
  EXPECT_FALSE(f.OnChannel(Block(2, 8, 1000, kPi / 2, -500, 500), 2).figure);
  // A changed phase on CH1 waits for CH2 of its own block.
  EXPECT_FALSE(f.OnChannel(Block(1, 9, 1000, 0.1, -1000, 1000), 2).figure);
  EXPECT_FALSE(f.OnChannel(Block(2, 8, 1000, kPi / 2, -500, 500), 2).figure);
  EXPECT_TRUE(f.OnChannel(Block(2, 9, 1000, kPi / 2, -500, 500), 2).figure);
  // A frequency of 0 on a channel draws nothing new but its text.
  u = f.OnChannel(Block(1, 10, 0, 0, 0, 0), 2);
  EXPECT_EQ(u.channelText, "CH1: 频率 0 Hz  相位 0° 峰峰值 0");
  EXPECT_FALSE(f.OnChannel(Block(2, 10, 2000, 1, -500, 500), 2).figure);
  // Forgetting what was drawn (a channel came on again) draws an unchanged pair.
  f.OnChannel(Block(1, 11, 1000, 0, -1000, 1000), 2);
  f.OnChannel(Block(2, 11, 1000, kPi / 2, -500, 500), 2);
  f.MarkDrawn();
  f.ForgetDrawn();
  f.OnChannel(Block(1, 12, 1000, 0, -1000, 1000), 2);
  EXPECT_TRUE(f.OnChannel(Block(2, 12, 1000, kPi / 2, -500, 500), 2).figure);
  // Other keys are not the view's.
  EXPECT_EQ(f.OnChannel(Block(4, 12, 1000, 0, 0, 1), 2).channel, 0);
}

TEST(LissajousFigure, PointsFollowTheClosedForm) {
  struct Case {
    int32_t a, b;
    double phaseDegrees, A, B;
    int64_t points;
  };
  for (const Case& c : {Case{10, 10, 90, 2000, 2000, 21}, Case{10, 20, 0, 1000, 300, 41},
                        Case{20, 30, 45, 100, 100, 121}, Case{50, 100, 180, 5, 7, 41},
                        Case{99, 100, -30, 2000, 1500, 198001}}) {
    LissajousFigure::Update u;
    u.figure = true, u.a = c.a, u.b = c.b, u.phaseDegrees = c.phaseDegrees, u.peakToPeak1 = c.A,
    u.peakToPeak2 = c.B;
    std::vector<double> pairs;
    ASSERT_EQ(LissajousFigure::MakeFigure(u, &pairs), c.points) << c.a << ":" << c.b;
    const int64_t g = std::gcd(c.a, c.b), p = c.a / g, q = c.b / g, n = c.points - 1;
    double worst = 0;
    for (int64_t i = 0; i <= n; ++i) {
      const double t = 2 * kPi * static_cast<double>(i % n) / static_cast<double>(n);
      worst = std::max(worst, std::fabs(pairs[2 * i] - c.A * std::sin(p * t)));
      worst = std::max(worst, std::fabs(pairs[2 * i + 1] - c.B * std::sin(q * t + c.phaseDegrees * kPi / 180)));
    }
    EXPECT_LT(worst, 1e-9 * std::max(c.A, c.B)) << c.a << ":" << c.b;
  }
  LissajousFigure::Update none;
  std::vector<double> pairs(4, 1.0);
  EXPECT_EQ(LissajousFigure::MakeFigure(none, &pairs), 0);
  EXPECT_TRUE(pairs.empty());
}
