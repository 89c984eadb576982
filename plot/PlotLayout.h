#pragma once
// Where everything of a plot lies for a client area of W x H pixels.

#include <cstdint>

#include "plot/PlotRecords.h"

struct PlotLayout {
  IRect client;
  IRect plot;                      // inside the axes
  double pixelsPerXDivision = 0, pixelsPerYDivision = 0;
  IRect leftBand, leftLabel;
  IRect rightBand, rightLabel;
  IRect titleBand;
  IRect bottomBand, bottomLabel;
  IRect legend;                    // straddles the plot's top edge near its left end
};

// A resize lays out anew only above 50 x 20 pixels.
constexpr bool LayoutSizeQualifies(int32_t width, int32_t height) { return width > 50 && height > 20; }

// The layout of a client area (0, 0, W, H) with the given division counts
// (each at least 1).
PlotLayout ComputePlotLayout(int32_t width, int32_t height, int32_t xDivisions, int32_t yDivisions);
