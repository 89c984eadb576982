#include "dsp/Fft.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// The complex transform is an in-place decimation-in-frequency FFT made of
// radix-4 stages (each the fusion of two radix-2 stages), a last radix-2 stage
// for odd logarithms, and a bit-reversal permutation at the end. Every stage
// walks its blocks with unit stride over split arrays, so the inner loops
// vectorise. Twiddles are computed once per length in long double.

namespace {

struct Radix4Stage {
  int64_t quarter = 0;  // q: the block is 4q points
  // W^j, W^2j, W^3j for j < q, W = e^(-i2pi/4q): cosines and sines.
  std::vector<double> c1, s1, c2, s2, c3, s3;
};

struct FftPlan {
  int log2n = 0;
  int64_t n = 0;
  std::vector<Radix4Stage> stages;  // largest block first, down to q = 2
  bool lastRadix4 = false;          // a final twiddle-free radix-4 stage (q = 1)
  bool lastRadix2 = false;          // a final radix-2 stage (odd logarithm)
  std::vector<uint32_t> swapFrom, swapTo;  // bit-reversal pairs, from < to
  // Split step of a real transform of 2n points: e^(-i pi k / n), k < n.
  std::vector<double> realCos, realSin;
};

long double PiL() { return 4.0L * std::atan(1.0L); }

std::unique_ptr<FftPlan> BuildPlan(int log2n) {
  auto plan = std::make_unique<FftPlan>();
  const int64_t n = int64_t{1} << log2n;
  plan->log2n = log2n;
  plan->n = n;
  const long double pi = PiL();

  int remaining = log2n;
  int64_t block = n;
  while (remaining >= 2) {
    const int64_t q = block / 4;
    if (q == 1) {
      plan->lastRadix4 = true;
    } else {
      Radix4Stage st;
      st.quarter = q;
      for (auto* v : {&st.c1, &st.s1, &st.c2, &st.s2, &st.c3, &st.s3}) v->resize(static_cast<size_t>(q));
      for (int64_t j = 0; j < q; ++j) {
        const long double a = 2.0L * pi * static_cast<long double>(j) / static_cast<long double>(block);
        st.c1[j] = static_cast<double>(std::cos(a));
        st.s1[j] = static_cast<double>(std::sin(a));
        st.c2[j] = static_cast<double>(std::cos(2.0L * a));
        st.s2[j] = static_cast<double>(std::sin(2.0L * a));
        st.c3[j] = static_cast<double>(std::cos(3.0L * a));
        st.s3[j] = static_cast<double>(std::sin(3.0L * a));
      }
      plan->stages.push_back(std::move(st));
    }
    remaining -= 2;
    block /= 4;
  }
  plan->lastRadix2 = (remaining == 1);

  for (int64_t i = 0; i < n; ++i) {
    uint64_t r = 0;
    for (int b = 0; b < log2n; ++b) r |= ((static_cast<uint64_t>(i) >> b) & 1u) << (log2n - 1 - b);
    if (static_cast<uint64_t>(i) < r) {
      plan->swapFrom.push_back(static_cast<uint32_t>(i));
      plan->swapTo.push_back(static_cast<uint32_t>(r));
    }
  }

  plan->realCos.resize(static_cast<size_t>(n));
  plan->realSin.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    const long double a = pi * static_cast<long double>(k) / static_cast<long double>(n);
    plan->realCos[k] = static_cast<double>(std::cos(a));
    plan->realSin[k] = static_cast<double>(std::sin(a));
  }
  return plan;
}

struct PlanSlot {
  std::once_flag once;
  std::unique_ptr<FftPlan> plan;
};
PlanSlot g_slots[kFftMaxLog2 + 1];

// The plan of 2^log2n complex points, or null when it cannot be built.
const FftPlan* GetPlan(int log2n) {
  if (log2n < 0 || log2n > kFftMaxLog2) return nullptr;
  PlanSlot& slot = g_slots[log2n];
  std::call_once(slot.once, [&] {
    try {
      slot.plan = BuildPlan(log2n);
    } catch (...) {
      slot.plan.reset();
    }
  });
  return slot.plan.get();
}

