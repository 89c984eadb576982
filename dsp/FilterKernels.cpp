/*
 * Polynomial and rational-function arithmetic for folding filter sections into one transfer
 * function, plus in-place FIR and IIR block filters. Every IIR path runs each section through
 * IirSection, which reads a copy held in the work array and writes either back into the block
 * (cascade) or into the second half of the work array (parallel). The overloads without a work
 * array allocate one in WithOwnWork and forward to these. ExpandCascade and ExpandParallel share
 * ExpandSections, which grows one numerator/denominator pair section by section with PolyMultiply
 * or RationalAdd.
 */
#include "dsp/FilterKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The range is checked in double before the cast, because casting an out-of-range double to int32
// is undefined; for example, 3e9 gives INT32_MAX and -2.7 truncates to -2.
int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void PolyMultiply(const double* p, int m, int n, const double* q, double* out) {
  if (!p || !q || !out || m < 0 || n < 0) return;
  // Products are accumulated with +=, so the m + n + 1 outputs are cleared first; for example, (1
  // + z)(1 + z) gives 1, 2, 1.
  std::fill(out, out + m + n + 1, 0.0);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= m; ++j) out[i + j] += p[i] * q[j];
}

bool RationalAdd(int m, int n, const double* den1, const double* num1, const double* den2, const double* num2,
                 double* denOut, double* numOut) {
  if (!den1 || !num1 || !den2 || !num2 || !denOut || !numOut || m < 0 || n < 0) return false;
  try {
  // Both cross products have degree m + n. They need temporaries because PolyMultiply clears its
  // output, and their sum is formed afterwards.
  const size_t len = static_cast<size_t>(m) + static_cast<size_t>(n) + 1;
  std::vector<double> left(len), right(len);
  PolyMultiply(num1, m, n, den2, left.data());
  PolyMultiply(den1, m, n, num2, right.data());
  PolyMultiply(den1, m, n, den2, denOut);
  for (size_t i = 0; i < len; ++i) numOut[i] = left[i] + right[i];
  } catch (...) {
    return false;
  }
  return true;
}

void FirConvolve(int64_t taps, const double* h, int32_t* x, int64_t count) {
  if (!h || !x || taps <= 0) return;
  // From the end down, so every x[i - j] read is still an input sample.
  for (int64_t i = count - 1; i >= 0; --i) {
    // Until the tap count is reached, only the block's first i + 1 samples contribute; with taps 4
    // at i = 1, y = h[0] x[1] + h[1] x[0].
    const int64_t last = std::min(taps - 1, i);
    double y = 0.0;
    for (int64_t j = 0; j <= last; ++j) y += h[j] * static_cast<double>(x[i - j]);
    x[i] = SaturateToInt32(y);
  }
}

namespace {

// One section over in[0..count) into out (which may be the caller's block).
void IirSection(const double* b, const double* a, int m, const double* in, double* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    double y = b[m] * in[i];
    // b[m] weighs the current sample, and b[m - f] and a[m - f] weigh the sample f steps back.
    // Capping the lag at i gives zero state before the block.
    const int64_t depth = std::min<int64_t>(m, i);
    for (int64_t f = 1; f <= depth; ++f) y += b[m - f] * in[i - f] - a[m - f] * out[i - f];
    out[i] = y;
  }
}

}  // namespace

bool IirFilterCascade(double gain, const double* b, const double* a, int m, int sections, double* x,
                      int64_t count, double* work) {
  // Bad arguments return true only for an empty block, which has nothing to filter; otherwise they
  // return false and x is unchanged.
  if (!b || !a || !x || !work || m < 0 || sections < 0 || count <= 0) return count <= 0;
  double* in = work;
  for (int k = 0; k < sections; ++k) {
    // Each section reads the previous section's output. That output is copied into work first
    // because IirSection overwrites x while it still needs earlier inputs.
    std::copy(x, x + count, in);
    IirSection(b + static_cast<int64_t>(k) * (m + 1), a + static_cast<int64_t>(k) * (m + 1), m, in, x, count);
  }
  for (int64_t i = 0; i < count; ++i) x[i] *= gain;
  return true;
}

