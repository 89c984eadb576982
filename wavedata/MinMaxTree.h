#pragma once
// A segment tree of (min, max) pairs: the summary records of a whole track
// laid end to end, so that the range of any run of records is found in
// O(log n). Pairs without data are (+inf, -inf) and drop out of every range.

#include <cstdint>
#include <vector>

class MinMaxTree {
 public:
  // Makes room for n leaves (keeps the leaves below n, empties the rest).
  void Resize(int64_t n);
  int64_t Size() const { return m_size; }
  // Sets leaves [first, first + n) from (min, max) pairs and updates the
  // nodes above them.
  void Set(int64_t first, int64_t n, const double* pairs);
  // Range of leaves [lo, hi); (+inf, -inf) when none holds data.
  void Query(int64_t lo, int64_t hi, double* mn, double* mx) const;

 private:
  int64_t m_size = 0;
  int64_t m_cap = 0;         // a power of two >= m_size
  std::vector<double> m_mn;  // node i: children 2i, 2i + 1; leaves from m_cap
  std::vector<double> m_mx;
};
