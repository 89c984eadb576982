/*
 * Compares the FIR and IIR filter kernels with scipy references. It also checks polynomial
 * expansion and multiplication, saturation to int32, and the Lissajous point generator. The IIR
 * tests run the same three-section filter in cascade and parallel form, both with and without a
 * work array from the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "DspOracle.h"
#include "dsp/FilterKernels.h"
#include "dsp/Lissajous.h"

TEST(FilterKernels, FirMatchesScipyInPlace) {
  ASSERT_FALSE(oracle::Dir().empty());
  const std::vector<double> h = oracle::ReadF64("fir_h");
  std::vector<int32_t> x = oracle::ReadI32("fir_in");
  // Filters the int32 samples in place, so x becomes the output compared below.
  FirConvolve(static_cast<int64_t>(h.size()), h.data(), x.data(), static_cast<int64_t>(x.size()));
  const std::vector<int32_t> want = oracle::ReadI32("fir_out");
  ASSERT_EQ(x.size(), want.size());
  int mismatches = 0;
  // Both sides are widened to int64 before subtracting so extreme values cannot overflow. A
  // difference of at most 1 still counts as a match.
  for (size_t i = 0; i < x.size(); ++i) mismatches += std::abs(static_cast<int64_t>(x[i]) - want[i]) > 1 ? 1 : 0;
  EXPECT_EQ(mismatches, 0);  // truncation may differ by one where a sum lies on an integer
}

TEST(FilterKernels, IirSectionsMatchScipy) {
  ASSERT_FALSE(oracle::Dir().empty());
  const std::vector<double> b = oracle::ReadF64("iir_b"), a = oracle::ReadF64("iir_a");
  const std::vector<double> in = oracle::ReadF64("iir_in");
  std::vector<double> x = in;
  ASSERT_TRUE(IirFilterCascade(1.7, b.data(), a.data(), 2, 3, x.data(), static_cast<int64_t>(x.size())));
  EXPECT_TRUE(oracle::CloseRelMax(x, oracle::ReadF64("iir_cascade")));
  x = in;
  ASSERT_TRUE(IirFilterParallel(1.7, b.data(), a.data(), 2, 3, x.data(), static_cast<int64_t>(x.size())));
  EXPECT_TRUE(oracle::CloseRelMax(x, oracle::ReadF64("iir_parallel")));

  // Seven entries, 2 × 3 + 1, for the expanded numerator and denominator built from the 2 and 3
  // passed to the expand calls.
  std::vector<double> num(7), den(7);
  ASSERT_TRUE(ExpandCascade(2, 3, b.data(), a.data(), num.data(), den.data()));
  EXPECT_TRUE(oracle::CloseRelMax(num, oracle::ReadF64("expand_cascade_num"), 1e-12));
  EXPECT_TRUE(oracle::CloseRelMax(den, oracle::ReadF64("expand_cascade_den"), 1e-12));
  ASSERT_TRUE(ExpandParallel(2, 3, b.data(), a.data(), num.data(), den.data()));
  EXPECT_TRUE(oracle::CloseRelMax(num, oracle::ReadF64("expand_parallel_num"), 1e-12));
  EXPECT_TRUE(oracle::CloseRelMax(den, oracle::ReadF64("expand_parallel_den"), 1e-12));
  // One section is copied.
  ASSERT_TRUE(ExpandParallel(2, 1, b.data(), a.data(), num.data(), den.data()));
  EXPECT_EQ(num[0], b[0]);
  EXPECT_EQ(den[2], a[2]);
}

TEST(FilterKernels, IirWithTheCallersWorkArrayGivesTheSameBlock) {
  ASSERT_FALSE(oracle::Dir().empty());
  const std::vector<double> b = oracle::ReadF64("iir_b"), a = oracle::ReadF64("iir_a");
  const std::vector<double> in = oracle::ReadF64("iir_in");
  const int64_t n = static_cast<int64_t>(in.size());
  // A work array left dirty by an earlier block must not leak into the next.
  std::vector<double> work(static_cast<size_t>(kIirWorkPerSample * n), 1e9);
  for (bool cascade : {true, false}) {
    std::vector<double> own = in, reused = in;
    const auto run = [&](std::vector<double>& x, double* w) {
      return cascade ? (w ? IirFilterCascade(1.7, b.data(), a.data(), 2, 3, x.data(), n, w)
                          : IirFilterCascade(1.7, b.data(), a.data(), 2, 3, x.data(), n))
                     : (w ? IirFilterParallel(1.7, b.data(), a.data(), 2, 3, x.data(), n, w)
                          : IirFilterParallel(1.7, b.data(), a.data(), 2, 3, x.data(), n));
    };
    // nullptr here selects the overload without a work argument, which produces the reference
    // block own.
    ASSERT_TRUE(run(own, nullptr));
    ASSERT_TRUE(run(reused, work.data()));
    EXPECT_EQ(reused, own) << (cascade ? "cascade" : "parallel");
    reused = in;
    // A second run on the same, already used work array must still reproduce own.
    ASSERT_TRUE(run(reused, work.data()));
    EXPECT_EQ(reused, own) << (cascade ? "cascade" : "parallel");
  }
  // No work array: refused, block unchanged.
  std::vector<double> x = in;
  // Passing nullptr explicitly to the work-array overload is refused, and x must stay equal to in.
  EXPECT_FALSE(IirFilterCascade(1.7, b.data(), a.data(), 2, 3, x.data(), n, nullptr));
  EXPECT_FALSE(IirFilterParallel(1.7, b.data(), a.data(), 2, 3, x.data(), n, nullptr));
  EXPECT_EQ(x, in);
}

TEST(FilterKernels, PolyMultiplyAscendingPowers) {
  const double p[] = {1, 2}, q[] = {3, 0, 1};  // (1 + 2z)(3 + z^2)
  double out[4];
  PolyMultiply(p, 2, 1, q, out);
  // (1 + 2z)(3 + z^2) = 3 + 6z + z^2 + 2z^3, with coefficients stored lowest power first.
  const double want[] = {3, 6, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], want[i]);
}

TEST(FilterKernels, SaturateToInt32) {
  // Fractions truncate toward zero, values out of range clamp to the int32 limits, and NaN maps to
  // 0.
  EXPECT_EQ(SaturateToInt32(-2.9), -2);
  EXPECT_EQ(SaturateToInt32(2.9), 2);
  EXPECT_EQ(SaturateToInt32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturateToInt32(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
  EXPECT_EQ(SaturateToInt32(-INFINITY), std::numeric_limits<int32_t>::min());
  // A FIR whose output leaves the int32 range saturates.
  const double h[] = {2.0};
  int32_t x[] = {std::numeric_limits<int32_t>::min(), 5};
  FirConvolve(1, h, x, 2);
  // INT32_MIN × 2 saturates at INT32_MIN, while 5 × 2 = 10 fits.
  EXPECT_EQ(x[0], std::numeric_limits<int32_t>::min());
  EXPECT_EQ(x[1], 10);
}

TEST(Lissajous, PointsCloseTheFigure) {
  EXPECT_EQ(LissajousPointCount(100, 150), 121);
  EXPECT_EQ(LissajousPointCount(0, 150), 0);
  EXPECT_EQ(LissajousPointCount(1000, 1000), 21);
  const int64_t capacity = LissajousPointCount(100, 150);
  std::vector<LissajousPoint> pts(static_cast<size_t>(capacity));
  // The capacity of 121 leaves room for one point past the 120 returned. pts[120] equals pts[0],
  // which closes the figure.
  ASSERT_EQ(MakeLissajousPoints(100, pts.data(), capacity, 150, 90.0, 2.0, 3.0), 120);
  // x runs through 2 periods (l = 60), y through 3 (m = 40), y starts at its peak.
  EXPECT_NEAR(pts[15].x, 2.0, 1e-12);
  EXPECT_NEAR(pts[0].y, 3.0, 1e-12);
  // y has a period of 40, so index 40 is back at its starting peak of 3.0.
  EXPECT_NEAR(pts[40].y, 3.0, 1e-12);
  EXPECT_EQ(pts[120].x, pts[0].x);
  EXPECT_EQ(pts[120].y, pts[0].y);
  EXPECT_EQ(MakeLissajousPoints(100, pts.data(), 5, 150, 0.0, 1.0, 1.0), 0);  // no whole figure
  EXPECT_EQ(MakeLissajousPoints(0, pts.data(), capacity, 150, 0.0, 1.0, 1.0), 0);
}
