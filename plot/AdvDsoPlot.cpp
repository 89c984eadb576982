/*
 * Specialises the plot for oscilloscope units. Setting the X range goes through the scale ladder
 * under the lock. Both axes take their caption, precision and divisor from the DSO scale tables.
 * The track read-out formats X and Y with units and keeps the lines it drew.
 */
#include "plot/AdvDsoPlot.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "plot/AxisFormat.h"
#include "plot/PlotGeometry.h"
#include "plot/ScaleLadder.h"
#include "wavedata/WaveMng.h"

void AdvDsoPlot::SetUnits(bool on) {
  m_units = on;
  Invalidate();
}

void AdvDsoPlot::SetXRange(double minimum, double maximum, bool snapUp, bool redraw) {
  IRect band;  // read under the lock: a resize on the UI thread moves it
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    AxisRange r = XRangeLocked();
    // A range the ladder rejects leaves the axis unchanged and asks for no repaint.
    if (!SetRangeOnLadder(&r, minimum, maximum, XAxis().divisions, snapUp, true)) return;
    StoreXRange(r);
    band = XAxis().band;
  }
  if (redraw) InvalidateRect(band);
}

AdvPlot::AxisLabelScale AdvDsoPlot::YLabelScale(YAxisInfo& a) {
  const DsoScale scale = DsoYScale(a.ladderIndex, m_units);
  a.caption = scale.caption;
  a.labelPrecision = scale.precision;
  // Plain labels: offset and step are the axis minimum and the ladder step divided by the scale's
  // divisor, so a minimum of -5 and a step of 1 with divisor 1000 label from -0.005 in steps of
  // 0.001.
  return {a.minimum / scale.divisor, LadderStep(a.ladderIndex) / scale.divisor, true};
}

// The time axis draws no zero line.
AdvPlot::AxisLabelScale AdvDsoPlot::XLabelScale(XAxisInfo& a) {
  const DsoScale scale = DsoXScale(a.ladderIndex);
  a.caption = scale.caption;
  a.labelPrecision = scale.precision;
  return {a.minimum / scale.divisor, LadderStep(a.ladderIndex) / scale.divisor, true, false};
}

bool AdvDsoPlot::DrawTrackReadout(QPainter& p) {
  // Cleared first so that a paint which draws no read-out leaves both empty.
  m_readoutX.clear(), m_readoutY.clear();
  if (GetWaveMng() == nullptr) return true;
  const std::string name = CurrentTrace();
  if (name.empty() || !m_trackMode || (m_pointerX == -1 && m_pointerY == -1)) return true;
  ReadoutPoint rp;
  if (!BeginTrackReadout(p, name, &rp)) return true;
  m_readoutX = DsoXReadout(rp.x, XAxis().ladderIndex);
  m_readoutY = DsoYReadout(rp.value, rp.axis->ladderIndex, m_units, rp.axis->labelFieldWidth);
  const int32_t c = rp.lineHeight, W = rp.width, B = rp.bottom;
  p.drawText(QRect(W / 100, B - 2 * c, W - W / 100, c), Qt::AlignLeft | Qt::AlignTop, ToQString(m_readoutX));
  p.drawText(QRect(W / 100, B - c, W - W / 100, c), Qt::AlignLeft | Qt::AlignTop, ToQString(m_readoutY));
  return true;
}
