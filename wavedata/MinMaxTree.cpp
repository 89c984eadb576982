/*
 * Flat is an array-backed complete tree whose leaves start at index Leaves(). MinMaxTree spreads
 * its leaves over Flats of kSegment leaves, and leaf s of m_top holds segment s's root. Every
 * change to segment leaves ends in UpdateTop, because Query takes the whole segments between its
 * ends from m_top.
 */
#include "wavedata/MinMaxTree.h"

#include <algorithm>

#include "wavedata/SampleSpan.h"

using samplespan::kNoMax;
using samplespan::kNoMin;

MinMaxTree::Flat::Flat(int64_t leaves) {
  // Rounds up to a power of two: 5 leaves give cap 8 and 16 slots, and 0 leaves give cap 1 and two
  // slots.
  int64_t cap = 1;
  while (cap < leaves) cap *= 2;
  m_mn.assign(static_cast<size_t>(2 * cap), kNoMin);
  m_mx.assign(static_cast<size_t>(2 * cap), kNoMax);
}

void MinMaxTree::Flat::Grow(int64_t n) {
  const int64_t old = Leaves();
  if (n <= old) return;
  Flat bigger(n);
  const int64_t cap = bigger.Leaves();
  // Only the leaf half is copied, into the bigger tree's leaf half. The inner nodes move with the
  // capacity, so the loop below rebuilds them bottom up.
  std::copy(m_mn.begin() + old, m_mn.end(), bigger.m_mn.begin() + cap);
  std::copy(m_mx.begin() + old, m_mx.end(), bigger.m_mx.begin() + cap);
  for (int64_t i = cap - 1; i >= 1; --i) {
    bigger.m_mn[static_cast<size_t>(i)] =
        std::min(bigger.m_mn[static_cast<size_t>(2 * i)], bigger.m_mn[static_cast<size_t>(2 * i + 1)]);
    bigger.m_mx[static_cast<size_t>(i)] =
        std::max(bigger.m_mx[static_cast<size_t>(2 * i)], bigger.m_mx[static_cast<size_t>(2 * i + 1)]);
  }
  *this = std::move(bigger);
}

void MinMaxTree::Flat::Set(int64_t first, int64_t n, const double* mn, const double* mx, int64_t stride) {
  if (n <= 0) return;
  const int64_t cap = Leaves();
  for (int64_t i = 0; i < n; ++i) {
    m_mn[static_cast<size_t>(cap + first + i)] = mn[i * stride];
    m_mx[static_cast<size_t>(cap + first + i)] = mx[i * stride];
  }
  // These are the parents of the first and last leaf written. Each pass halves both, so each level
  // above the run is recomputed once, up to root 1.
  int64_t lo = (cap + first) / 2, hi = (cap + first + n - 1) / 2;
  while (lo >= 1) {
    for (int64_t i = lo; i <= hi; ++i) {
      m_mn[static_cast<size_t>(i)] = std::min(m_mn[static_cast<size_t>(2 * i)], m_mn[static_cast<size_t>(2 * i + 1)]);
      m_mx[static_cast<size_t>(i)] = std::max(m_mx[static_cast<size_t>(2 * i)], m_mx[static_cast<size_t>(2 * i + 1)]);
    }
    lo /= 2;
    hi /= 2;
  }
}

