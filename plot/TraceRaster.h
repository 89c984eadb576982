#pragma once
// Draws traces into a frame by exclusive-or, one trace at a time: every
// pixel a trace covers is combined with the frame once, in the trace's
// colour, however many of its bars, lines and marks cover it, and only
// pixels inside the plot area are touched.
//
// The pixels are those QPainter draws for the geometry with the trace's pen
// on a black image clipped to the plot area. Vertical bars of a plain pen
// (solid, one pixel wide) are kept as one span per column, as QPainter
// draws them (from the upper end down to, not including, the lower end; a
// bar of no length is one pixel); everything else is drawn by QPainter
// into a coverage mask (RGB32, the format QPainter draws fastest). One pass
// then combines spans and mask with the frame, visiting in each band of
// columns only the rows its spans and marks can reach. Trace pens are
// opaque.

#include <QImage>
#include <QPen>
#include <climits>
#include <cstdint>
#include <vector>

#include "plot/PlotGeometry.h"
#include "plot/PlotRecords.h"

class TraceRaster {
 public:
  // Combines the trace `g`, drawn in `pen`, with the plot area `plot` of
  // `frame` (window pixels). False when the mask cannot be made.
  bool Draw(QImage& frame, const IRect& plot, const TraceGeometry& g, const QPen& pen);

  // Rows [top, end) of a band of columns; none when top >= end.
  struct RowRange {
    int32_t top = INT32_MAX, end = INT32_MIN;
  };

 private:
  bool PrepareMask(const IRect& plot);
  void Combine(QImage& frame, const IRect& plot, uint32_t colour);

  QImage m_mask;                      // plot-sized, black outside a trace being drawn
  IRect m_maskPlot{};                 // the plot area the mask was made for
  std::vector<int32_t> m_top, m_end;  // per column: the bar span [top, end), none when equal
  std::vector<RowRange> m_spanRows, m_maskRows;  // per band: the rows its spans, its mask reach
  std::vector<uint64_t> m_reached, m_masked;      // per band, at one row: reached, masked
  // A row where a band starts or stops being reached (or masked).
  struct Edge {
    int32_t row;
    uint32_t band;
    bool masked;
  };
  std::vector<Edge> m_edges;  // in order of rows
  std::vector<std::array<IPoint, 2>> m_rest;  // the bars left to the painter
  std::vector<QPoint> m_run;                  // one line at a time, for the painter
};
