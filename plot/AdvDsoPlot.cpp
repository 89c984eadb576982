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
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    AxisRange r = XRangeLocked();
    if (!SetRangeOnLadder(&r, minimum, maximum, XAxis().divisions, snapUp, true)) return;
    StoreXRange(r);
  }
  if (redraw) InvalidateRect(XAxis().band);
}

bool AdvDsoPlot::DrawYAxes(QPainter& p) {
  if (LeftAxis().visible) DrawDsoYAxis(p, LeftAxis(), true);
  if (RightAxis().visible) DrawDsoYAxis(p, RightAxis(), false);
  return true;
}

void AdvDsoPlot::DrawDsoYAxis(QPainter& p, YAxisInfo& a, bool leftSide) {
  const DsoScale scale = DsoYScale(a.ladderIndex, m_units);
  a.caption = scale.caption;
  a.labelPrecision = scale.precision;
  const IRect& r = PlotRect();
  const int32_t x = leftSide ? r.left - 1 : r.right + 1;
  const int32_t dir = leftSide ? -1 : 1;
  const double pp = a.pixelsPerDivision;
  const int32_t n = a.divisions;
  const double step = LadderStep(a.ladderIndex) / scale.divisor;
  const double offset = a.minimum / scale.divisor;

  p.setPen(MakeWinPen(0, 2, a.axisColour));
  p.drawLine(x, r.bottom, x, r.top);
  if (a.majorTicks) {
    for (int32_t y : MajorTicks(r.top, pp, n)) p.drawLine(x, y, x + dir * 5, y);
    if (a.minorTicks)
      for (int32_t y : YMinorTicks(r, pp, n)) p.drawLine(x, y, x + dir * 2, y);
  }
  if (a.majorTicks || a.minorTicks) {
    p.setFont(MakeFont(a.labelFontFace, a.labelFontHeight, 100));
    p.setPen(QColorFromColorRef(a.labelColour));
    const int32_t h = QFontMetrics(p.font()).height();
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t yi = YLabelRow(r, pp, i);
      const QString t = ToQString(FormatFixed(offset + i * step, a.labelFieldWidth, a.labelPrecision));
      const QRect box = leftSide ? QRect(a.band.left, yi - h / 2, x - 5 - a.band.left, 2 * (h / 2))
                                 : QRect(x + 8, yi - h / 2, std::max(0, a.band.right - x - 8), 2 * (h / 2));
      p.drawText(box, (leftSide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t);
    }
  }
  int32_t zy = 0;
  if (YZeroLine(r, offset, step, n, &zy)) {
    p.setPen(MakeWinPen(2, 1, 0xFFFFFF));
    p.drawLine(r.left + 1, zy, r.right - 1, zy);
  }
  const int32_t bw = a.band.Width();
  p.setFont(MakeFont(a.captionFontFace, std::min(a.captionFontHeight, bw / 4), 600));
  p.setPen(QColorFromColorRef(a.labelColour));
  const QFontMetrics fm(p.font());
  const QString cap = ToQString(a.caption);
  const int32_t cx = fm.horizontalAdvance(cap), cy = fm.height();
  const int32_t c = leftSide ? a.band.left + bw / 3 - cy / 2 : x + (2 * bw) / 3 - cy / 2;
  p.save();
  p.translate(c + cy / 2, r.top + r.Height() / 2);
  p.rotate(-90);
  p.drawText(QRect(-cx / 2 - 1, -cy / 2, cx + 2, cy), Qt::AlignCenter | Qt::TextSingleLine, cap);
  p.restore();
}