// One radix-4 DIF stage over every block of 4q points.
void Radix4Pass(double* re, double* im, int64_t n, const Radix4Stage& st) {
  const int64_t q = st.quarter;
  const double* __restrict c1 = st.c1.data();
  const double* __restrict s1 = st.s1.data();
  const double* __restrict c2 = st.c2.data();
  const double* __restrict s2 = st.s2.data();
  const double* __restrict c3 = st.c3.data();
  const double* __restrict s3 = st.s3.data();
  for (int64_t b = 0; b < n; b += 4 * q) {
    double* __restrict r0 = re + b;
    double* __restrict r1 = r0 + q;
    double* __restrict r2 = r1 + q;
    double* __restrict r3 = r2 + q;
    double* __restrict i0 = im + b;
    double* __restrict i1 = i0 + q;
    double* __restrict i2 = i1 + q;
    double* __restrict i3 = i2 + q;
    for (int64_t j = 0; j < q; ++j) {
      const double t0r = r0[j] + r2[j], t0i = i0[j] + i2[j];
      const double t1r = r0[j] - r2[j], t1i = i0[j] - i2[j];
      const double t2r = r1[j] + r3[j], t2i = i1[j] + i3[j];
      const double t3r = r1[j] - r3[j], t3i = i1[j] - i3[j];
      r0[j] = t0r + t2r;
      i0[j] = t0i + t2i;
      // y1 = (t0 - t2) W^2j
      const double ar = t0r - t2r, ai = t0i - t2i;
      r1[j] = ar * c2[j] + ai * s2[j];
      i1[j] = ai * c2[j] - ar * s2[j];
      // y2 = (t1 - i t3) W^j
      const double br = t1r + t3i, bi = t1i - t3r;
      r2[j] = br * c1[j] + bi * s1[j];
      i2[j] = bi * c1[j] - br * s1[j];
      // y3 = (t1 + i t3) W^3j
      const double dr = t1r - t3i, di = t1i + t3r;
      r3[j] = dr * c3[j] + di * s3[j];
      i3[j] = di * c3[j] - dr * s3[j];
    }
  }
}

// The last radix-4 stage: blocks of four adjacent points, all twiddles 1.
void Radix4LastPass(double* __restrict re, double* __restrict im, int64_t n) {
  for (int64_t b = 0; b < n; b += 4) {
    const double t0r = re[b] + re[b + 2], t0i = im[b] + im[b + 2];
    const double t1r = re[b] - re[b + 2], t1i = im[b] - im[b + 2];
    const double t2r = re[b + 1] + re[b + 3], t2i = im[b + 1] + im[b + 3];
    const double t3r = re[b + 1] - re[b + 3], t3i = im[b + 1] - im[b + 3];
    re[b] = t0r + t2r;
    im[b] = t0i + t2i;
    re[b + 1] = t0r - t2r;
    im[b + 1] = t0i - t2i;
    re[b + 2] = t1r + t3i;
    im[b + 2] = t1i - t3r;
    re[b + 3] = t1r - t3i;
    im[b + 3] = t1i + t3r;
  }
}

void Radix2LastPass(double* __restrict re, double* __restrict im, int64_t n) {
  for (int64_t b = 0; b < n; b += 2) {
    const double ar = re[b], ai = im[b];
    re[b] = ar + re[b + 1];
    im[b] = ai + im[b + 1];
    re[b + 1] = ar - re[b + 1];
    im[b + 1] = ai - im[b + 1];
  }
}

void BitReverse(double* re, double* im, const FftPlan& plan) {
  const uint32_t* from = plan.swapFrom.data();
  const uint32_t* to = plan.swapTo.data();
  const size_t pairs = plan.swapFrom.size();
  for (size_t k = 0; k < pairs; ++k) {
    const uint32_t a = from[k], b = to[k];
    const double tr = re[a];
    re[a] = re[b];
    re[b] = tr;
    const double ti = im[a];
    im[a] = im[b];
    im[b] = ti;
  }
}

