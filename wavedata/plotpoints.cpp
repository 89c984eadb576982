/*
 * Builds and queries per-column point lists: a new list starts with every column unused, CopyFrom
 * takes over only a list of equal width, and SnapToPoint scans filled entries pairwise.
 */
#include "wavedata/plotpoints.h"

#include <algorithm>
#include <cmath>

plotpoints::plotpoints(int32_t width_)
    : width(std::max(0, width_)),
      columns(static_cast<size_t>(width), -1),
      mins(static_cast<size_t>(width), 0.0),
      maxs(static_cast<size_t>(width), 0.0) {}

bool plotpoints::CopyFrom(const plotpoints& other) {
  if (other.width != width) return false;
  *this = other;
  return true;
}

bool plotpoints::SnapToPoint(int32_t* column, double* y) const {
  const int32_t x = *column;
  // The scan stops at the first unused column, so entries after a gap are never reached.
  const int32_t used = std::min(len, width);
  for (int32_t i = 0; i + 1 < used; ++i) {
    const int32_t a = columns[static_cast<size_t>(i)], b = columns[static_cast<size_t>(i) + 1];
    if (a < 0 || b < 0) break;
    if (a <= x && x <= b) {
      const size_t k = (x - a < b - x) ? static_cast<size_t>(i) : static_cast<size_t>(i) + 1;
      *column = columns[k];
      *y = (std::fabs(*y - mins[k]) < std::fabs(*y - maxs[k])) ? mins[k] : maxs[k];
      return true;
    }
  }
  return false;
}

void plot2dpoints::Resize(int32_t count_) {
  count_ = std::max(0, count_);
  // Reallocating also zeroes every pair.
  if (count_ != count || pairs.size() != static_cast<size_t>(2 * count_)) {
    pairs.assign(static_cast<size_t>(2 * count_), 0.0);
    count = count_;
  }
}
