/*
 * Draws the X-Y form of the plot. For each track, the wave manager fills one reused point buffer
 * that is set to the X and left-axis ranges and the plot's pixel size. The pairs become X-Y
 * geometry, which the base class draws by exclusive-or. The read-out snaps the pointer to a figure
 * point and keeps the formatted X and Y lines.
 */
#include "plot/Adv2DPlot.h"

#include <QPainter>
#include <algorithm>

#include "plot/PlotGeometry.h"
#include "wavedata/WaveMng.h"

void Adv2DPlot::WheelZoomPlot(bool in) {
  if (in) {
    ZoomInYCentred(true, true);
    ZoomInXAtPoint(true);
  } else {
    ZoomOutYCentred(true, true);
    ZoomOutXAtPoint(true);
  }
}

bool Adv2DPlot::DrawTracks(QPainter&, QImage& frame, const IRect& plot) {
  if (m_waveMng == nullptr || plot.Width() <= 0 || plot.Height() <= 0) return true;
  // Every figure is mapped by the X axis and the left axis.
  m_points.xmin = m_xAxis.minimum, m_points.xmax = m_xAxis.maximum;
  m_points.ymin = m_leftAxis.minimum, m_points.ymax = m_leftAxis.maximum;
  m_points.widthPixels = plot.Width(), m_points.heightPixels = plot.Height();
  const std::vector<std::string> names = m_waveMng->TrackNames();
  size_t i = 0;
  // The callback yields one track per call. i survives between calls, so a name whose points
  // cannot be fetched is skipped, and false after the last name ends the drawing.
  return DrawTracesXor(frame, plot, [&](TraceGeometry* g, QPen* pen) {
    while (i < names.size()) {
      lineattribute attr;
      if (!m_waveMng->GetPlot2DPoints(names[i++], &m_points, &attr)) continue;
      const COLORREF colour = MixColorRef(static_cast<COLORREF>(attr.colour), m_gridColour, m_gridAlpha);
      *g = BuildXYGeometry(m_points.pairs.data(), m_points.count, plot, m_xAxis.minimum, m_xAxis.maximum,
                           m_leftAxis.minimum, m_leftAxis.maximum);
      *pen = MakeWinPen(attr.penStyle, attr.width, colour);
      return true;
    }
    return false;
  });
}

bool Adv2DPlot::DrawTrackReadout(QPainter& p) {
  m_readoutX = {}, m_readoutY = {};
  if (m_waveMng == nullptr) return true;
  const std::string name = CurrentTrace();
  if (name.empty() || !m_trackMode || (m_pointerX == -1 && m_pointerY == -1)) return true;
  const IRect& r = m_layout.plot;
  const XAxisInfo& xa = m_xAxis;
  const double xspan = xa.maximum - xa.minimum;
  if (r.Width() <= 0 || !(xspan > 0)) return true;
  // The figure is drawn on the left axis, so the pointer is read on it too.
  const YAxisInfo& axis = m_leftAxis;
  // Pointer column to X value: with minimum 0, span 10, left edge 50 and width 500, a pointer at
  // 300 gives 0 + 250 * 10 / 500 = 5.
  double x = xa.minimum + static_cast<double>(m_pointerX - r.left) * xspan / r.Width();
  double y = ValueAtRow(m_pointerY, axis.minimum, axis.maximum, r);
  // Without a snapped point nothing is drawn, and both read-outs stay empty.
  if (!m_waveMng->SnapTo2DPoint(name, &x, &y)) return true;
  int32_t py = 0;
  if (ReadoutY(y, axis.minimum, axis.maximum, r, &py))
    DrawReadoutMark(p, TruncPixel((x - xa.minimum) * r.Width() / xspan + r.left), py);
  ReadoutPoint rp;
  BeginReadoutLines(p, name, &rp);
  const int32_t c = rp.lineHeight, W = rp.width, B = rp.bottom;
  m_readoutX = FormatReadout('X', x, xa.ladderIndex, xa.labelFieldWidth, xa.labelPrecision);
  m_readoutY = FormatReadout('Y', y, axis.ladderIndex, axis.labelFieldWidth, axis.labelPrecision);
  DrawExponentText(p, m_readoutX, W / 100, B - 2 * c, W, B - c);
  DrawExponentText(p, m_readoutY, W / 100, B - c, W, B);
  return true;
}
