// The records' tree against a plain scan of the same leaves, while it grows
// from one leaf past several segments, shrinks and grows again.

#include "wavedata/MinMaxTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Leaves {
  std::vector<double> mn, mx;
  void Range(int64_t lo, int64_t hi, double* a, double* b) const {
    *a = INFINITY, *b = -INFINITY;
    for (int64_t i = std::max<int64_t>(0, lo); i < std::min<int64_t>(hi, static_cast<int64_t>(mn.size())); ++i)
      *a = std::min(*a, mn[static_cast<size_t>(i)]), *b = std::max(*b, mx[static_cast<size_t>(i)]);
  }
};

}  // namespace

TEST(MinMaxTree, AgreesWithAScanWhileItGrowsShrinksAndGrowsAgain) {
  constexpr int64_t S = MinMaxTree::kSegment;
  MinMaxTree tree;
  Leaves plain;
  std::mt19937_64 rng(7);
  auto check = [&](int64_t size) {
    ASSERT_EQ(tree.Size(), size);
    std::vector<std::pair<int64_t, int64_t>> ranges = {{0, size}, {-5, size + 5}, {S - 1, S + 1}, {S, 2 * S},
                                                      {size - 1, size}, {size, size + 3}};
    for (int k = 0; k < 200; ++k) {
      const int64_t a = static_cast<int64_t>(rng() % static_cast<uint64_t>(size + 1));
      const int64_t b = static_cast<int64_t>(rng() % static_cast<uint64_t>(size + 1));
      ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (const auto& [lo, hi] : ranges) {
      double a, b, ea, eb;
      tree.Query(lo, hi, &a, &b);
      plain.Range(lo, hi, &ea, &eb);
      ASSERT_EQ(a, ea) << size << " [" << lo << ", " << hi << ")";
      ASSERT_EQ(b, eb) << size << " [" << lo << ", " << hi << ")";
    }
  };
  // Appends as a track does: room for more leaves, then the new records.
  auto append = [&](int64_t n) {
    const int64_t first = tree.Size();
    tree.Resize(first + n);
    std::vector<double> pairs;
    for (int64_t i = 0; i < n; ++i) {
      const double lo = static_cast<double>(static_cast<int64_t>(rng() % 20001) - 10000);
      const double hi = lo + static_cast<double>(rng() % 100);
      pairs.push_back(lo), pairs.push_back(hi);
      plain.mn.push_back(lo), plain.mx.push_back(hi);
    }
    tree.Set(first, n, pairs.data());
  };
  for (int64_t n : {int64_t{1}, int64_t{40}, S - 41, int64_t{1}, int64_t{1}, 2 * S + 17, int64_t{5}}) {
    append(n);
    check(tree.Size());
  }
  // Records rewritten across a segment boundary.
  const double pair[4] = {-20000, -19999, 20000, 20001};
  tree.Set(S - 1, 2, pair);
  plain.mn[S - 1] = -20000, plain.mx[S - 1] = -19999, plain.mn[S] = 20000, plain.mx[S] = 20001;
  check(tree.Size());
  // Shrinking empties what it drops; growing again starts from empty leaves.
  for (int64_t size : {S + 3, int64_t{10}, int64_t{0}}) {
    tree.Resize(size);
    plain.mn.resize(static_cast<size_t>(size)), plain.mx.resize(static_cast<size_t>(size));
    check(size);
  }
  tree.Resize(3 * S);
  plain.mn.assign(3 * S, INFINITY), plain.mx.assign(3 * S, -INFINITY);
  check(3 * S);
  append(S / 2);
  check(tree.Size());
}
