/*
 * Holds the numerical kernels of the spectrum stage: dB conversion, magnitude and phase spectra,
 * window weights, Welch power spectra and FFT correlation. The Welch functions share three
 * helpers: WindowWeights computes the weights and their energy U once, WelchSegment windows, pads
 * and transforms each segment, and WelchFinish divides by U·K and optionally converts to dB. Every
 * array belongs to the caller, and the functions that allocate work buffers catch allocation
 * failures and return false instead of throwing.
 */
#include "dsp/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/Fft.h"

double Pi() { return 4.0 * std::atan(1.0); }

double AmplitudeToDb(double amplitude) {
  // The negated comparison also sends NaN to the floor value.
  if (!(amplitude >= kMagnitudeFloor)) return kMagnitudeFloorDb;
  return 20.0 * std::log10(amplitude);
}

double PowerToDb(double power) {
  // Comparing against the squared floor gives power the same floor as amplitude: 1e-18 power
  // corresponds to 1e-9 amplitude.
  if (!(power > kMagnitudeFloor * kMagnitudeFloor)) return kMagnitudeFloorDb;
  return 10.0 * std::log10(power);
}

void MagnitudeSpectrum(int64_t count, const double* re, double* out, const double* im, bool dB) {
  if (!re || !im || !out) return;
  // The factor 0.5 is applied to every bin, including bin 0.
  for (int64_t k = 0; k < count; ++k) out[k] = 0.5 * std::sqrt(re[k] * re[k] + im[k] * im[k]);
  if (!dB) return;
  double previous = kMagnitudeFloorDb;
  for (int64_t k = 0; k < count; ++k) {
    // A bin below the floor keeps the previous bin's dB value, so the curve has no -180 spikes.
    // The first bin below the floor starts from -180.
    if (out[k] >= kMagnitudeFloor) previous = 20.0 * std::log10(out[k]);
    out[k] = previous;
  }
}

double BinPhase(double re, double im) {
  const double a = std::atan2(im, re);
  // atan2 returns NaN only when an input is NaN; such a bin reads 0.
  return std::isnan(a) ? 0.0 : a;
}

void PhaseSpectrum(const double* re, const double* im, double* out, int64_t count, int64_t referenceBin) {
  if (!re || !im || !out || count <= 0) return;
  // An out-of-range reference bin is clamped to the first or last bin instead of being rejected.
  const int64_t r = std::clamp<int64_t>(referenceBin, 0, count - 1);
  // Bins more than 40 dB below the reference carry no meaningful phase.
  const double gate = 1e-4 * (re[r] * re[r] + im[r] * im[r]);
  for (int64_t k = 0; k < count; ++k) {
    const double power = re[k] * re[k] + im[k] * im[k];
    // A bin at or below the gate reads 0. When the reference bin has no power, the gate is 0 and
    // every nonzero bin gets a phase.
    out[k] = (power > gate) ? BinPhase(re[k], im[k]) : 0.0;
  }
}

double WindowValue(int64_t i, int32_t type, int64_t n) {
  if (n <= 1) return 1.0;
  // Dividing by n - 1 makes the last sample reach theta = 2pi, so the window is symmetric; for
  // example, Hanning weighs 0 at both ends.
  const double span = static_cast<double>(n - 1);
  const double theta = 2.0 * Pi() * static_cast<double>(i) / span;
  switch (type) {
    case WindowTriangle:
      // The triangle rises from 0 at i = 0 to 1 at i = (n - 1)/2.
      return 1.0 - std::fabs(1.0 - 2.0 * static_cast<double>(i) / span);
    case WindowHanning:
      return (1.0 - std::cos(theta)) / 2.0;
    case WindowHamming:
      return 0.54 - 0.46 * std::cos(theta);
    case WindowBlackman:
      return 0.42 - 0.5 * std::cos(theta) + 0.08 * std::cos(2.0 * theta);
    default:
      // Rectangle, Kaiser and any unknown code weigh 1.
      return 1.0;
  }
}

int64_t WelchSegmentCount(int64_t count, int64_t s) {
  if (s < 1 || count < s) return 0;
  // Worked example: count 8192 and s 2000 give span 14384. 14384/2000 is 7 with remainder 384, so
  // there are 8 segments.
  const int64_t span = 2 * count - s;
  return span / s + ((span % s) != 0 ? 1 : 0);
}

namespace {

bool WelchLengthsFit(int64_t s, int64_t w, int log2w) {
  // w must be exactly 2^log2w, and a segment must fit into the transform.
  return log2w >= 1 && log2w <= kFftMaxLog2 && w == (int64_t{1} << log2w) && s >= 1 && s <= w;
}

// Segment j of a Welch loop, windowed and zero-padded, transformed in place.
void WelchSegment(const int32_t* x, int64_t count, int64_t j, int64_t s, const std::vector<double>& weights,
                  double* re, double* im, int64_t w, int log2w) {
  // The hop is s/2. In the example above, segment 7 starts at 7000 and takes only 1192 samples;
  // the rest of its w points are zeros.
  const int64_t start = j * (s / 2);
  const int64_t take = std::min(s, count - start);
  for (int64_t i = 0; i < take; ++i) re[i] = static_cast<double>(x[start + i]) * weights[i];
  // The max keeps the fill start at or after the array start even if take is negative.
  std::fill(re + std::max<int64_t>(take, 0), re + w, 0.0);
  RealFft(re, im, w, log2w);
}

std::vector<double> WindowWeights(int32_t window, int64_t s, double* sumSquares) {
  std::vector<double> weights(static_cast<size_t>(s));
  double u = 0.0;
  for (int64_t i = 0; i < s; ++i) {
    weights[i] = WindowValue(i, window, s);
    u += weights[i] * weights[i];
  }
  *sumSquares = u;
  return weights;
}

// Divides the accumulated sums by U and K and converts to dB when asked.
void WelchFinish(double* out, int64_t w, double u, int64_t k, bool dB) {
  // When U is 0 the scale is 0, every bin becomes 0, and with dB each reads -180.
  const double scale = (u > 0.0) ? 1.0 / (u * static_cast<double>(k)) : 0.0;
  for (int64_t i = 0; i < w; ++i) {
    out[i] *= scale;
    if (dB) out[i] = PowerToDb(out[i]);
  }
}

}  // namespace