bool IirFilterParallel(double gain, const double* b, const double* a, int m, int sections, double* x,
                       int64_t count, double* work) {
  if (!b || !a || !x || !work || m < 0 || sections < 0 || count <= 0) return count <= 0;
  double* in = work;
  // The second half of work holds one section's output, so this form needs 2 count doubles
  // (kIirWorkPerSample).
  double* part = work + count;
  std::copy(x, x + count, in);
  std::fill(x, x + count, 0.0);
  for (int k = 0; k < sections; ++k) {
    IirSection(b + static_cast<int64_t>(k) * (m + 1), a + static_cast<int64_t>(k) * (m + 1), m, in, part, count);
    for (int64_t i = 0; i < count; ++i) x[i] += part[i];
  }
  for (int64_t i = 0; i < count; ++i) x[i] *= gain;
  return true;
}

namespace {

// Runs filter(work) with a work array of its own for a block of count samples.
template <typename Filter>
bool WithOwnWork(int64_t count, const Filter& filter) {
  if (count <= 0) return true;
  try {
    std::vector<double> work(static_cast<size_t>(kIirWorkPerSample * count));
    return filter(work.data());
  } catch (...) {
    return false;
  }
}

// Folds sections 1..K-1 into the transfer function num/den of section 0:
// combine(m, degree, accNum, accDen, bk, ak, nextNum, nextDen) writes the
// function of degree + m that joins the one so far (degree) with section k.
template <typename Combine>
bool ExpandSections(int m, int sections, const double* b, const double* a, double* num, double* den,
                    Combine combine) {
  if (!b || !a || !num || !den || m < 0) return false;
  if (sections <= 1) {
    std::copy(b, b + m + 1, num);
    std::copy(a, a + m + 1, den);
    return true;
  }
  try {
    // Section 0 seeds the accumulator, and after step k it has degree (k + 1) m. With m = 2 and
    // three sections the lengths go 3, 5, 7, and num and den receive 7 coefficients.
    std::vector<double> accNum(b, b + m + 1), accDen(a, a + m + 1), nextNum, nextDen;
    for (int k = 1; k < sections; ++k) {
      const int degree = k * m;
      const double* bk = b + static_cast<int64_t>(k) * (m + 1);
      const double* ak = a + static_cast<int64_t>(k) * (m + 1);
      nextNum.assign(static_cast<size_t>(degree + m + 1), 0.0);
      nextDen.assign(static_cast<size_t>(degree + m + 1), 0.0);
      combine(m, degree, accNum.data(), accDen.data(), bk, ak, nextNum.data(), nextDen.data());
      accNum.swap(nextNum);
      accDen.swap(nextDen);
    }
    std::copy(accNum.begin(), accNum.end(), num);
    std::copy(accDen.begin(), accDen.end(), den);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

bool IirFilterCascade(double gain, const double* b, const double* a, int m, int sections, double* x,
                      int64_t count) {
  return WithOwnWork(count, [&](double* work) { return IirFilterCascade(gain, b, a, m, sections, x, count, work); });
}

bool IirFilterParallel(double gain, const double* b, const double* a, int m, int sections, double* x,
                       int64_t count) {
  return WithOwnWork(count, [&](double* work) { return IirFilterParallel(gain, b, a, m, sections, x, count, work); });
}

bool ExpandCascade(int m, int sections, const double* b, const double* a, double* num, double* den) {
  return ExpandSections(m, sections, b, a, num, den,
                        [](int m, int degree, const double* accNum, const double* accDen, const double* bk,
                           const double* ak, double* nextNum, double* nextDen) {
                          PolyMultiply(accNum, m, degree, bk, nextNum);
                          PolyMultiply(accDen, m, degree, ak, nextDen);
                        });
}

bool ExpandParallel(int m, int sections, const double* b, const double* a, double* num, double* den) {
  return ExpandSections(m, sections, b, a, num, den,
                        [](int m, int degree, const double* accNum, const double* accDen, const double* bk,
                           const double* ak, double* nextNum, double* nextDen) {
                          // RationalAdd takes the denominator before the numerator; the
                          // accumulator is the term of degree `degree` and section k the term of
                          // degree m.
                          RationalAdd(m, degree, accDen, accNum, ak, bk, nextDen, nextNum);
                        });
}