bool AdvDsoPlot::DrawXAxis(QPainter& p) {
  XAxisInfo& a = XAxis();
  if (!a.visible) return true;
  const DsoScale scale = DsoXScale(a.ladderIndex);
  a.caption = scale.caption;
  a.labelPrecision = scale.precision;
  const IRect& r = PlotRect();
  const int32_t y0 = r.bottom;
  const double pp = a.pixelsPerDivision;
  const int32_t n = a.divisions;
  const double step = LadderStep(a.ladderIndex) / scale.divisor;
  const double offset = a.minimum / scale.divisor;
  p.setPen(MakeWinPen(0, 2, a.axisColour));
  p.drawLine(r.left, y0, r.right, y0);
  if (a.majorTicks) {
    for (int32_t x : MajorTicks(r.left, pp, n)) p.drawLine(x, y0, x, y0 + 5);
    if (a.minorTicks)
      for (int32_t x : XMinorTicks(r, pp, n)) p.drawLine(x, y0, x, y0 + 2);
  }
  if (a.majorTicks || a.minorTicks) {
    p.setFont(MakeFont(a.labelFontFace, a.labelFontHeight, 100));
    p.setPen(QColorFromColorRef(a.labelColour));
    const int32_t half = TruncPixel(pp / 2);
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t xi = TruncPixel(r.left + i * pp);
      const QString t = ToQString(FormatFixed(offset + i * step, a.labelFieldWidth, a.labelPrecision));
      p.drawText(QRect(xi - half, y0 + 2, 2 * half, a.band.bottom - y0 - 2),
                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, t);
    }
  }
  if (a.captionShown) {
    const int32_t bh = a.band.Height();
    p.setFont(MakeFont(a.captionFontFace, std::min(a.captionFontHeight, bh / 3), 600));
    p.setPen(QColorFromColorRef(a.labelColour));
    const int32_t h2 = QFontMetrics(p.font()).height();
    const int32_t mid = y0 + (2 * bh) / 3 + 2;
    p.drawText(QRect(r.left, mid - h2 / 2, r.Width(), 2 * (h2 / 2)), Qt::AlignCenter | Qt::TextSingleLine,
               ToQString(a.caption));
  }
  return true;
}

bool AdvDsoPlot::DrawTrackReadout(QPainter& p) {
  m_readoutX.clear(), m_readoutY.clear();
  WaveMng* wm = GetWaveMng();
  if (wm == nullptr) return true;
  const std::string name = CurrentTrace();
  if (name.empty() || !m_trackMode || (m_pointerX == -1 && m_pointerY == -1)) return true;
  const IRect& r = PlotRect();
  const XAxisInfo& xa = XAxis();
  const int32_t bandH = xa.band.Height();
  const int32_t c = std::min(m_readoutFontHeight, (2 * bandH) / 5);
  const YAxisInfo& axis = wm->GetTrackAxis(name) > 0 ? RightAxis() : LeftAxis();
  double v = ValueAtRow(m_pointerY, axis.minimum, axis.maximum, r);
  int32_t column = m_pointerX - r.left;
  if (!wm->SnapToTrackPoint(name, &column, &v)) return true;
  p.setPen(MakeWinPen(0, 1, m_crossColour));
  int32_t y = 0;
  if (ReadoutY(v, axis.minimum, axis.maximum, r, &y)) {
    const int32_t x = r.left + column;
    p.drawLine(x - 3, y - 3, x + 4, y + 4);
    p.drawLine(x + 3, y - 3, x - 4, y + 4);
  }
  const double xv = r.Width() > 0 ? xa.minimum + (xa.maximum - xa.minimum) * column / r.Width() : xa.minimum;
  m_readoutX = DsoXReadout(xv, xa.ladderIndex);
  m_readoutY = DsoYReadout(v, axis.ladderIndex, m_units, axis.labelFieldWidth);
  p.setFont(MakeFont("Times New Roman", c, 100));
  p.setPen(QColorFromColorRef(static_cast<COLORREF>(wm->GetTrackColor(name))));
  const int32_t W = Layout().client.Width(), B = Layout().client.Height() - bandH / 6;
  p.drawText(QRect(W / 100, B - 2 * c, W - W / 100, c), Qt::AlignLeft | Qt::AlignTop, ToQString(m_readoutX));
  p.drawText(QRect(W / 100, B - c, W - W / 100, c), Qt::AlignLeft | Qt::AlignTop, ToQString(m_readoutY));
  return true;
}
