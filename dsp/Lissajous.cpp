/*
 * Sizes and fills the point buffer of a Lissajous figure. Both functions reduce f1:f2 by their gcd
 * to p:q, because the figure closes after p q steps of 20 points each.
 */
#include "dsp/Lissajous.h"

#include <cmath>
#include <limits>

#include "dsp/Spectrum.h"

namespace {

int64_t Gcd(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// p q of the reduced ratio, or 0 when it does not fit.
int64_t ReducedProduct(int64_t f1, int64_t f2, int64_t* p, int64_t* q) {
  const int64_t g = Gcd(f1, f2);
  *p = f1 / g;
  *q = f2 / g;
  // Keeps p q at most INT64_MAX / 20, so that p q 20 + 1 fits; for example, f1 = 4 and f2 = 6 give
  // g = 2, p = 2, q = 3.
  if (*p > std::numeric_limits<int64_t>::max() / 20 / *q) return 0;
  return *p * *q;
}

}  // namespace

int64_t LissajousPointCount(int64_t f1, int64_t f2) {
  if (f1 < 1 || f2 < 1) return 0;
  int64_t p = 0, q = 0;
  const int64_t pq = ReducedProduct(f1, f2, &p, &q);
  return pq == 0 ? 0 : pq * 20 + 1;
}

int64_t MakeLissajousPoints(int64_t f1, LissajousPoint* points, int64_t capacity, int64_t f2, double phaseDegrees,
                            double amplitude1, double amplitude2) {
  if (!points || f1 < 1 || f2 < 1 || capacity < 2) return 0;
  int64_t p = 0, q = 0;
  const int64_t pq = ReducedProduct(f1, f2, &p, &q);
  if (pq == 0) return 0;
  // With capacity 121 for f1 = 2, f2 = 3: count = 6 (120 / 6) = 120, l = 60 and m = 40, so x runs
  // two periods, y runs three, and point 120 repeats point 0.
  const int64_t count = pq * ((capacity - 1) / pq);
  if (count == 0) return 0;
  const int64_t l = count / p, m = count / q;
  const double pi = Pi();
  const double shift = phaseDegrees * pi / 180.0;
  for (int64_t i = 0; i < count; ++i) {
    points[i].x = amplitude1 * std::sin(2.0 * pi * static_cast<double>(i % l) / static_cast<double>(l));
    points[i].y = amplitude2 * std::sin(2.0 * pi * static_cast<double>(i % m) / static_cast<double>(m) + shift);
  }
  points[capacity - 1] = points[0];
  return count;
}
