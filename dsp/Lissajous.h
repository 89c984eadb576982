#pragma once
// The points of a Lissajous figure of two sines with whole frequencies.

#include <cstdint>

struct LissajousPoint {
  double x = 0.0;
  double y = 0.0;
};

// Points to allocate for the figure of f1 against f2: (f1/g)(f2/g) 20 + 1 with
// g = gcd(f1, f2); 0 when either frequency is below 1.
int64_t LissajousPointCount(int64_t f1, int64_t f2);

// Fills count = p q ((capacity - 1) / (p q)) points (p = f1/g, q = f2/g):
// x = amplitude1 sin(2 pi (i mod l)/l), y = amplitude2 sin(2 pi (i mod m)/m +
// phase pi/180) with l = count/p, m = count/q; the point at capacity - 1 then
// repeats point 0, closing the figure. Returns count; 0 (nothing written) when
// a frequency is below 1 or the capacity holds no whole figure.
int64_t MakeLissajousPoints(int64_t f1, LissajousPoint* points, int64_t capacity, int64_t f2, double phaseDegrees,
                            double amplitude1, double amplitude2);
