/*
 * Holds one block of (x, y) point pairs for a two-dimensional plot inside fixed x and y bounds:
 * SetPoints fills the pair array, SnapTo2DPoint searches it and GetPlot2DPoints copies it out, and
 * both refuse until SetPoints has marked the block present.
 */
#include "wavedata/Wave2DTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A negative point count becomes 0; the pairs start as zeros, two doubles per point.
Wave2DTrack::Wave2DTrack(int64_t pointCount, const WaveTrackInfo& info, const lineattribute& attr,
                         double xmin, double xmax, double ymin, double ymax)
    : AbsWaveTrack(kName, 1, std::max<int64_t>(0, pointCount), info, attr, nullptr),
      m_xmin(xmin), m_xmax(xmax), m_ymin(ymin), m_ymax(ymax),
      m_pairs(static_cast<size_t>(2 * std::max<int64_t>(0, pointCount)), 0.0) {}

bool Wave2DTrack::GetExtent(double* start, double* length) const {
  *start = m_xmin;
  *length = m_xmax - m_xmin;
  return true;
}

bool Wave2DTrack::SetPoints(const double* pairs, int64_t start, int64_t count) {
  if (count == 0) return true;
  // Comparing count with m_blockLen - start keeps start + count from overflowing.
  if (pairs == nullptr || start < 0 || count < 0 || count > m_blockLen - start) return false;
  std::memcpy(m_pairs.data() + 2 * start, pairs, static_cast<size_t>(count) * 2 * sizeof(double));
  // Any stored range marks the block present, even when other points are still zero.
  m_blockCount = 1;
  return true;
}

bool Wave2DTrack::SnapTo2DPoint(double* x, double* y) const {
  if (!m_attr.visible || m_blockCount == 0) return false;
  size_t best = 0;
  double bestD = INFINITY;
  for (size_t i = 0; i < m_pairs.size(); i += 2) {
    // The distance is |dx| + |dy|; on a tie the earlier point is kept.
    const double d = std::fabs(m_pairs[i] - *x) + std::fabs(m_pairs[i + 1] - *y);
    if (d < bestD) bestD = d, best = i;
  }
  *x = m_pairs[best];
  *y = m_pairs[best + 1];
  return true;
}

bool Wave2DTrack::GetPlot2DPoints(plot2dpoints* points, lineattribute* attrOut) {
  if (points == nullptr || !m_attr.visible || m_blockCount == 0) return false;
  const double dx = std::min(m_xmax, points->xmax) - std::max(m_xmin, points->xmin);
  const double dy = std::min(m_ymax, points->ymax) - std::max(m_ymin, points->ymin);
  const double pixels = static_cast<double>(points->widthPixels) * points->heightPixels;
  // The overlap area of the track's and the view's bounds per pixel, e.g. 10 by 4 units over 100
  // by 40 pixels gives 0.01.
  points->unitsPerPixel = pixels > 0 ? dx * dy / pixels : 0.0;
  points->Resize(static_cast<int32_t>(std::min<int64_t>(m_blockLen, INT32_MAX / 2)));
  std::copy(m_pairs.begin(), m_pairs.begin() + 2 * points->count, points->pairs.begin());
  if (attrOut != nullptr) *attrOut = m_attr;
  return true;
}