// Forward transform, unscaled, of the plan's length.
void Forward(double* re, double* im, const FftPlan& plan) {
  const int64_t n = plan.n;
  for (const Radix4Stage& st : plan.stages) Radix4Pass(re, im, n, st);
  if (plan.lastRadix4) Radix4LastPass(re, im, n);
  if (plan.lastRadix2) Radix2LastPass(re, im, n);
  BitReverse(re, im, plan);
}

void Scale(double* __restrict re, double* __restrict im, int64_t n, double f) {
  for (int64_t i = 0; i < n; ++i) {
    re[i] *= f;
    im[i] *= f;
  }
}

bool ValidLength(int64_t n, int log2n, int minLog2) {
  return log2n >= minLog2 && log2n <= kFftMaxLog2 && n == (int64_t{1} << log2n);
}

// The real transform: n real samples in re -> full spectrum in re, im.
bool RealTransform(double* re, double* im, int64_t n, int log2n, bool normalized) {
  if (!re || !im || !ValidLength(n, log2n, 1)) return false;
  const FftPlan* plan = GetPlan(log2n - 1);
  if (!plan) return false;
  const int64_t m = n / 2;
  double* __restrict zr = re + m;
  double* __restrict zi = im + m;
  {
    // Pack z[k] = x[2k] + i x[2k+1] into the upper halves: odd samples first
    // into im's upper half, even ones through im's lower half into re's upper.
    const double* __restrict x = re;
    double* __restrict evens = im;
    for (int64_t k = 0; k < m; ++k) zi[k] = x[2 * k + 1];
    for (int64_t k = 0; k < m; ++k) evens[k] = x[2 * k];
    std::memcpy(zr, evens, static_cast<size_t>(m) * sizeof(double));
  }
  Forward(zr, zi, *plan);
  if (normalized) Scale(zr, zi, m, 1.0 / static_cast<double>(m));

  const double z0r = zr[0], z0i = zi[0];
  {
    const double* __restrict cs = plan->realCos.data();
    const double* __restrict sn = plan->realSin.data();
    double* __restrict xr = re;
    double* __restrict xi = im;
    for (int64_t k = 1; k < m; ++k) {
      const double ar = zr[k], ai = zi[k];
      const double br = zr[m - k], bi = zi[m - k];
      const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
      const double orr = 0.5 * (ai + bi), oi = -0.5 * (ar - br);
      xr[k] = er + cs[k] * orr + sn[k] * oi;
      xi[k] = ei + cs[k] * oi - sn[k] * orr;
    }
  }
  re[0] = z0r + z0i;
  im[0] = 0.0;
  re[m] = z0r - z0i;
  im[m] = 0.0;
  for (int64_t k = 1; k < m; ++k) {
    re[n - k] = re[k];
    im[n - k] = -im[k];
  }
  return true;
}

}  // namespace

bool FftPrepare(int log2n) { return GetPlan(log2n) != nullptr; }

bool Fft(double* re, double* im, int64_t n, int log2n, int direction) {
  if (!re || !im || !ValidLength(n, log2n, 0) || (direction != 1 && direction != -1)) return false;
  const FftPlan* plan = GetPlan(log2n);
  if (!plan) return false;
  if (direction == 1) {
    Forward(re, im, *plan);
  } else {
    // The inverse is the forward transform with real and imaginary parts swapped.
    Forward(im, re, *plan);
    Scale(re, im, n, 1.0 / static_cast<double>(n));
  }
  return true;
}

bool FftNormalized(double* re, double* im, int64_t n, int log2n) {
  if (!Fft(re, im, n, log2n, 1)) return false;
  Scale(re, im, n, 1.0 / static_cast<double>(n));
  return true;
}

bool RealFft(double* re, double* im, int64_t n, int log2n) { return RealTransform(re, im, n, log2n, false); }

bool RealFftNormalized(double* re, double* im, int64_t n, int log2n) {
  return RealTransform(re, im, n, log2n, true);
}
