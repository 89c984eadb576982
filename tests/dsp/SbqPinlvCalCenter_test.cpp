/*
 * Checks how the frequency stage measures a block, reading the frequency and angle of its
 * strongest bin. Results are checked against numpy reference files and against the rule that
 * frequency is the nearest bin times the rate, shifted right by 15. Further checks cover the angle
 * difference between shifted tones, silence and null input, decimation of long blocks, and the
 * frequencies written into message entries. Sine builds the test tones, Wrap folds angle
 * differences, and the fixture gives each test a fresh stage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DspOracle.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqPinlvCalCenter.h"
#include "dsp/Spectrum.h"

namespace {

// Rounds amplitude·sin(2π·f·i/rate + phase) to int32; the default amplitude of 10000 also fits
// int16.
std::vector<int32_t> Sine(double rate, double f, int64_t count, double phase, double amplitude = 10000.0) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    v[i] = static_cast<int32_t>(std::lround(amplitude * std::sin(2 * Pi() * f * static_cast<double>(i) / rate + phase)));
  return v;
}

// Folds an angle into (-π, π], so a difference of a whole turn, such as 180° against -180°,
// compares as zero.
double Wrap(double a) {
  while (a > Pi()) a -= 2 * Pi();
  while (a <= -Pi()) a += 2 * Pi();
  return a;
}

class Pinlv : public ::testing::Test {
 protected:
  std::unique_ptr<SbqPinlvCalCenter> stage = std::make_unique<SbqPinlvCalCenter>();
};

}  // namespace

TEST_F(Pinlv, SinesMatchNumpyPeakAndAngle) {
  ASSERT_FALSE(oracle::Dir().empty());
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const std::vector<int32_t> x = oracle::ReadI32("freq_in_" + std::to_string(i));
    const std::vector<double> e = oracle::ReadF64("freq_expect_" + std::to_string(i));
    // Each expectation file holds the rate, the frequency and the phase, in the order the call and
    // the checks below read them.
    ASSERT_EQ(e.size(), 3u);
    uint32_t f = 0;
    double ph = 0;
    stage->MeasureBlock(x.data(), static_cast<int64_t>(x.size()), static_cast<int32_t>(e[0]), f, ph);
    EXPECT_EQ(f, static_cast<uint32_t>(e[1]));
    EXPECT_NEAR(ph, e[2], 1e-9);
  }
}

TEST_F(Pinlv, FrequencyOfSinesAtManyRates) {
  // The reported frequency is (nearest bin x rate) >> 15 for sines well inside a bin.
  for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
    for (double f : {50.0, 440.0, 1000.0, 3000.0, 7777.0, 0.4 * rate}) {
      // Position of f on a 32768-point grid: 1000 Hz at 48000 Hz gives 682.67.
      const double exactBin = f * 32768.0 / rate;
      // Skips tones whose fractional bin lies within 0.1 of a half, where either neighbouring bin
      // could win.
      if (std::fabs(exactBin - std::floor(exactBin) - 0.5) < 0.1) continue;  // no near-ties
      const int64_t bin = std::llround(exactBin);
      const std::vector<int32_t> x = Sine(rate, f, 32768, 0.3);
      uint32_t got = 0;
      double ph = 0;
      stage->MeasureBlock(x.data(), 32768, static_cast<int32_t>(rate), got, ph);
      EXPECT_EQ(got, static_cast<uint32_t>((static_cast<uint64_t>(bin) * static_cast<uint64_t>(rate)) >> 15))
          << rate << " Hz rate, " << f << " Hz";
    }
  }
  // The example block: 1000 Hz at 48000 Hz reads 1000, not 999.
  const std::vector<int32_t> x = Sine(48000, 1000, 48000, 0.0);
  uint32_t got = 0;
  double ph = 0;
  stage->MeasureBlock(x.data(), 48000, 48000, got, ph);
  // Bin round(682.67) = 683, and 683 × 48000 >> 15 = 32784000 / 32768 = 1000.49, truncated to
  // 1000.
  EXPECT_EQ(got, 1000u);
}

TEST_F(Pinlv, PhaseDifferenceOfShiftedSines) {
  for (double deg : {0.0, 45.0, 90.0, 180.0, -135.0}) {
    SCOPED_TRACE(deg);
    const double shift = deg * Pi() / 180.0;
    // On a bin centre the difference is exact; between bins it is still close.
    struct Case {
      double rate, f, tol;
    } cases[] = {{32768, 1024, 1e-9}, {48000, 1000, 0.01}, {44100, 440, 0.01}};
    for (const Case& c : cases) {
      const std::vector<int32_t> a = Sine(c.rate, c.f, 32768, 0.2);
      const std::vector<int32_t> b = Sine(c.rate, c.f, 32768, 0.2 + shift);
      uint32_t fa = 0, fb = 0;
      double pa = 0, pb = 0;
      stage->MeasureBlock(a.data(), 32768, static_cast<int32_t>(c.rate), fa, pa);
      stage->MeasureBlock(b.data(), 32768, static_cast<int32_t>(c.rate), fb, pb);
      // Both tones must land on the same bin for their angles to be comparable.
      EXPECT_EQ(fa, fb);
      EXPECT_NEAR(std::fabs(Wrap(pb - pa - shift)), 0.0, c.tol + 1e-4) << c.f;  // quantised samples
    }
  }
  // A cosine on bin 1024 at 32768 Hz has angle 0.
  std::vector<int32_t> c(32768);
  // 1024 whole cycles in 32768 samples: a pure cosine on a bin centre.
  for (int i = 0; i < 32768; ++i) c[i] = static_cast<int32_t>(std::lround(1000 * std::cos(2 * Pi() * 1024 * i / 32768.0)));
  uint32_t f = 0;
  // Seeded with 1 so a zero result shows the call wrote the angle.
  double ph = 1;
  stage->MeasureBlock(c.data(), 32768, 32768, f, ph);
  EXPECT_EQ(f, 1024u);
  EXPECT_NEAR(ph, 0.0, 1e-12);
}

TEST_F(Pinlv, SilenceMeasuresZero) {
  std::vector<int32_t> zeros(70000, 0);
  for (int64_t count : {0, 100, 32768, 70000}) {
    // Seeded with 77 and 1 so zero results show the outputs were written, including for a count of
    // 0.
    uint32_t f = 77;
    double ph = 1;
    stage->Measure(zeros.data(), sampletype::Int32Live, count, 48000, f, ph);
    EXPECT_EQ(f, 0u) << count;
    EXPECT_EQ(ph, 0.0);
  }
  uint32_t f = 77;
  double ph = 1;
  // A null sample pointer also reads as frequency 0.
  stage->Measure(nullptr, sampletype::Int32Live, 100, 48000, f, ph);
  EXPECT_EQ(f, 0u);
}

TEST_F(Pinlv, LongSlowBlockIsMeasuredDecimated) {
  // 20 Hz at 2 MHz: a third of a bin in the first 32768 samples, so the peak is
  // bin 0; spread over 10^6 samples (step 30) it is bin round(9.83) = 10.
  const int64_t count = 1000000;
  const std::vector<int32_t> x = Sine(2000000, 20, count, 0.0);
  uint32_t f = 77;
  double ph = 0;
  stage->MeasureBlock(x.data(), count, 2000000, f, ph);
  EXPECT_EQ(f, 0u);
  stage->Measure(x.data(), sampletype::Int32Live, count, 2000000, f, ph);
  // 10 × 2000000 / 30 = 666666 in integer arithmetic, and 666666 >> 15 = 20.
  EXPECT_EQ(f, (10ull * 2000000 / 30) >> 15);
  uint32_t g = 0;
  stage->MeasureDecimated(x.data(), count, 2000000, g, ph);
  // Measure on a long Int32Live block agrees with calling MeasureDecimated directly.
  EXPECT_EQ(g, f);
  // 40000 samples: step 1, the same samples again.
  stage->MeasureDecimated(x.data(), 40000, 2000000, g, ph);
  EXPECT_EQ(g, 0u);
}

TEST_F(Pinlv, MeasureChannelsWritesEveryEntry) {
  const std::vector<int32_t> a = Sine(48000, 1000, 32768, 0.0);
  std::vector<int16_t> b(32768);
  const std::vector<int32_t> bs = Sine(48000, 3000, 32768, 0.0);
  // A 3000 Hz tone at amplitude 10000 fits int16 unchanged.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int16_t>(bs[i]);
  WaveUpdateMsg msg;
  msg.AddInfo(1, 1, 32768, sampletype::Int32Live, a.data(), 48000);
  msg.AddInfo(1, 2, 32768, sampletype::Int16, b.data(), 48000);
  msg.AddInfo(1, 2, 10, 0x12345, a.data(), 48000);  // unknown type reads as silence
  stage->MeasureChannels(msg);
  EXPECT_EQ(msg.GetInfoAt(0)->frequency, 1000);
  // 3000 Hz at 48000 Hz is exactly bin 2048, and 2048 × 48000 >> 15 = 3000.
  EXPECT_EQ(msg.GetInfoAt(1)->frequency, static_cast<int32_t>((2048ull * 48000) >> 15));
  EXPECT_EQ(msg.GetInfoAt(2)->frequency, 0);

  int32_t f4 = 0, f1 = -5;
  double p4 = 9, p1 = 9;
  const SbqMeasureTarget targets[] = {{ChannelCh1, a.data(), 32768, 48000, &f1, &p1},
                                      {ChannelSum, a.data(), 32768, 48000, &f4, &p4}};
  stage->MeasureCombined(targets);
  EXPECT_EQ(f1, -5);  // CH1 and CH2 are measured from the message
  EXPECT_EQ(f4, 1000);
}
