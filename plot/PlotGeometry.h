#pragma once
// Pixel geometry of a plot's grid, ticks, zero lines, drag arrows and traces,
// and the colours derived from its settings. No painter involved.

#include <array>
#include <cstdint>
#include <vector>

#include "framework/ColorRef.h"
#include "plot/PlotRecords.h"
#include "wavedata/plotpoints.h"

// Saturating double -> pixel: truncation toward zero, NaN -> 0, limited to
// +-kPixelLimit so that values far outside an axis still give drawable
// coordinates (the painter clips them).
constexpr int32_t kPixelLimit = 1 << 22;
int32_t TruncPixel(double v);

// Grid lines: x = trunc(plot left + i x ppx) for i = 0..divisions, leaving
// out those beyond plot right + 1 (and the same for y).
std::vector<int32_t> GridXs(const IRect& plot, double pixelsPerDivision, int32_t divisions);
std::vector<int32_t> GridYs(const IRect& plot, double pixelsPerDivision, int32_t divisions);

// Major tick positions start + i x p (i = 0..n), truncated.
std::vector<int32_t> MajorTicks(int32_t start, double pixelsPerDivision, int32_t divisions);
// Y minor ticks: y + k x p / 5 (k = 1..4) after every major tick above the
// plot's bottom.
std::vector<int32_t> YMinorTicks(const IRect& plot, double pixelsPerDivision, int32_t divisions);
// X minor ticks: x_i + k x p / 5 (k = 0..4) within plot left .. plot right.
std::vector<int32_t> XMinorTicks(const IRect& plot, double pixelsPerDivision, int32_t divisions);

// Every how many divisions plain X labels are drawn: 1 while the widest
// label stays gap pixels clear of its neighbours, else the fewest divisions
// that keep it so, a divisor of the division count where one fits (both
// ends keep their labels).
int32_t LabelStride(int32_t widest, int32_t gap, double pixelsPerDivision, int32_t divisions);

// How many lines the top-right corner texts move down (0 to 2) so that none
// comes within gap pixels of the top-left text on its line. left and right
// are the widths of each side's first and second line (0 for an empty
// line); the left lines start at x = 2, the right ones end at width - 2.
int32_t RightCornerShift(const std::array<int32_t, 2>& left, const std::array<int32_t, 2>& right, int32_t width,
                         int32_t gap);

// The row of label i of a Y axis: plot bottom - trunc(i x p).
int32_t YLabelRow(const IRect& plot, double pixelsPerDivision, int32_t i);

// The zero line of an axis whose labels run from minimum in n steps of
// `step`: false when 0 lies outside minimum .. minimum + n x step.
bool YZeroLine(const IRect& plot, double minimum, double step, int32_t divisions, int32_t* y);
bool XZeroLine(const IRect& plot, double minimum, double step, int32_t divisions, int32_t* x);

// Trace mapping of a value on an axis: plot bottom - trunc(plot height x
// (v - min) / (max - min)). False for a non-finite value or an empty axis range.
bool TraceY(double v, double axisMin, double axisMax, const IRect& plot, int32_t* y);
// The read-out's mapping, which truncates after subtracting.
bool ReadoutY(double v, double axisMin, double axisMax, const IRect& plot, int32_t* y);
// The value under a pointer row on an axis.
double ValueAtRow(int32_t row, double axisMin, double axisMax, const IRect& plot);

// Colours.
COLORREF LegendShadowColour(COLORREF background, COLORREF legend);
COLORREF DragHintColour(COLORREF background, COLORREF hint);

// The two 7-point arrows of a drag hint in a label rectangle: up and down
// for a Y axis (vertical = true), left and right for the X axis.
using HintArrow = std::array<IPoint, 7>;
std::array<HintArrow, 2> DragHintArrows(const IRect& labelRect, bool vertical);

// What one trace draws, in window pixels.
struct TraceGeometry {
  std::vector<std::array<IPoint, 2>> bars;   // min-max bars of an envelope
  std::vector<std::vector<IPoint>> lines;    // connected runs of points
  std::vector<IPoint> squares;               // centres of the 3 x 3 sample marks
};

// The pixels a geometry can touch, grown by margin on every side (empty
// when it draws nothing), and a rectangle limited to another.
IRect GeometryBounds(const TraceGeometry& g, int32_t margin);
IRect ClipRect(const IRect& r, const IRect& limit);

// The geometry of a point list on an axis range: with at least half a
// sample per pixel vertical bars where min and max differ and a line through
// the minima, else lines between the samples with a mark on each but the
// last. Only the list's len entries are read; a negative column or a
// non-finite value breaks the line.
TraceGeometry BuildTraceGeometry(const plotpoints& points, const IRect& plot, double axisMin, double axisMax);

// The geometry of an X-Y figure of count (x, y) pairs on an X range and a Y
// range: each point maps to plot left + trunc(width (x - xmin) / (xmax -
// xmin)), plot bottom - trunc(height (y - ymin) / (ymax - ymin)); a point on
// the previous point's pixel is skipped, every other one is joined to it,
// and the previous point gets a 3 x 3 mark (top-left corner on the point)
// when it lies 3 or more pixels right of or below the new one. Segments
// that leave the plot are cut at its edges (grown by a small margin), so
// points far outside an axis still draw the right lines; a non-finite point
// breaks the figure. Empty for an empty range or fewer than two points.
TraceGeometry BuildXYGeometry(const double* pairs, int64_t count, const IRect& plot, double xmin, double xmax,
                              double ymin, double ymax);
