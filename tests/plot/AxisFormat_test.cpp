/*
 * Checks axis label and read-out formatting against fixed cases. Each case pairs a value and its
 * ladder index with the expected main text and superscript exponent. The boundary tests pin which
 * ladder indices and which read-out magnitudes switch to the exponent form.
 */
#include <gtest/gtest.h>

#include "plot/AxisFormat.h"
#include "plot/ScaleLadder.h"

TEST(AxisFormat, LabelsInPlainAndExponentForm) {
  struct Case {
    double value;
    int32_t index;
    int32_t precision;
    AxisText want;
  };
  // Indices 23 and 44 take the exponent form, matching FormBoundaries. A value that rounds to zero
  // prints as plain 0.00 even at those indices.
  const Case cases[] = {
      {300, 36, LabelPrecisionForStep(100), {"300", ""}},
      {-1.5, 29, LabelPrecisionForStep(0.5), {"-1.50", ""}},
      {0.005, 23, 0, {"0.50×10", "-2"}},
      {50000, 44, 0, {"5.00×10", "4"}},
      {0, 44, 0, {"0.00", ""}},
      {1e-20, 23, 0, {"0.00", ""}},      // rounding noise of min + i x step
      {-1e-17, 29, 2, {"0.00", ""}},     // never "-0.00"
      {2e11, 64, 0, {"2.00×10", "11"}},
      {3e-10, 0, 0, {"3.00×10", "-10"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAxisLabel(c.value, c.index, 0, c.precision), c.want) << c.value;
  // The third argument pads the text on the left to that width, so 5 becomes three spaces then 5.
  EXPECT_EQ(FormatAxisLabel(5, 32, 4, 0), (AxisText{"   5", ""}));
  // Steps 1 and 0.5 (the -1.50 case) both give two decimals, while step 2 gives none.
  EXPECT_EQ(LabelPrecisionForStep(1), 2);
  EXPECT_EQ(LabelPrecisionForStep(2), 0);
}

TEST(AxisFormat, FormBoundaries) {
  EXPECT_TRUE(LabelUsesExponent(ScaleLadder[23]));   // 0.005
  EXPECT_FALSE(LabelUsesExponent(ScaleLadder[24]));  // 0.01
  EXPECT_FALSE(LabelUsesExponent(ScaleLadder[43]));  // 20000
  EXPECT_TRUE(LabelUsesExponent(ScaleLadder[44]));   // 50000
  EXPECT_TRUE(ReadoutUsesExponent(0.05));
  EXPECT_FALSE(ReadoutUsesExponent(0.1));
  EXPECT_FALSE(ReadoutUsesExponent(2000));
  EXPECT_TRUE(ReadoutUsesExponent(5000));
  EXPECT_EQ(LadderExponent(0), -10);
  EXPECT_EQ(LadderExponent(65), 11);
  EXPECT_EQ(LadderExponent(28), 0);  // truncation toward zero
}

TEST(AxisFormat, ReadoutLines) {
  EXPECT_EQ(FormatReadout('X', 0, 48, 0, 0), (AxisText{"X:0.00", ""}));
  EXPECT_EQ(FormatReadout('Y', 0.02, 25, 0, 0), (AxisText{"Y:0.20×10", "-1"}));
  EXPECT_EQ(FormatReadout('Y', 12.345, 30, 0, 2), (AxisText{"Y:12.35", ""}));
  EXPECT_EQ(FormatReadout('X', 2500000, 48, 0, 0), (AxisText{"X:2.50×10", "6"}));
}
