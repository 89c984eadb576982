#include "dsp/Fft.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// The complex transform is a self-sorting (Stockham) FFT: a first radix-4
// stage, then radix-8 stages while three or more bits remain, then one
// radix-4 or radix-2 stage for the two or one bits left (see FftPlan). The
// stages alternate between the caller's arrays and a work array of the
// thread, so the result needs no bit reversal. Every stage walks split
// arrays with unit stride, so the inner loops vectorise. A real transform of
// N points is one complex transform of N/2 points and a split step. Twiddles
// are computed once per length in long double.

// On x86-64 with GCC the hot loops are also built for AVX2 and for AVX-512
// (x86-64-v4) and chosen at run time, so one portable binary uses the wider
// vectors where the CPU has them.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define QV_FFT_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define QV_FFT_CLONES
#endif

// The arrays of one loop never overlap; GCC does not see that through the
// local pointers.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_NO_ALIAS _Pragma("GCC ivdep")
#else
#define QV_NO_ALIAS
#endif

namespace {

struct Radix4Stage {
  int64_t quarter = 0;  // q: the block is 4q points
  // W^j, W^2j, W^3j for j < q, W = e^(-i2pi/4q): cosines and sines.
  std::vector<double> c1, s1, c2, s2, c3, s3;
};

struct Radix8Stage {
  int64_t eighth = 0;  // m: the sub-transform is 8m points
  // W^kp for k = 1..7, p < m, W = e^(-i2pi/8m).
  std::vector<double> c[7], s[7];
};

// Passes in order: stages[0] (radix 4, when n >= 4), the radix-8 stages, then
// stages[1] (a radix-4 stage, when present) and a radix-2 stage for the bits
// that remain.
struct FftPlan {
  int log2n = 0;
  int64_t n = 0;
  std::vector<Radix4Stage> stages;
  std::vector<Radix8Stage> eights;
  bool lastRadix2 = false;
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

