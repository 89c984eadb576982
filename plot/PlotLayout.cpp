/*
 * Lays out a plot for a W x H client area. Each margin is a fraction of the size, capped in
 * pixels; the spacing per division follows from the plot's size, and the bands and label areas are
 * placed around the plot.
 */
#include "plot/PlotLayout.h"

#include <algorithm>

PlotLayout ComputePlotLayout(int32_t W, int32_t H, int32_t xDivisions, int32_t yDivisions) {
  PlotLayout l;
  l.client = {0, 0, W, H};
  IRect& p = l.plot;
  // E.g. H 600 gives top min(100, 80) = 80 and bottom 600 - min(75, 70) = 530.
  p.top = std::min(H / 6, 80);
  p.bottom = H - std::min(H / 8, 70);
  p.left = std::min(W / 8, 110);
  p.right = W - std::min(W / 8, 110);
  l.pixelsPerXDivision = static_cast<double>(p.Width()) / std::max(1, xDivisions);
  l.pixelsPerYDivision = static_cast<double>(p.Height()) / std::max(1, yDivisions);

  l.leftBand = {0, p.top, p.left - 1, p.bottom};
  l.leftLabel = {p.left - 6 - (2 * (p.left - 1)) / 3, p.top, p.left - 6, p.bottom};
  l.rightBand = {p.right + 1, p.top, W, p.bottom};
  l.rightLabel = {p.right + 6, p.top, p.right + 6 + (2 * (W - p.right - 1)) / 3, p.bottom};
  l.titleBand = {0, 0, W, p.top};
  l.bottomBand = {p.left, p.bottom, p.right, H};
  l.bottomLabel = {p.left, p.bottom + 5, p.right, p.bottom + 5 + (2 * (H - p.bottom)) / 3};
  l.legend = {p.left + p.Width() / 20, p.top - p.Height() / 15, p.left + p.Width() / 5, p.top + p.Height() / 15};
  return l;
}
