#include "wavedata/MinMaxTree.h"

#include <algorithm>

#include "wavedata/SampleSpan.h"

using samplespan::kNoMax;
using samplespan::kNoMin;

void MinMaxTree::Resize(int64_t n) {
  n = std::max<int64_t>(0, n);
  if (n > m_cap) {
    int64_t cap = std::max<int64_t>(1, m_cap);
    while (cap < n) cap *= 2;
    std::vector<double> mn(static_cast<size_t>(2 * cap), kNoMin), mx(static_cast<size_t>(2 * cap), kNoMax);
    for (int64_t i = 0; i < m_size; ++i) {
      mn[static_cast<size_t>(cap + i)] = m_mn[static_cast<size_t>(m_cap + i)];
      mx[static_cast<size_t>(cap + i)] = m_mx[static_cast<size_t>(m_cap + i)];
    }
    for (int64_t i = cap - 1; i >= 1; --i) {
      mn[static_cast<size_t>(i)] = std::min(mn[static_cast<size_t>(2 * i)], mn[static_cast<size_t>(2 * i + 1)]);
      mx[static_cast<size_t>(i)] = std::max(mx[static_cast<size_t>(2 * i)], mx[static_cast<size_t>(2 * i + 1)]);
    }
    m_mn.swap(mn);
    m_mx.swap(mx);
    m_cap = cap;
    m_size = n;
    return;
  }
  if (n < m_size) {
    std::vector<double> empty(static_cast<size_t>(2 * (m_size - n)));
    for (size_t i = 0; i < empty.size(); i += 2) empty[i] = kNoMin, empty[i + 1] = kNoMax;
    Set(n, m_size - n, empty.data());
  }
  m_size = n;
}

void MinMaxTree::Set(int64_t first, int64_t n, const double* pairs) {
  if (n <= 0) return;
  for (int64_t i = 0; i < n; ++i) {
    m_mn[static_cast<size_t>(m_cap + first + i)] = pairs[2 * i];
    m_mx[static_cast<size_t>(m_cap + first + i)] = pairs[2 * i + 1];
  }
  int64_t lo = (m_cap + first) / 2, hi = (m_cap + first + n - 1) / 2;
  while (lo >= 1) {
    for (int64_t i = lo; i <= hi; ++i) {
      m_mn[static_cast<size_t>(i)] = std::min(m_mn[static_cast<size_t>(2 * i)], m_mn[static_cast<size_t>(2 * i + 1)]);
      m_mx[static_cast<size_t>(i)] = std::max(m_mx[static_cast<size_t>(2 * i)], m_mx[static_cast<size_t>(2 * i + 1)]);
    }
    lo /= 2;
    hi /= 2;
  }
}

void MinMaxTree::Query(int64_t lo, int64_t hi, double* mn, double* mx) const {
  double a = kNoMin, b = kNoMax;
  lo = std::max<int64_t>(0, lo);
  hi = std::min(hi, m_size);
  if (lo < hi) {
    const double* pmn = m_mn.data();
    const double* pmx = m_mx.data();
    for (int64_t l = lo + m_cap, r = hi + m_cap; l < r; l /= 2, r /= 2) {
      if (l & 1) {
        a = std::min(a, pmn[l]);
        b = std::max(b, pmx[l]);
        ++l;
      }
      if (r & 1) {
        --r;
        a = std::min(a, pmn[r]);
        b = std::max(b, pmx[r]);
      }
    }
  }
  *mn = a;
  *mx = b;
}
