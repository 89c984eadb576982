#pragma once
// The one ladder of step sizes per division that every plot axis moves on:
// 66 steps in the 1-2-5 sequence from 1e-10 to 5e11, index 30 = 1.0.

#include <cstdint>

constexpr int32_t kLadderSize = 66;
constexpr int32_t kLadderLast = kLadderSize - 1;
constexpr int32_t kLadderUnitIndex = 30;  // the step 1.0
// No move or drag takes an axis beyond +-10 x the largest step.
constexpr double kPanLimit = 5e12;

// The table, written as decimal literals so that the exact-step comparisons
// see the same doubles as the values a user types.
extern const double ScaleLadder[kLadderSize];

// The index limited to 0..65.
int32_t ClampLadderIndex(int64_t index);
// ScaleLadder[index] with the index limited to the table.
double LadderStep(int64_t index);

// A rounded range of `divisions` divisions that shows the data a..b (either
// order): the ladder index of its step, and a minimum and maximum that are
// divisions div 2 steps either side of a centre on a whole multiple of the
// step. The range always contains the data; where the first step that fits
// would cut an end off, the next coarser step is taken. False, and nothing
// written, when a or b is not finite or divisions < 2.
bool ComputeNiceRange(double* outMin, double* outMax, int32_t* outIndex, int32_t divisions, double a,
                      double b);