void MinMaxTree::Flat::Query(int64_t lo, int64_t hi, double* mn, double* mx) const {
  // Starts from the caller's pair, so a query widens *mn and *mx rather than replacing them;
  // MinMaxTree::Query chains segments this way.
  double a = *mn, b = *mx;
  const int64_t cap = Leaves();
  const double* pmn = m_mn.data();
  const double* pmx = m_mx.data();
  // Half-open bottom-up walk: an odd l is a right child, taken alone, and so is the node just left
  // of an odd r. Example with cap 8 and leaves [1, 4): l=9, r=12 takes node 9, then l=5, r=6 takes
  // node 5 (leaves 2 and 3), then l=3, r=3 stops.
  for (int64_t l = lo + cap, r = hi + cap; l < r; l /= 2, r /= 2) {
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
  *mn = a;
  *mx = b;
}

void MinMaxTree::UpdateTop(int64_t firstSegment, int64_t lastSegment) {
  for (int64_t s = firstSegment; s <= lastSegment; ++s) {
    const Flat& seg = *m_segments[static_cast<size_t>(s)];
    const double mn = seg.RootMin(), mx = seg.RootMax();
    m_top.Set(s, 1, &mn, &mx, 1);
  }
}

void MinMaxTree::ClearLeaves(int64_t from, int64_t to) {
  const std::vector<double> noMin(static_cast<size_t>(kSegment), kNoMin), noMax(static_cast<size_t>(kSegment), kNoMax);
  for (int64_t i = from; i < to;) {
    // Splits at segment borders: clearing 4000 to 5000 empties 96 leaves of segment 0, then 904 of
    // segment 1.
    const int64_t s = i / kSegment, off = i % kSegment, n = std::min(to - i, kSegment - off);
    m_segments[static_cast<size_t>(s)]->Set(off, n, noMin.data(), noMax.data(), 1);
    i += n;
  }
  if (from < to) UpdateTop(from / kSegment, (to - 1) / kSegment);
}

void MinMaxTree::Resize(int64_t n) {
  n = std::max<int64_t>(0, n);
  const int64_t segments = (n + kSegment - 1) / kSegment;
  if (n < m_size) {
    // Whole segments past the end go; the rest of the last one is emptied.
    m_segments.resize(static_cast<size_t>(segments));
    ClearLeaves(n, std::min(m_size, segments * kSegment));
    const double mn = kNoMin, mx = kNoMax;
    // m_top keeps its size, so the leaves of dropped segments are set empty to keep them out of
    // its ranges.
    for (int64_t s = segments; s < m_top.Leaves(); ++s) m_top.Set(s, 1, &mn, &mx, 1);
  }
  // A tree that fits in one segment keeps it as small as its leaves (a live
  // view's track has a few dozen); with more, every segment is whole.
  const int64_t firstLeaves = segments == 1 ? n : kSegment;
  // A lone first segment grows only to n. Once a second one is needed, it grows to a whole
  // kSegment, because Query offsets each segment by s * kSegment.
  if (!m_segments.empty()) m_segments[0]->Grow(firstLeaves);
  while (static_cast<int64_t>(m_segments.size()) < segments)
    m_segments.push_back(std::make_unique<Flat>(m_segments.empty() ? firstLeaves : kSegment));
  m_top.Grow(segments);
  m_size = n;
}

void MinMaxTree::Set(int64_t first, int64_t n, const double* pairs) {
  if (n <= 0) return;
  for (int64_t i = first; i < first + n;) {
    const int64_t s = i / kSegment, off = i % kSegment, count = std::min(first + n - i, kSegment - off);
    const double* p = pairs + 2 * (i - first);
    m_segments[static_cast<size_t>(s)]->Set(off, count, p, p + 1, 2);
    i += count;
  }
  UpdateTop(first / kSegment, (first + n - 1) / kSegment);
}

void MinMaxTree::Query(int64_t lo, int64_t hi, double* mn, double* mx) const {
  double a = kNoMin, b = kNoMax;
  lo = std::max<int64_t>(0, lo);
  hi = std::min(hi, m_size);
  if (lo < hi) {
    const int64_t s0 = lo / kSegment, s1 = (hi - 1) / kSegment;
    if (s0 == s1) {
      m_segments[static_cast<size_t>(s0)]->Query(lo - s0 * kSegment, hi - s0 * kSegment, &a, &b);
    } else {
      m_segments[static_cast<size_t>(s0)]->Query(lo - s0 * kSegment, kSegment, &a, &b);
      // Segments strictly between s0 and s1 are read from m_top's leaves, one per segment.
      if (s1 > s0 + 1) m_top.Query(s0 + 1, s1, &a, &b);
      m_segments[static_cast<size_t>(s1)]->Query(0, hi - s1 * kSegment, &a, &b);
    }
  }
  *mn = a;
  *mx = b;
}
