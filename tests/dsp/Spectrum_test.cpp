/*
 * Checks the spectrum helpers against numpy and scipy reference files and small cases worked by
 * hand. Covered are the window values and the chain the spectrum stage uses: window, zero padding,
 * scaled FFT, magnitude, dB and phase. The dB conversions and their -180 floor are checked, as are
 * Welch segment counts and the auto and cross power spectra. FFT correlation and the sinc table
 * close the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DspOracle.h"
#include "dsp/Fft.h"
#include "dsp/Spectrum.h"

TEST(Spectrum, WindowsMatchNumpy) {
  ASSERT_FALSE(oracle::Dir().empty());
  // Window kinds 0 to 5 at lengths from 1 up to an odd 1001, each against numpy's values.
  for (int kind = 0; kind <= 5; ++kind) {
    for (int64_t n : {1, 2, 5, 64, 1001}) {
      SCOPED_TRACE("window " + std::to_string(kind) + " n " + std::to_string(n));
      std::vector<double> got(static_cast<size_t>(n));
      for (int64_t i = 0; i < n; ++i) got[i] = WindowValue(i, kind, n);
      EXPECT_TRUE(oracle::CloseRelMax(got, oracle::ReadF64("win_" + std::to_string(kind) + "_" + std::to_string(n)),
                                      1e-12));
    }
  }
  // The five-point values.
  const double tri[] = {0, 0.5, 1, 0.5, 0}, ham[] = {0.08, 0.54, 1, 0.54, 0.08};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(WindowValue(i, WindowTriangle, 5), tri[i], 1e-15);
    EXPECT_NEAR(WindowValue(i, WindowHanning, 5), tri[i], 1e-15);
    EXPECT_NEAR(WindowValue(i, WindowHamming, 5), ham[i], 1e-15);
  }
  // A kind outside the known ones gives 1.0 at any index.
  EXPECT_EQ(WindowValue(3, 99, 10), 1.0);
}

// Window over the 600 data samples, zero-padded to 1024, scaled transform,
// amplitude, dB and phase, as the spectrum stage chains them.
TEST(Spectrum, AmplitudeAndPhaseMatchNumpy) {
  ASSERT_FALSE(oracle::Dir().empty());
  const std::vector<int32_t> x = oracle::ReadI32("spec_in");
  const int64_t n = 1024, m = static_cast<int64_t>(x.size());
  std::vector<double> re(n, 0.0), im(n, 0.0), amp(n), db(n), phase(n);
  // The window spans the m data samples, not the 1024-point transform; the remaining points stay
  // zero as padding.
  for (int64_t i = 0; i < m; ++i) re[i] = x[i] * WindowValue(i, WindowHanning, m);
  // 10 is log2 of the 1024-point length.
  ASSERT_TRUE(RealFftNormalized(re.data(), im.data(), n, 10));
  MagnitudeSpectrum(n, re.data(), amp.data(), im.data(), false);
  MagnitudeSpectrum(n, re.data(), db.data(), im.data(), true);
  EXPECT_TRUE(oracle::CloseRelMax(amp, oracle::ReadF64("spec_amp")));
  EXPECT_TRUE(oracle::CloseRelMax(db, oracle::ReadF64("spec_amp_db")));
  // The phase reference bin is read from the reference data.
  const int64_t ref = static_cast<int64_t>(oracle::ReadF64("spec_ref").at(0));
  PhaseSpectrum(re.data(), im.data(), phase.data(), n, ref);
  EXPECT_TRUE(oracle::CloseRelMax(phase, oracle::ReadF64("spec_phase")));
}

TEST(Spectrum, MagnitudeAndPhaseRules) {
  const double re[] = {2.0, 0.0, 3e-10, 0.0}, im[] = {0.0, 0.0, 0.0, 4.0};
  double out[4];
  MagnitudeSpectrum(4, re, out, im, false);
  // Bin 0 with re 2 reads 1.0, and bin 3 with im 4 reads 2.0: half the complex magnitude for these
  // bins.
  EXPECT_DOUBLE_EQ(out[0], 1.0);
  EXPECT_DOUBLE_EQ(out[3], 2.0);
  MagnitudeSpectrum(4, re, out, im, true);
  // In dB, the magnitude 1.0 of bin 0 gives 0.
  EXPECT_DOUBLE_EQ(out[0], 0.0);
  EXPECT_DOUBLE_EQ(out[1], 0.0);  // below the floor: repeats the bin before
  // Bin 2's 3e-10 is also under the floor, so it repeats bin 1's 0.
  EXPECT_DOUBLE_EQ(out[2], 0.0);
  EXPECT_NEAR(out[3], 20.0 * std::log10(2.0), 1e-12);
  const double silentRe[] = {0.0, 1e-3}, silentIm[] = {0.0, 0.0};
  MagnitudeSpectrum(2, silentRe, out, silentIm, true);
  EXPECT_EQ(out[0], kMagnitudeFloorDb);  // bin 0 without a bin before it

  // A real phase in radians; bins 40 dB below the reference read 0.
  const double pr[] = {1.0, 1.0, 0.0, 0.001}, pi[] = {1.0, 0.0, -3.0, 0.0};
  double ph[4];
  PhaseSpectrum(pr, pi, ph, 4, 0);
  // atan2(1, 1) = π/4.
  EXPECT_NEAR(ph[0], Pi() / 4, 1e-15);
  EXPECT_EQ(ph[1], 0.0);
  // atan2(-3, 0) = -π/2.
  EXPECT_NEAR(ph[2], -Pi() / 2, 1e-15);
  // Reference bin 0 has magnitude √2; bin 3's 0.001 lies about 63 dB below it, more than 40 dB, so
  // its phase reads 0.
  EXPECT_EQ(ph[3], 0.0);
}

TEST(Spectrum, DbConversions) {
  EXPECT_DOUBLE_EQ(AmplitudeToDb(10.0), 20.0);
  EXPECT_DOUBLE_EQ(PowerToDb(10.0), 10.0);
  // Zero, negative or NaN input gives -180 instead of -inf or NaN.
  EXPECT_EQ(PowerToDb(0.0), -180.0);
  EXPECT_EQ(AmplitudeToDb(std::nan("")), -180.0);
  EXPECT_EQ(PowerToDb(-1.0), -180.0);
}

TEST(Spectrum, WelchSegmentCounts) {
  struct Row {
    int64_t count, s, k;
  } rows[] = {{1000, 200, 9}, {1050, 200, 10}, {200, 200, 1}, {199, 200, 0}, {0, 200, 0}, {100, 0, 0}, {4, 3, 2}};
  for (const Row& r : rows) EXPECT_EQ(WelchSegmentCount(r.count, r.s), r.k) << r.count << " " << r.s;
}

TEST(Spectrum, WelchMatchesNumpyAndScipy) {
  ASSERT_FALSE(oracle::Dir().empty());
  // Segments of 200 samples inside a 256-point transform; the 8 passed below is log2 256.
  const int64_t s = 200, w = 256;
  for (int count : {1000, 1050}) {
    const std::vector<int32_t> x = oracle::ReadI32("welch_x_" + std::to_string(count));
    const std::vector<int32_t> y = oracle::ReadI32("welch_y_" + std::to_string(count));
    // Window kinds 0 to 4.
    for (int kind = 0; kind < 5; ++kind) {
      SCOPED_TRACE("count " + std::to_string(count) + " window " + std::to_string(kind));
      const std::string tag = std::to_string(count) + "_" + std::to_string(kind);
      std::vector<double> out(w);
      ASSERT_TRUE(AutoPowerSpectrum(x.data(), count, s, w, 8, kind, out.data(), false));
      EXPECT_TRUE(oracle::CloseRelMax(out, oracle::ReadF64("welch_auto_" + tag)));
      ASSERT_TRUE(AutoPowerSpectrum(x.data(), count, s, w, 8, kind, out.data(), true));
      EXPECT_TRUE(oracle::CloseRelMax(out, oracle::ReadF64("welch_auto_db_" + tag)));
      // y is 50 samples longer: the segments follow the shorter block.
      ASSERT_TRUE(CrossPowerSpectrum(x.data(), count, y.data(), count + 50, s, w, 8, kind, out.data(), false));
      EXPECT_TRUE(oracle::CloseRelMax(out, oracle::ReadF64("welch_cross_" + tag)));
      // Arguments swapped so the longer block comes first, checked against the dB reference.
      ASSERT_TRUE(CrossPowerSpectrum(y.data(), count + 50, x.data(), count, s, w, 8, kind, out.data(), true));
      EXPECT_TRUE(oracle::CloseRelMax(out, oracle::ReadF64("welch_cross_db_" + tag)));
    }
  }
}

TEST(Spectrum, WelchWithoutWholeSegmentGivesNoResult) {
  std::vector<int32_t> x(100, 7);
  // Prefilled with 99 so the check shows that a refused call zeroes the output.
  std::vector<double> out(256, 99.0);
  EXPECT_FALSE(AutoPowerSpectrum(x.data(), 100, 200, 256, 8, WindowHanning, out.data(), true));
  for (double v : out) EXPECT_EQ(v, 0.0);
  // The second block is empty.
  EXPECT_FALSE(CrossPowerSpectrum(x.data(), 100, x.data(), 0, 50, 256, 8, 0, out.data(), false));
  EXPECT_FALSE(AutoPowerSpectrum(x.data(), 100, 300, 256, 8, 0, out.data(), false));  // S > W
  EXPECT_FALSE(AutoPowerSpectrum(x.data(), 100, 50, 200, 8, 0, out.data(), false));   // W not 2^8
}

TEST(Spectrum, CorrelationMatchesNumpy) {
  ASSERT_FALSE(oracle::Dir().empty());
  const std::vector<double> x = oracle::ReadF64("corr_x"), y = oracle::ReadF64("corr_y");
  std::vector<double> out(1024);
  // 300 + 500 - 1 = 799 lags fit in 1024 points; 10 is log2 1024.
  ASSERT_TRUE(FftCorrelate(x.data(), y.data(), 300, 500, out.data(), 1024, 10));
  EXPECT_TRUE(oracle::CloseRelMax(out, oracle::ReadF64("corr_out")));

  const double a[] = {1, 2};
  double small[4];
  ASSERT_TRUE(FftCorrelate(a, a, 2, 2, small, 4, 2));
  // {1, 2} against itself gives lags 1·2 = 2, 1·1 + 2·2 = 5, 2, and 0 in the unused fourth point.
  const double want[] = {2, 5, 2, 0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(small[i], want[i], 1e-14);
  const double c[] = {1, 2, 3};
  EXPECT_FALSE(FftCorrelate(c, c, 3, 3, small, 4, 2));  // a + b - 1 > N
}

TEST(Spectrum, SincTableMatchesNumpy) {
  ASSERT_FALSE(oracle::Dir().empty());
  // 1000 entries, with the centre at index 500 exactly 1.0.
  std::vector<double> t(1000);
  MakeSincTable(t.data());
  EXPECT_EQ(t[500], 1.0);
  EXPECT_TRUE(oracle::CloseRelMax(t, oracle::ReadF64("sinc"), 1e-12));
}
