/*
 * Checks the complex and real FFT routines and their normalized variants against numpy at
 * power-of-two lengths. It also checks an impulse and the argument combinations that must be
 * refused. The transforms work in place, so each stage first restores re and im from the saved
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DspOracle.h"
#include "dsp/Fft.h"

// Every length of the complex transform against numpy's fft and ifft.
TEST(Fft, ComplexMatchesNumpyAtEveryLength) {
  // Without the reference folder the test fails instead of skipping.
  ASSERT_FALSE(oracle::Dir().empty());
  // Log2 sizes run from a single point up to 2^20; 2^21 is refused further down.
  for (int L : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20}) {
    SCOPED_TRACE("log2 " + std::to_string(L));
    const std::string s = std::to_string(L);
    const std::vector<double> inRe = oracle::ReadF64("fft_in_re_" + s), inIm = oracle::ReadF64("fft_in_im_" + s);
    const int64_t n = int64_t{1} << L;
    std::vector<double> re = inRe, im = inIm;
    ASSERT_TRUE(Fft(re.data(), im.data(), n, L, 1));
    EXPECT_TRUE(oracle::CloseRelMax(re, oracle::ReadF64("fft_out_re_" + s)));
    EXPECT_TRUE(oracle::CloseRelMax(im, oracle::ReadF64("fft_out_im_" + s)));

    re = inRe;
    im = inIm;
    ASSERT_TRUE(Fft(re.data(), im.data(), n, L, -1));
    EXPECT_TRUE(oracle::CloseRelMax(re, oracle::ReadF64("ifft_out_re_" + s)));
    EXPECT_TRUE(oracle::CloseRelMax(im, oracle::ReadF64("ifft_out_im_" + s)));

    // Forward then inverse returns the input.
    ASSERT_TRUE(Fft(re.data(), im.data(), n, L, 1));
    EXPECT_TRUE(oracle::CloseRelMax(re, inRe, 1e-12));
    EXPECT_TRUE(oracle::CloseRelMax(im, inIm, 1e-12));

    re = inRe;
    im = inIm;
    ASSERT_TRUE(FftNormalized(re.data(), im.data(), n, L));
    std::vector<double> want = oracle::ReadF64("fft_out_re_" + s);
    // Only the real part is compared. FftNormalized must equal the forward result divided by n,
    // for example by 16 at L = 4.
    for (double& v : want) v /= static_cast<double>(n);
    EXPECT_TRUE(oracle::CloseRelMax(re, want));
  }
}

// The half-size real transform gives the full N-bin spectrum of numpy.
TEST(Fft, RealMatchesNumpyAtEveryLength) {
  ASSERT_FALSE(oracle::Dir().empty());
  // Starts at L = 1 because RealFft refuses a single point.
  for (int L : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20}) {
    SCOPED_TRACE("log2 " + std::to_string(L));
    const std::string s = std::to_string(L);
    const int64_t n = int64_t{1} << L;
    const std::vector<double> x = oracle::ReadF64("real_in_" + s);
    // Filling im with 12345 shows that its contents are overwritten, not read.
    std::vector<double> re = x, im(static_cast<size_t>(n), 12345.0);  // im's input is ignored
    ASSERT_TRUE(RealFft(re.data(), im.data(), n, L));
    const std::vector<double> wantRe = oracle::ReadF64("real_out_re_" + s);
    const std::vector<double> wantIm = oracle::ReadF64("real_out_im_" + s);
    EXPECT_TRUE(oracle::CloseRelMax(re, wantRe));
    EXPECT_TRUE(oracle::CloseRelMax(im, wantIm));

    re = x;
    ASSERT_TRUE(RealFftNormalized(re.data(), im.data(), n, L));
    std::vector<double> scaled = wantRe;
    // The normalized real transform scales by 2/n. At n = 64 that is 0.03125, the value the
    // impulse test expects.
    for (double& v : scaled) v *= 2.0 / static_cast<double>(n);
    EXPECT_TRUE(oracle::CloseRelMax(re, scaled));
  }
}

TEST(Fft, UnitImpulseGivesFlatSpectrum) {
  const int L = 6;
  const int64_t n = 64;
  std::vector<double> re(n, 0.0), im(n, 0.0);
  re[0] = 1.0;
  ASSERT_TRUE(RealFft(re.data(), im.data(), n, L));
  // A unit impulse at sample 0 has a DFT of 1 in every bin, with a zero imaginary part.
  for (int64_t k = 0; k < n; ++k) {
    EXPECT_NEAR(re[k], 1.0, 1e-15);
    EXPECT_NEAR(im[k], 0.0, 1e-15);
  }
  std::fill(re.begin(), re.end(), 0.0);
  re[0] = 1.0;
  ASSERT_TRUE(RealFftNormalized(re.data(), im.data(), n, L));
  for (int64_t k = 0; k < n; ++k) EXPECT_NEAR(re[k], 2.0 / 64.0, 1e-15);
}

TEST(Fft, RefusesLengthsThatDoNotMatchTheirLogarithm) {
  std::vector<double> re(16, 1.0), im(16, 2.0);
  EXPECT_FALSE(Fft(re.data(), im.data(), 16, 3, 1));
  EXPECT_FALSE(Fft(re.data(), im.data(), 12, 4, 1));
  EXPECT_FALSE(Fft(re.data(), im.data(), 16, 4, 0));
  EXPECT_FALSE(Fft(re.data(), im.data(), int64_t{1} << 21, 21, 1));
  EXPECT_FALSE(RealFft(re.data(), im.data(), 1, 0));
  EXPECT_FALSE(RealFft(re.data(), nullptr, 16, 4));
  // Each refused call must leave both arrays as they were filled: re all 1.0 and im all 2.0.
  for (double v : re) EXPECT_EQ(v, 1.0);
  for (double v : im) EXPECT_EQ(v, 2.0);
}
