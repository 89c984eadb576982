#pragma once
// Fast Fourier transforms on split real/imaginary arrays of doubles, in place.
// Lengths are powers of two from 2 to 2^20 (the complex transform also takes 1)
// and the base-2 logarithm is passed alongside. Each length has one plan with
// precomputed twiddles, built on first use and shared by every thread; a
// transform allocates nothing after that.
//
// A call whose length is not 2^log2n or lies outside the range changes nothing
// and returns false.

#include <cstdint>

constexpr int kFftMaxLog2 = 20;

// Complex FFT in place. direction +1: forward, X[k] = sum x[n] e^(-i2pi kn/N),
// unscaled; direction -1: inverse, divided by N.
bool Fft(double* re, double* im, int64_t n, int log2n, int direction);

// Forward complex FFT divided by N.
bool FftNormalized(double* re, double* im, int64_t n, int log2n);

// Real FFT: re holds N real samples on entry; on return re and im hold the full
// conjugate-symmetric N-bin spectrum, unscaled. im's contents on entry are
// ignored. Costs one complex transform of N/2 points.
bool RealFft(double* re, double* im, int64_t n, int log2n);

// RealFft scaled by 2/N.
bool RealFftNormalized(double* re, double* im, int64_t n, int log2n);

// Builds the plan of a length ahead of its first transform (for callers that
// must not pay for it later). False when out of range or out of memory.
bool FftPrepare(int log2n);
