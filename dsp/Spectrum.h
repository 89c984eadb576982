#pragma once
// Spectra, windows, Welch power spectra and FFT correlation. The caller owns
// every array; lengths given to the transforms are powers of two with their
// base-2 logarithm (see dsp/Fft.h).

#include <cstdint>

// Window codes shared by the analysis views and the spectrum stage. Code 5
// (Kaiser) occurs only as a filter-design code and weighs like the rectangle.
enum WindowType : int32_t {
  WindowRectangle = 0,
  WindowTriangle = 1,
  WindowHanning = 2,
  WindowHamming = 3,
  WindowBlackman = 4,
  WindowKaiser = 5,
};

// Magnitudes below this floor count as no signal; in dB they read -180.
constexpr double kMagnitudeFloor = 1e-9;
constexpr double kMagnitudeFloorDb = -180.0;

// pi as 4 atan(1).
double Pi();

// Amplitude in dB: 20 log10(amplitude); the floor's dB value below the floor.
double AmplitudeToDb(double amplitude);
// Power in dB: 10 log10(power); the floor's dB value (-180) at or below the
// square of the magnitude floor, exact 0 included.
double PowerToDb(double power);

// out[k] = 0.5 |X[k]|. With dB: 20 log10 of it; a bin below the magnitude floor
// repeats the dB value of the bin before it (bin 0: -180 dB).
void MagnitudeSpectrum(int64_t count, const double* re, double* out, const double* im, bool dB);

// The phase of one bin in radians, -pi..pi (atan2).
double BinPhase(double re, double im);

// out[k] = the phase of bin k in radians for bins whose magnitude is above 1%
// of the reference bin's; 0 for the others.
void PhaseSpectrum(const double* re, const double* im, double* out, int64_t count, int64_t referenceBin);

// Weight of sample i of a symmetric window of n samples (theta = 2 pi i/(n-1)).
// A window of one sample (or none) weighs 1.
double WindowValue(int64_t i, int32_t type, int64_t n);

// Welch segments of count samples with segment length s: (2 count - s)/s,
// plus one for a remainder; 0 when the block holds no whole segment
// (count < s or s < 1).
int64_t WelchSegmentCount(int64_t count, int64_t s);

// Welch auto power spectrum of the int32 block x: segments of s samples with a
// hop of s/2, windowed, zero-padded to w = 2^log2w points (s <= w), unscaled
// RealFft; out[k] = sum |X[k]|^2 / U / K for all w bins, U = sum of the squared
// weights, K the segment count. dB: PowerToDb. Returns false and fills out with
// zeros when there is no whole segment or the lengths do not fit.
bool AutoPowerSpectrum(const int32_t* x, int64_t count, int64_t s, int64_t w, int log2w, int32_t window,
                       double* out, bool dB);

// Welch cross power spectrum: out[k] = |sum conj(X[k]) Y[k]| / U / K; the
// segments are those of the shorter of the two blocks. As AutoPowerSpectrum
// otherwise.
bool CrossPowerSpectrum(const int32_t* x, int64_t countX, const int32_t* y, int64_t countY, int64_t s,
                        int64_t w, int log2w, int32_t window, double* out, bool dB);

// Linear correlation through FFTs: out[k] = sum_n x[n] y[n + k - (a - 1)] for
// k < n (terms outside y are 0), so index a-1 holds lag 0. Needs a, b >= 1 and
// a + b - 1 <= n = 2^log2n; otherwise returns false and leaves out unchanged.
bool FftCorrelate(const double* x, const double* y, int64_t a, int64_t b, double* out, int64_t n, int log2n);

// out[i + 500] = sin(x)/x with x = i pi / 20 for i = -500..499 (1 at x = 0).
void MakeSincTable(double* out);
