#pragma once
// Bulk helpers over a run of samples of one SampleType: conversion to double
// and the minimum and maximum. NaN samples never enter a minimum or maximum.

#include <cstdint>
#include <limits>

#include "wavedata/WaveUpdateMsg.h"

namespace samplespan {

constexpr double kNoMin = std::numeric_limits<double>::infinity();
constexpr double kNoMax = -std::numeric_limits<double>::infinity();

// A (min, max) pair that holds data; the empty pair is (kNoMin, kNoMax).
inline bool HoldsData(double mn, double mx) { return mn <= mx; }

// Converts n samples starting at sample index first of data; false (nothing
// written) for an unknown type.
bool ToDouble(const void* data, SampleType type, int64_t first, int64_t n, double* out);

// Widens (*mn, *mx) by n samples from sample index first; false for an
// unknown type.
bool MinMax(const void* data, SampleType type, int64_t first, int64_t n, double* mn, double* mx);

}  // namespace samplespan