bool AutoPowerSpectrum(const int32_t* x, int64_t count, int64_t s, int64_t w, int log2w, int32_t window,
                       double* out, bool dB) {
  if (!out || !WelchLengthsFit(s, w, log2w)) return false;
  // out is zeroed before the segment check, so a block that is too short also leaves zeros behind.
  std::fill(out, out + w, 0.0);
  const int64_t k = WelchSegmentCount(count, s);
  if (!x || k <= 0) return false;
  try {
    double u = 0.0;
    const std::vector<double> weights = WindowWeights(window, s, &u);
    std::vector<double> re(static_cast<size_t>(w)), im(static_cast<size_t>(w));
    for (int64_t j = 0; j < k; ++j) {
      WelchSegment(x, count, j, s, weights, re.data(), im.data(), w, log2w);
      // Power is summed over the segments here and averaged only in WelchFinish.
      for (int64_t i = 0; i < w; ++i) out[i] += re[i] * re[i] + im[i] * im[i];
    }
    WelchFinish(out, w, u, k, dB);
    return true;
  } catch (...) {
    std::fill(out, out + w, 0.0);
    return false;
  }
}

bool CrossPowerSpectrum(const int32_t* x, int64_t countX, const int32_t* y, int64_t countY, int64_t s,
                        int64_t w, int log2w, int32_t window, double* out, bool dB) {
  if (!out || !WelchLengthsFit(s, w, log2w)) return false;
  std::fill(out, out + w, 0.0);
  const int64_t count = std::min(countX, countY);
  const int64_t k = WelchSegmentCount(count, s);
  if (!x || !y || k <= 0) return false;
  try {
    double u = 0.0;
    const std::vector<double> weights = WindowWeights(window, s, &u);
    std::vector<double> xr(static_cast<size_t>(w)), xi(static_cast<size_t>(w));
    std::vector<double> yr(static_cast<size_t>(w)), yi(static_cast<size_t>(w));
    std::vector<double> sumRe(static_cast<size_t>(w), 0.0), sumIm(static_cast<size_t>(w), 0.0);
    for (int64_t j = 0; j < k; ++j) {
      WelchSegment(x, count, j, s, weights, xr.data(), xi.data(), w, log2w);
      WelchSegment(y, count, j, s, weights, yr.data(), yi.data(), w, log2w);
      for (int64_t i = 0; i < w; ++i) {
        // These accumulate the real and imaginary parts of conj(X)Y; the magnitude is taken only
        // after summing, so the phases of different segments can cancel.
        sumRe[i] += xr[i] * yr[i] + xi[i] * yi[i];
        sumIm[i] += xr[i] * yi[i] - xi[i] * yr[i];
      }
    }
    for (int64_t i = 0; i < w; ++i) out[i] = std::sqrt(sumRe[i] * sumRe[i] + sumIm[i] * sumIm[i]);
    WelchFinish(out, w, u, k, dB);
    return true;
  } catch (...) {
    std::fill(out, out + w, 0.0);
    return false;
  }
}

bool FftCorrelate(const double* x, const double* y, int64_t a, int64_t b, double* out, int64_t n, int log2n) {
  if (!x || !y || !out || a < 1 || b < 1 || log2n < 1 || log2n > kFftMaxLog2 || n != (int64_t{1} << log2n) ||
      a + b - 1 > n)
    return false;
  try {
    std::vector<double> xr(static_cast<size_t>(n), 0.0), xi(static_cast<size_t>(n));
    std::vector<double> yr(static_cast<size_t>(n), 0.0), yi(static_cast<size_t>(n));
    std::copy(x, x + a, xr.begin());
    // y starts at index a-1, where x ends. With a + b - 1 <= n, no circular wrap-around reaches
    // y's nonzero span, so the circular result equals the linear one. For example, a = b = 3 and n
    // = 8 puts lag 0 at out[2].
    std::copy(y, y + b, yr.begin() + (a - 1));
    RealFft(xr.data(), xi.data(), n, log2n);
    RealFft(yr.data(), yi.data(), n, log2n);
    for (int64_t k = 0; k < n; ++k) {
      // conj(X) Y
      const double pr = xr[k] * yr[k] + xi[k] * yi[k];
      const double pi = xr[k] * yi[k] - xi[k] * yr[k];
      xr[k] = pr;
      xi[k] = pi;
    }
    // The product spectrum is transformed back with the inverse sign, and only the real part is
    // copied to out.
    Fft(xr.data(), xi.data(), n, log2n, -1);
    std::copy(xr.begin(), xr.end(), out);
    return true;
  } catch (...) {
    return false;
  }
}

void MakeSincTable(double* out) {
  if (!out) return;
  const double pi = Pi();
  // out must hold 1000 entries; there are 20 entries per pi of x, covering -25pi up to just below
  // 25pi.
  for (int i = -500; i < 500; ++i) {
    const double x = static_cast<double>(i) * pi / 20.0;
    out[i + 500] = (i == 0) ? 1.0 : std::sin(x) / x;
  }
}
