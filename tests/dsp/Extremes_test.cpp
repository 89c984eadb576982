/*
 * Feeds NaN, infinities, a denormal and INT32 extremes through the FFT, spectrum, power-spectrum,
 * frequency, filter and trigger kernels. Most calls only have to return; the few expectations
 * check finite outputs, return values and the measured frequency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/FilterKernels.h"
#include "dsp/SbqChufaCalCenter.h"
#include "dsp/SbqPinlvCalCenter.h"
#include "dsp/Spectrum.h"

// Random and extreme inputs run through every kernel without undefined
// behaviour (this test is meant for the sanitizer build) and give defined
// results where the input is finite.
TEST(Extremes, NanInfinityAndInt32Limits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> re{nan, inf, -inf, 1e308, -1e308, 0.0, 5e-324, 1.0};
  std::vector<double> im(8, 0.0), out(8);
  // The transform works in place on re and im, which then feed both spectrum calls; out is checked
  // for NaN only after the second call has written it.
  ASSERT_TRUE(RealFft(re.data(), im.data(), 8, 3));
  MagnitudeSpectrum(8, re.data(), out.data(), im.data(), true);
  PhaseSpectrum(re.data(), im.data(), out.data(), 8, 0);
  for (double v : out) EXPECT_FALSE(std::isnan(v));
  EXPECT_EQ(AmplitudeToDb(inf), inf);

  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  std::mt19937 rng(7);
  std::vector<int32_t> x(40000);
  // The seeded generator gives every run the same random mix of INT32_MIN and INT32_MAX.
  for (auto& v : x) v = (rng() & 1) ? lo : hi;
  std::vector<double> w(256);
  EXPECT_TRUE(AutoPowerSpectrum(x.data(), 40000, 200, 256, 8, WindowBlackman, w.data(), true));
  for (double v : w) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(CrossPowerSpectrum(x.data(), 40000, x.data(), 399, 200, 256, 8, 2, w.data(), true));

  SbqPinlvCalCenter stage;
  uint32_t f = 0;
  double ph = 0;
  stage.Measure(x.data(), sampletype::Int32Live, 40000, std::numeric_limits<int32_t>::max(), f, ph);
  // With the fourth argument at INT32_MAX the measured frequency must stay below that value; with
  // -48000 it must be 0.
  EXPECT_LT(f, static_cast<uint32_t>(std::numeric_limits<int32_t>::max()));
  stage.Measure(x.data(), sampletype::Int32Live, 40000, -48000, f, ph);
  EXPECT_EQ(f, 0u);

  const double h[] = {1e300, -1e300, nan};
  std::vector<int32_t> y(x.begin(), x.begin() + 100);
  FirConvolve(3, h, y.data(), 100);
  std::vector<double> d(100, inf);
  const double b[] = {1, 1, 1}, a[] = {nan, 1, 1};
  // A NaN as the first denominator coefficient still returns true, and the output is not
  // inspected.
  EXPECT_TRUE(IirFilterCascade(1.0, b, a, 2, 1, d.data(), 100));

  SbqChufaCalCenter t;
  // 5 types × 4 levels × 5 delays gives 100 settings, and each one aligns its own fresh 64-sample
  // copy.
  for (int32_t type : {2, 4, 8, 16, 32}) {
    for (int32_t level : {lo, hi, 0, -1}) {
      for (int32_t delay : {lo, -100, 0, 100, hi}) {
        t.Set(TriggerSoftware, TriggerEach, type, level, delay);
        std::vector<int32_t> v(x.begin(), x.begin() + 64);
        t.AlignBlock(64, v.data());
      }
    }
  }
}
