#pragma once
// Kernels of the filters: polynomial products and sums of rational functions
// (for expanding filter sections into one transfer function), the causal FIR
// convolution and the section recursions. Polynomials are in ascending powers.
// Sections are stored one after the other, m + 1 coefficients each:
// H_k(z) = (b_k[0] + ... + b_k[m] z^m) / (a_k[0] + ... + a_k[m] z^m), a_k[m] = 1
// (never read).

#include <cstdint>

// double -> int32 truncated toward zero, saturated to the int32 range; NaN -> 0.
int32_t SaturateToInt32(double v);

// out[0..m+n] := p (degree n) times q (degree m). out must not overlap p or q.
void PolyMultiply(const double* p, int m, int n, const double* q, double* out);

// num1/den1 (degree n) + num2/den2 (degree m): den := den1 den2,
// num := num1 den2 + den1 num2, both of degree m + n. Outputs must not overlap
// the inputs. Functions returning bool give false when work memory is short.
bool RationalAdd(int m, int n, const double* den1, const double* num1, const double* den2, const double* num2,
                 double* denOut, double* numOut);

// y[i] = sum over j <= min(taps - 1, i) of h[j] x[i - j] (no history before the
// block), then x[i] := y[i] truncated and saturated to int32. In place.
void FirConvolve(int64_t taps, const double* h, int32_t* x, int64_t count);

// The block through section 0, its output through section 1, and so on; the
// result times the gain. Zero state before the block; in place.
// y[i] = b[m] x[i] + sum over f = 1..m, i-f >= 0 of (b[m-f] x[i-f] - a[m-f] y[i-f]).
// Returns false (block unchanged) when the work array cannot be had.
bool IirFilterCascade(double gain, const double* b, const double* a, int m, int sections, double* x,
                      int64_t count);

// Every section filters the same input; the outputs are added and the sum is
// multiplied by the gain. In place.
bool IirFilterParallel(double gain, const double* b, const double* a, int m, int sections, double* x,
                       int64_t count);

// The same filters with the caller's work array of at least kIirWorkPerSample
// x count doubles (its contents are overwritten), so a caller that keeps one
// filters every block without allocating. False when work is null.
constexpr int64_t kIirWorkPerSample = 2;
bool IirFilterCascade(double gain, const double* b, const double* a, int m, int sections, double* x,
                      int64_t count, double* work);
bool IirFilterParallel(double gain, const double* b, const double* a, int m, int sections, double* x,
                       int64_t count, double* work);

// One transfer function of degree K m from cascaded sections: the products of
// the numerators and of the denominators. With K <= 1 section 0 is copied.
bool ExpandCascade(int m, int sections, const double* b, const double* a, double* num, double* den);

// One transfer function of degree K m from parallel sections: the sum of the
// sections' rational functions. With K <= 1 section 0 is copied.
bool ExpandParallel(int m, int sections, const double* b, const double* a, double* num, double* den);
