#pragma once
// A segment tree of (min, max) pairs: the summary records of a whole track
// laid end to end, so that the range of any run of records is found in
// O(log n). Pairs without data are (+inf, -inf) and drop out of every range.
//
// The leaves live in segments of kSegment leaves, each a complete tree of
// its own, under a small tree of the segments' ranges. A growing track adds
// segments and never moves the leaves it has: growth costs one segment's
// memory, not a copy of the whole tree, because it happens under the track
// registry's lock while a paint may wait for it.

#include <cstdint>
#include <memory>
#include <vector>

class MinMaxTree {
 public:
  static constexpr int64_t kSegment = 4096;

  // Makes room for n leaves (keeps the leaves below n, empties the rest).
  void Resize(int64_t n);
  int64_t Size() const { return m_size; }
  // Sets leaves [first, first + n) from (min, max) pairs and updates the
  // nodes above them.
  void Set(int64_t first, int64_t n, const double* pairs);
  // Range of leaves [lo, hi); (+inf, -inf) when none holds data.
  void Query(int64_t lo, int64_t hi, double* mn, double* mx) const;

 private:
  // A complete tree over a power-of-two number of leaves: node i has the
  // children 2i and 2i + 1, the leaves start at Leaves().
  class Flat {
   public:
    explicit Flat(int64_t leaves = 0);
    int64_t Leaves() const { return static_cast<int64_t>(m_mn.size() / 2); }
    void Set(int64_t first, int64_t n, const double* mn, const double* mx, int64_t stride);
    void Query(int64_t lo, int64_t hi, double* mn, double* mx) const;
    // The range of all leaves.
    double RootMin() const { return m_mn.size() > 1 ? m_mn[1] : m_mn[0]; }
    double RootMax() const { return m_mx.size() > 1 ? m_mx[1] : m_mx[0]; }
    // Grows to at least n leaves, keeping the leaves it has.
    void Grow(int64_t n);

   private:
    std::vector<double> m_mn, m_mx;
  };

  void ClearLeaves(int64_t from, int64_t to);
  void UpdateTop(int64_t firstSegment, int64_t lastSegment);

  int64_t m_size = 0;
  std::vector<std::unique_ptr<Flat>> m_segments;
  Flat m_top{1};  // leaf s: the range of segment s
};
