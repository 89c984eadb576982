#include "wavedata/SampleSpan.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace samplespan {
namespace {

template <typename T>
void Convert(const uint8_t* p, int64_t n, double* out) {
  for (int64_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, p + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
    out[i] = static_cast<double>(v);
  }
}

// The range of n >= 1 int32 samples. The live sources' blocks are scanned
// at every write of a trace, so the scan has a variant for the wider vector
// units, chosen once at the first call (by hand: a resolver that runs while
// the program is being loaded would run before the sanitizers' runtimes).
inline __attribute__((always_inline)) void RangeInt32Body(const uint8_t* p, int64_t n, int32_t* outLo,
                                                          int32_t* outHi) {
  int32_t lo, hi;
  // Both bounds are seeded from the first sample, which is why n must be at least 1.
  std::memcpy(&lo, p, sizeof lo);
  hi = lo;
  for (int64_t i = 1; i < n; ++i) {
    int32_t v;
    std::memcpy(&v, p + i * 4, sizeof v);
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  *outLo = lo;
  *outHi = hi;
}

// The same body compiled with AVX2 enabled; it is called only when the CPU reports AVX2.
__attribute__((target("avx2"))) void RangeInt32Avx2(const uint8_t* p, int64_t n, int32_t* lo, int32_t* hi) {
  RangeInt32Body(p, n, lo, hi);
}

void RangeInt32Plain(const uint8_t* p, int64_t n, int32_t* lo, int32_t* hi) { RangeInt32Body(p, n, lo, hi); }

void RangeInt32(const uint8_t* p, int64_t n, int32_t* lo, int32_t* hi) {
  // A function-local static: the CPU check runs once, at the first call, and later calls reuse it.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  (avx2 ? RangeInt32Avx2 : RangeInt32Plain)(p, n, lo, hi);
}

template <typename T>
void Widen(const uint8_t* p, int64_t n, double* mn, double* mx) {
  if (n <= 0) return;
  if constexpr (std::is_same_v<T, int32_t>) {
    int32_t lo, hi;
    RangeInt32(p, n, &lo, &hi);
    // The range is merged into the caller's pair, so repeated calls widen one running range.
    if (lo < *mn) *mn = lo;
    if (hi > *mx) *mx = hi;
  } else if constexpr (std::numeric_limits<T>::is_integer) {
    T lo, hi;
    std::memcpy(&lo, p, sizeof(T));
    hi = lo;
    for (int64_t i = 1; i < n; ++i) {
      T v;
      std::memcpy(&v, p + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    if (lo < *mn) *mn = lo;
    if (hi > *mx) *mx = hi;
  } else {
    // Starts from the caller's bounds instead of the first sample, so a leading NaN cannot seed lo
    // or hi. Example: {NaN, 2, -1} from (+inf, -inf) gives (-1, 2).
    double lo = *mn, hi = *mx;
    for (int64_t i = 0; i < n; ++i) {
      T v;
      std::memcpy(&v, p + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
      const double d = static_cast<double>(v);
      // Comparisons with NaN are false, so NaN never enters.
      if (d < lo) lo = d;
      if (d > hi) hi = d;
    }
    *mn = lo;
    *mx = hi;
  }
}

}  // namespace

bool ToDouble(const void* data, SampleType type, int64_t first, int64_t n, double* out) {
  const int bps = sampletype::BytesPerSample(type);
  if (bps == 0) return false;
  // first counts samples, so it is scaled by the sample size: Int16 at first 10 starts 20 bytes
  // in.
  const auto* p = static_cast<const uint8_t*>(data) + first * bps;
  switch (type) {
    case sampletype::Int8: Convert<int8_t>(p, n, out); break;
    case sampletype::Int16: Convert<int16_t>(p, n, out); break;
    case sampletype::Int32:
    case sampletype::Int32Live: Convert<int32_t>(p, n, out); break;
    case sampletype::Float32: Convert<float>(p, n, out); break;
    // Any other type with a nonzero sample size is read as doubles.
    default: Convert<double>(p, n, out); break;
  }
  return true;
}

bool MinMax(const void* data, SampleType type, int64_t first, int64_t n, double* mn, double* mx) {
  const int bps = sampletype::BytesPerSample(type);
  if (bps == 0) return false;
  const auto* p = static_cast<const uint8_t*>(data) + first * bps;
  switch (type) {
    case sampletype::Int8: Widen<int8_t>(p, n, mn, mx); break;
    case sampletype::Int16: Widen<int16_t>(p, n, mn, mx); break;
    case sampletype::Int32:
    case sampletype::Int32Live: Widen<int32_t>(p, n, mn, mx); break;
    case sampletype::Float32: Widen<float>(p, n, mn, mx); break;
    default: Widen<double>(p, n, mn, mx); break;
  }
  return true;
}

}  // namespace samplespan
