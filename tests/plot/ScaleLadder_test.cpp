/*
 * Checks the 1-2-5 scale ladder and the nice-range search. For a data interval and a division
 * count, that search picks a ladder step and a range that holds the data. It is tested against a
 * table of hand-picked ranges, against non-finite or overflowing input, and against 20000 random
 * intervals drawn from a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plot/AdvPlot.h"
#include "plot/ScaleLadder.h"

TEST(ScaleLadder, IsTheOneTwoFiveSequenceFromTenToTheMinusTen) {
  const double m[3] = {1, 2, 5};
  for (int i = 0; i < kLadderSize; ++i) {
    // Entry i is {1,2,5}[i%3] times 10^(i/3-10): i=65 gives 5*10^(21-10) = 5e11.
    const double want = m[i % 3] * std::pow(10.0, i / 3 - 10);
    EXPECT_NEAR(ScaleLadder[i], want, want * 1e-12) << i;
  }
  EXPECT_EQ(ScaleLadder[30], 1.0);
  EXPECT_EQ(ScaleLadder[36], 100.0);
  EXPECT_EQ(ScaleLadder[65], 5e11);
  EXPECT_EQ(ScaleLadder[14], 5e-6);  // literal, not 5 x 10^-6
  // Indexes outside the ladder clamp to its first and last entries.
  EXPECT_EQ(LadderStep(-3), 1e-10);
  EXPECT_EQ(LadderStep(1000), 5e11);
}

struct NiceCase {
  // The data ends, the expected ladder index of the step, and the expected range.
  double a, b;
  int32_t index;
  double lo, hi;
};

TEST(NiceRange, TableOfRanges) {
  const NiceCase cases[] = {
      {0.3, 0.7, 26, 0.25, 0.75},
      {-1000, 1000, 37, -1000, 1000},
      {3, 3, 0, 3 - 5e-10, 3 + 5e-10},
      {0, 10, 30, 0, 10},            // exact step kept
      {0.5, 10.5, 31, -6, 14},       // exact step, minimum not a multiple
      {75, 1025, 37, -600, 1400},    // the first fitting step would cut 1025 off
      {0.99, 1.91, 28, 0.4, 2.4},      // 0.9..1.9 at step 0.1 would cut 1.91 off
      {0.7, 0.3, 26, 0.25, 0.75},    // either order
  };
  for (const NiceCase& c : cases) {
    double lo = 0, hi = 0;
    int32_t index = -1;
    ASSERT_TRUE(AdvPlot::NiceRange(&lo, &hi, &index, 10, c.a, c.b)) << c.a;
    EXPECT_EQ(index, c.index) << c.a << " " << c.b;
    EXPECT_NEAR(lo, c.lo, 1e-9 * std::max(1.0, std::fabs(c.lo))) << c.a << " " << c.b;
    EXPECT_NEAR(hi, c.hi, 1e-9 * std::max(1.0, std::fabs(c.hi))) << c.a << " " << c.b;
  }
  double lo = 0, hi = 0;
  int32_t index = 0;
  // Index 65 is a step of 5e11, the top of the ladder.
  ASSERT_TRUE(AdvPlot::NiceRange(&lo, &hi, &index, 10, 0, 6e11));
  EXPECT_EQ(index, 65);
}

TEST(NiceRange, RefusesNonFiniteDataAndLeavesTheRange) {
  const double inf = INFINITY;
  // The last pair is finite, but its span overflows to infinity.
  const double bad[][2] = {{NAN, 1}, {0, NAN}, {-inf, inf}, {0, inf}, {-1.7e308, 1.7e308}};
  for (const auto& b : bad) {
    double lo = 7, hi = 8;
    int32_t index = 9;
    // On refusal the outputs keep their old values.
    EXPECT_FALSE(ComputeNiceRange(&lo, &hi, &index, 10, b[0], b[1]));
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 8);
    EXPECT_EQ(index, 9);
  }
  double lo = 0, hi = 0;
  int32_t index = 0;
  // One division is refused.
  EXPECT_FALSE(ComputeNiceRange(&lo, &hi, &index, 1, 0, 1));
}

TEST(NiceRange, RandomRangesAlwaysContainTheirData) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mag(-9, 11), unit(-1, 1);
  std::uniform_int_distribution<int> divs(2, 16);
  for (int k = 0; k < 20000; ++k) {
    const double scale = std::pow(10.0, mag(rng));
    const double a = unit(rng) * scale, b = a + std::fabs(unit(rng)) * scale;
    const int32_t n = divs(rng);
    double lo = 0, hi = 0;
    int32_t index = -1;
    ASSERT_TRUE(ComputeNiceRange(&lo, &hi, &index, n, a, b));
    ASSERT_GE(index, 0);
    ASSERT_LE(index, 65);
    EXPECT_LE(lo, a) << a << " " << b << " n=" << n;
    EXPECT_GE(hi, b) << a << " " << b << " n=" << n;
    const double step = ScaleLadder[index];
    // Odd counts round down to even: n=7 gives a span of 6 steps.
    EXPECT_NEAR(hi - lo, (n / 2) * 2 * step, step * 1e-6);
    // The centre is a whole multiple of the step.
    const double c = (lo + hi) / 2 / step;
    EXPECT_NEAR(c, std::round(c), 1e-6 * std::max(1.0, std::fabs(c)));
  }
}