  auto radix4 = [&](int64_t block) {
    Radix4Stage st;
    const int64_t q = block / 4;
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
  };
  int remaining = log2n;
  int64_t block = n;
  if (remaining >= 2) {
    radix4(block);
    remaining -= 2;
    block /= 4;
    while (remaining >= 3) {
      Radix8Stage st;
      const int64_t m = block / 8;
      st.eighth = m;
      for (int k = 0; k < 7; ++k) {
        st.c[k].resize(static_cast<size_t>(m));
        st.s[k].resize(static_cast<size_t>(m));
        for (int64_t p = 0; p < m; ++p) {
          const long double a =
              2.0L * pi * static_cast<long double>((k + 1) * p) / static_cast<long double>(block);
          st.c[k][p] = static_cast<double>(std::cos(a));
          st.s[k][p] = static_cast<double>(std::sin(a));
        }
      }
      plan->eights.push_back(std::move(st));
      remaining -= 3;
      block /= 8;
    }
    if (remaining == 2) {
      radix4(block);
      remaining = 0;
    }
  }
  plan->lastRadix2 = (remaining == 1);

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

// The first stage (s = 1), reading its input with a stride: 1 for split
// arrays, 2 for the interleaved pairs of a real transform.
template <int Stride>
[[gnu::always_inline]] inline void FirstPassBody(const double* __restrict xr, const double* __restrict xi,
                                                 double* __restrict yr, double* __restrict yi,
                                                 const Radix4Stage& st) {
  const int64_t m = st.quarter;
  const double* __restrict c1 = st.c1.data();
  const double* __restrict s1 = st.s1.data();
  const double* __restrict c2 = st.c2.data();
  const double* __restrict s2 = st.s2.data();
  const double* __restrict c3 = st.c3.data();
  const double* __restrict s3 = st.s3.data();
  QV_NO_ALIAS
  for (int64_t p = 0; p < m; ++p) {
    const double ar = xr[Stride * p], ai = xi[Stride * p];
    const double br = xr[Stride * (p + m)], bi = xi[Stride * (p + m)];
    const double cr = xr[Stride * (p + 2 * m)], ci = xi[Stride * (p + 2 * m)];
    const double dr = xr[Stride * (p + 3 * m)], di = xi[Stride * (p + 3 * m)];
    const double t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
    const double t2r = br + dr, t2i = bi + di;
    const double t3r = bi - di, t3i = dr - br;  // -i (b - d)
    yr[4 * p] = t0r + t2r;
    yi[4 * p] = t0i + t2i;
    const double ur = t1r + t3r, ui = t1i + t3i;
    yr[4 * p + 1] = ur * c1[p] + ui * s1[p];
    yi[4 * p + 1] = ui * c1[p] - ur * s1[p];
    const double vr = t0r - t2r, vi = t0i - t2i;
    yr[4 * p + 2] = vr * c2[p] + vi * s2[p];
    yi[4 * p + 2] = vi * c2[p] - vr * s2[p];
    const double wr = t1r - t3r, wi = t1i - t3i;
    yr[4 * p + 3] = wr * c3[p] + wi * s3[p];
    yi[4 * p + 3] = wi * c3[p] - wr * s3[p];
  }
}

// The first stage of a real transform: z[k] = x[2k] + i x[2k+1] read straight
// from the interleaved samples.
QV_FFT_CLONES
void Radix4FirstPassInterleaved(const double* x, double* yr, double* yi, const Radix4Stage& st) {
  FirstPassBody<2>(x, x + 1, yr, yi, st);
}

// A later stage (s = 4^stage > 1); a fixed S > 0 lets the compiler unroll the
// short inner loops of the early stages.
template <int64_t S>
[[gnu::always_inline]] inline void GeneralPassBody(const double* __restrict xr, const double* __restrict xi,
                                                   double* __restrict yr, double* __restrict yi, int64_t s,
                                                   const Radix4Stage& st) {
  const int64_t span = S > 0 ? S : s;
  const int64_t m = st.quarter;
  const double* __restrict c1 = st.c1.data();
  const double* __restrict s1 = st.s1.data();
  const double* __restrict c2 = st.c2.data();
  const double* __restrict s2 = st.s2.data();
  const double* __restrict c3 = st.c3.data();
  const double* __restrict s3 = st.s3.data();
  for (int64_t p = 0; p < m; ++p) {
    const double w1r = c1[p], w1i = s1[p], w2r = c2[p], w2i = s2[p], w3r = c3[p], w3i = s3[p];
    const double* __restrict ar = xr + span * p;
    const double* __restrict ai = xi + span * p;
    const double* __restrict br = ar + span * m;
    const double* __restrict bi = ai + span * m;
    const double* __restrict cr = br + span * m;
    const double* __restrict ci = bi + span * m;
    const double* __restrict dr = cr + span * m;
    const double* __restrict di = ci + span * m;
    double* __restrict y0r = yr + 4 * span * p;
    double* __restrict y0i = yi + 4 * span * p;
    double* __restrict y1r = y0r + span;
    double* __restrict y1i = y0i + span;
    double* __restrict y2r = y1r + span;
    double* __restrict y2i = y1i + span;
    double* __restrict y3r = y2r + span;
    double* __restrict y3i = y2i + span;
    QV_NO_ALIAS
    for (int64_t q = 0; q < span; ++q) {
      const double t0r = ar[q] + cr[q], t0i = ai[q] + ci[q], t1r = ar[q] - cr[q], t1i = ai[q] - ci[q];
      const double t2r = br[q] + dr[q], t2i = bi[q] + di[q];
      const double t3r = bi[q] - di[q], t3i = dr[q] - br[q];
      y0r[q] = t0r + t2r;
      y0i[q] = t0i + t2i;
      const double ur = t1r + t3r, ui = t1i + t3i;
      y1r[q] = ur * w1r + ui * w1i;
      y1i[q] = ui * w1r - ur * w1i;
      const double vr = t0r - t2r, vi = t0i - t2i;
      y2r[q] = vr * w2r + vi * w2i;
      y2i[q] = vi * w2r - vr * w2i;
      const double wr = t1r - t3r, wi = t1i - t3i;
      y3r[q] = wr * w3r + wi * w3i;
      y3i[q] = wi * w3r - wr * w3i;
    }
  }
}

// One radix-4 Stockham stage from x to y: sub-transforms of n = 4q points,
// s of them interleaved (s = 4^stage). The output is in natural order after
// the last stage, so no bit reversal is needed.
QV_FFT_CLONES
void Radix4Pass(const double* __restrict xr, const double* __restrict xi, double* __restrict yr,
                double* __restrict yi, int64_t s, const Radix4Stage& st) {
  if (s == 1) {
    FirstPassBody<1>(xr, xi, yr, yi, st);
    return;
  }
  if (s == 4) {
    GeneralPassBody<4>(xr, xi, yr, yi, 4, st);
  } else if (s == 16) {
    GeneralPassBody<16>(xr, xi, yr, yi, 16, st);
  } else {
    GeneralPassBody<0>(xr, xi, yr, yi, s, st);
  }
}

// The 4-point DFT of a[first], a[first + 2], a[first + 4], a[first + 6].
[[gnu::always_inline]] inline void Dft4OfEveryOther(const double* ar, const double* ai, int first, double* yr,
                                                    double* yi) {
  const double* r = ar + first;
  const double* i = ai + first;
  const double t0r = r[0] + r[4], t0i = i[0] + i[4], t1r = r[0] - r[4], t1i = i[0] - i[4];
  const double t2r = r[2] + r[6], t2i = i[2] + i[6];
  const double t3r = i[2] - i[6], t3i = r[6] - r[2];  // -i (a2 - a6)
  yr[0] = t0r + t2r;
  yi[0] = t0i + t2i;
  yr[1] = t1r + t3r;
  yi[1] = t1i + t3i;
  yr[2] = t0r - t2r;
  yi[2] = t0i - t2i;
  yr[3] = t1r - t3r;
  yi[3] = t1i - t3i;
}

// One radix-8 Stockham stage from x to y (s >= 4): an 8-point DFT as two
// 4-point DFTs of the even and odd inputs, then the twiddles. A fixed S > 0
// lets the compiler drop the loop over the short rows of the first stage.
template <int64_t S>
[[gnu::always_inline]] inline void Radix8PassBody(const double* __restrict xr, const double* __restrict xi,
                                                  double* __restrict yr, double* __restrict yi, int64_t sRun,
                                                  const Radix8Stage& st) {
  const int64_t s = S > 0 ? S : sRun;
  const int64_t m = st.eighth;
  const double r2 = 0.70710678118654752440;
  for (int64_t p = 0; p < m; ++p) {
    double wr[8], wi[8];
    for (int k = 1; k < 8; ++k) {
      wr[k] = st.c[k - 1][p];
      wi[k] = st.s[k - 1][p];
    }
    const double* __restrict a0r = xr + s * p;
    const double* __restrict a0i = xi + s * p;
    const int64_t sm = s * m;
    double* __restrict y0r = yr + 8 * s * p;
    double* __restrict y0i = yi + 8 * s * p;
    QV_NO_ALIAS
    for (int64_t q = 0; q < s; ++q) {
      double ar[8], ai[8];
      for (int j = 0; j < 8; ++j) {
        ar[j] = a0r[q + j * sm];
        ai[j] = a0i[q + j * sm];
      }
      // E = DFT4(a0, a2, a4, a6), O = DFT4(a1, a3, a5, a7).
      double er[4], ei[4], orr[4], oi[4];
      Dft4OfEveryOther(ar, ai, 0, er, ei);
      Dft4OfEveryOther(ar, ai, 1, orr, oi);
      // O_k times W8^k.
      const double o1r = r2 * (orr[1] + oi[1]), o1i = r2 * (oi[1] - orr[1]);
      const double o2r = oi[2], o2i = -orr[2];
      const double o3r = r2 * (oi[3] - orr[3]), o3i = -r2 * (orr[3] + oi[3]);
      double xr8[8], xi8[8];
      xr8[0] = er[0] + orr[0]; xi8[0] = ei[0] + oi[0];
      xr8[4] = er[0] - orr[0]; xi8[4] = ei[0] - oi[0];
      xr8[1] = er[1] + o1r; xi8[1] = ei[1] + o1i;
      xr8[5] = er[1] - o1r; xi8[5] = ei[1] - o1i;
      xr8[2] = er[2] + o2r; xi8[2] = ei[2] + o2i;
      xr8[6] = er[2] - o2r; xi8[6] = ei[2] - o2i;
      xr8[3] = er[3] + o3r; xi8[3] = ei[3] + o3i;
      xr8[7] = er[3] - o3r; xi8[7] = ei[3] - o3i;
      y0r[q] = xr8[0];
      y0i[q] = xi8[0];
      for (int k = 1; k < 8; ++k) {
        y0r[q + k * s] = xr8[k] * wr[k] + xi8[k] * wi[k];
        y0i[q + k * s] = xi8[k] * wr[k] - xr8[k] * wi[k];
      }
    }
  }
}

QV_FFT_CLONES
void Radix8Pass(const double* __restrict xr, const double* __restrict xi, double* __restrict yr,
                double* __restrict yi, int64_t s, const Radix8Stage& st) {
  if (s == 4) {
    Radix8PassBody<4>(xr, xi, yr, yi, 4, st);
  } else {
    Radix8PassBody<0>(xr, xi, yr, yi, s, st);
  }
}

// The passes after the first, from buffer cur; returns the buffer that holds
// the result. withRadix2 false leaves a last radix-2 stage to the caller.
int LaterPasses(const FftPlan& plan, double* const bufRe[2], double* const bufIm[2], int cur, bool withRadix2 = true);

// The last stage of an odd logarithm: s = n/2 radix-2 butterflies.
QV_FFT_CLONES
void Radix2Pass(const double* __restrict xr, const double* __restrict xi, double* __restrict yr,
                double* __restrict yi, int64_t s) {
  QV_NO_ALIAS
  for (int64_t q = 0; q < s; ++q) {
    yr[q] = xr[q] + xr[q + s];
    yi[q] = xi[q] + xi[q + s];
    yr[q + s] = xr[q] - xr[q + s];
    yi[q + s] = xi[q] - xi[q + s];
  }
}

// Work arrays of the calling thread, grown once to the largest length used.
// The imaginary part starts a little past the real part's end, so that the
// two streams of one element do not fall on the same cache sets.
thread_local std::vector<double> t_work;
constexpr int64_t kWorkGap = 40;

// The work array for n points: real part at [0, n), imaginary at [n + gap, ...).
double* WorkFor(int64_t n) {
  try {
    if (static_cast<int64_t>(t_work.size()) < 2 * n + kWorkGap) t_work.resize(static_cast<size_t>(2 * n + kWorkGap));
  } catch (...) {
    return nullptr;
  }
  return t_work.data();
}

// Forward transform, unscaled, of the plan's length; false without work memory.
bool Forward(double* re, double* im, const FftPlan& plan) {
  const int64_t n = plan.n;
  if (n == 1) return true;
  double* work = WorkFor(n);
  if (!work) return false;
  double* bufRe[2] = {re, work};
  double* bufIm[2] = {im, work + n + kWorkGap};
  int cur = 0;
  if (plan.stages.empty()) {
    Radix2Pass(re, im, work, work + n + kWorkGap, 1);
    cur = 1;
  } else {
    Radix4Pass(re, im, bufRe[1], bufIm[1], 1, plan.stages[0]);
    cur = LaterPasses(plan, bufRe, bufIm, 1);
  }
  if (cur == 1) {
    std::memcpy(re, bufRe[1], static_cast<size_t>(n) * sizeof(double));
    std::memcpy(im, bufIm[1], static_cast<size_t>(n) * sizeof(double));
  }
  return true;
}

int LaterPasses(const FftPlan& plan, double* const bufRe[2], double* const bufIm[2], int cur, bool withRadix2) {
  int64_t s = 4;
  for (const Radix8Stage& st : plan.eights) {
    Radix8Pass(bufRe[cur], bufIm[cur], bufRe[1 - cur], bufIm[1 - cur], s, st);
    cur = 1 - cur;
    s *= 8;
  }
  if (plan.stages.size() > 1) {
    Radix4Pass(bufRe[cur], bufIm[cur], bufRe[1 - cur], bufIm[1 - cur], s, plan.stages[1]);
    cur = 1 - cur;
    s *= 4;
  }
  if (plan.lastRadix2 && withRadix2) {
    Radix2Pass(bufRe[cur], bufIm[cur], bufRe[1 - cur], bufIm[1 - cur], s);
    cur = 1 - cur;
  }
  return cur;
}

QV_FFT_CLONES
void Scale(double* __restrict re, double* __restrict im, int64_t n, double f) {
  for (int64_t i = 0; i < n; ++i) {
    re[i] *= f;
    im[i] *= f;
  }
}

bool ValidLength(int64_t n, int log2n, int minLog2) {
  return log2n >= minLog2 && log2n <= kFftMaxLog2 && n == (int64_t{1} << log2n);
}

// The split of a real transform of n = 2m points from Z (m points), scaled
// by f: X[k] = E + W^k O, E = (Z[k] + conj Z[m-k])/2, O = (Z[k] - conj Z[m-k])/2i,
// W = e^(-i2pi k/n), and X[n-k] = conj X[k]. Bins k and m - k are made
// together: they read the same two points of Z, and cos(pi (m-k)/m) =
// -cos(pi k/m), sin(pi (m-k)/m) = sin(pi k/m).
[[gnu::always_inline]] inline void SplitPair(double ar, double ai, double br, double bi, double c, double sn,
                                             double h, int64_t k, int64_t m, double* __restrict re,
                                             double* __restrict im) {
  const int64_t n = 2 * m, j = m - k;
  const double er = h * (ar + br), ei = h * (ai - bi);
  const double orr = h * (ai + bi), oi = -h * (ar - br);
  const double co = c * orr, so = sn * oi, ci = c * oi, sr = sn * orr;
  const double xkr = er + co + so, xki = ei + ci - sr;
  const double xjr = er - co - so, xji = ci - sr - ei;
  re[k] = xkr;
  im[k] = xki;
  re[n - k] = xkr;
  im[n - k] = -xki;
  re[j] = xjr;
  im[j] = xji;
  re[m + k] = xjr;
  im[m + k] = -xji;
}

// Bins 0, m/2 and m from Z[0] and Z[m/2] (m >= 2).
void SplitEnds(double z0r, double z0i, double zhr, double zhi, int64_t m, double f, double* re, double* im) {
  const int64_t n = 2 * m, half = m / 2;
  // The middle bin m/2 is its own partner (cos = 0, sin = 1).
  re[half] = f * zhr;
  im[half] = -f * zhi;
  re[n - half] = f * zhr;
  im[n - half] = f * zhi;
  re[0] = f * (z0r + z0i);
  im[0] = 0.0;
  re[m] = f * (z0r - z0i);
  im[m] = 0.0;
}

// The split from Z itself, or, with radix2Left (m >= 4), fused with the last
// radix-2 stage of Z: x then holds the transform before that stage,
// Z[k] = x[k] + x[k + m/2] and Z[k + m/2] = x[k] - x[k + m/2] for k < m/2.
QV_FFT_CLONES
void RealSplit(const double* __restrict xr, const double* __restrict xi, double* __restrict re,
               double* __restrict im, int64_t m, const FftPlan& plan, double f, bool radix2Left) {
  const double* __restrict cs = plan.realCos.data();
  const double* __restrict sn = plan.realSin.data();
  const double h = 0.5 * f;
  const int64_t half = m / 2;
  if (radix2Left) {
    QV_NO_ALIAS
    for (int64_t k = 1; k < half; ++k) {
      // Z[m - k] = x[half - k] - x[m - k].
      SplitPair(xr[k] + xr[k + half], xi[k] + xi[k + half], xr[half - k] - xr[m - k], xi[half - k] - xi[m - k],
                cs[k], sn[k], h, k, m, re, im);
    }
    SplitEnds(xr[0] + xr[half], xi[0] + xi[half], xr[0] - xr[half], xi[0] - xi[half], m, f, re, im);
    return;
  }
  QV_NO_ALIAS
  for (int64_t k = 1; k < half; ++k) SplitPair(xr[k], xi[k], xr[m - k], xi[m - k], cs[k], sn[k], h, k, m, re, im);
  if (m >= 2) {
    SplitEnds(xr[0], xi[0], xr[half], xi[half], m, f, re, im);
  } else {
    re[0] = f * (xr[0] + xi[0]);
    im[0] = 0.0;
    re[1] = f * (xr[0] - xi[0]);
    im[1] = 0.0;
  }
}

bool RealTransform(double* re, double* im, int64_t n, int log2n, bool normalized) {
  if (!re || !im || !ValidLength(n, log2n, 1)) return false;
  const FftPlan* plan = GetPlan(log2n - 1);
  if (!plan) return false;
  const int64_t m = n / 2;
  const double f = normalized ? 1.0 / static_cast<double>(m) : 1.0;
  // Z = the m-point transform of z[k] = x[2k] + i x[2k+1].
  if (m <= 2) {
    double zr[2], zi[2];
    for (int64_t k = 0; k < m; ++k) {
      zr[k] = re[2 * k];
      zi[k] = re[2 * k + 1];
    }
    if (!Forward(zr, zi, *plan)) return false;
    RealSplit(zr, zi, re, im, m, *plan, f, false);
  } else {
    double* work = WorkFor(m);
    if (!work) return false;
    // The passes alternate between the work array and im (free until the
    // split), arranged so that the last one ends in the work array; the first
    // reads the samples in re.
    double* bufRe[2] = {work, im};
    double* bufIm[2] = {work + m + kWorkGap, im + m};
    // A last radix-2 stage is done inside the split.
    const bool fuse = plan->lastRadix2;
    const int passes = static_cast<int>(plan->stages.size() + plan->eights.size());
    const int first = (passes - 1) % 2;
    Radix4FirstPassInterleaved(re, bufRe[first], bufIm[first], plan->stages[0]);
    LaterPasses(*plan, bufRe, bufIm, first, !fuse);
    RealSplit(bufRe[0], bufIm[0], re, im, m, *plan, f, fuse);
  }
  return true;
}

}  // namespace

bool FftPrepare(int log2n) { return GetPlan(log2n) != nullptr; }

bool Fft(double* re, double* im, int64_t n, int log2n, int direction) {
  if (!re || !im || !ValidLength(n, log2n, 0) || (direction != 1 && direction != -1)) return false;
  const FftPlan* plan = GetPlan(log2n);
  if (!plan) return false;
  if (direction == 1) return Forward(re, im, *plan);
  // The inverse is the forward transform with real and imaginary parts swapped.
  if (!Forward(im, re, *plan)) return false;
  Scale(re, im, n, 1.0 / static_cast<double>(n));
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
