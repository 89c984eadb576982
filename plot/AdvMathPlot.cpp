/*
 * Gives the plot an X axis kept as a MathXRange (range, zoom factor and base range) instead of a
 * ladder position. Each X change copies that range out of the axis under the lock. A MathRanges
 * function then changes the copy, and the copy is stored back only when the function reports a
 * change. The repaint is requested after the lock is released. The X labels and the X read-out are
 * plain fixed-point numbers.
 */
#include "plot/AdvMathPlot.h"

#include <QPainter>

#include "plot/PlotGeometry.h"

// The caller holds the lock. This method and StoreMathRange move the same five axis fields.
MathXRange AdvMathPlot::MathRangeLocked() {
  const XAxisInfo& a = XAxis();
  return {a.minimum, a.maximum, a.zoomFactor, a.baseMinimum, a.baseMaximum};
}

void AdvMathPlot::StoreMathRange(const MathXRange& r) {
  XAxisInfo& a = XAxis();
  a.minimum = r.minimum, a.maximum = r.maximum, a.zoomFactor = r.zoomFactor;
  a.baseMinimum = r.baseMinimum, a.baseMaximum = r.baseMaximum;
}

MathXRange AdvMathPlot::GetMathXRange() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  return MathRangeLocked();
}

template <class F>
void AdvMathPlot::ChangeX(bool redraw, F&& change) {
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    MathXRange r = MathRangeLocked();
    // A change that returns false leaves the axis and the window untouched.
    if (!change(r)) return;
    StoreMathRange(r);
  }
  // Requested outside the lock; from a non-UI thread Invalidate only queues the repaint.
  if (redraw) Invalidate();
}

void AdvMathPlot::SetXRange(double minimum, double maximum, bool, bool redraw) {
  IRect band;  // read under the lock: a resize on the UI thread moves it
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    MathXRange r = MathRangeLocked();
    // SetMathRange alone decides the ends; the snap argument is ignored.
    if (!SetMathRange(&r, minimum, maximum, XAxis().divisions)) return;
    StoreMathRange(r);
    band = XAxis().band;
  }
  if (redraw) InvalidateRect(band);
}

// The traces move left: the range rises by one division.
void AdvMathPlot::MoveLeft(int32_t, bool redraw) {
  // The count argument is unused; MoveMathRange decides the step from the division count.
  ChangeX(redraw, [this](MathXRange& r) { return MoveMathRange(&r, true, XAxis().divisions); });
}

void AdvMathPlot::MoveRight(int32_t, bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) { return MoveMathRange(&r, false, XAxis().divisions); });
}

void AdvMathPlot::ZoomToSelection(bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) {
    const IRect& p = m_layout.plot;
    if (!ZoomMathRangeToColumns(&r, m_selectStartX, m_selectEndX, p.left, p.Width(), XAxis().divisions))
      return false;
    // After a successful zoom the selection spans the whole plot, from its left edge to its right
    // edge.
    m_selectStartX = p.left, m_selectEndX = p.right;
    return true;
  });
}

void AdvMathPlot::ZoomInX(bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) { return ZoomMathRange(&r, true, ZoomKind::AboutZero, XAxis().divisions); });
}

void AdvMathPlot::ZoomOutX(bool redraw) {
  ChangeX(redraw,
          [this](MathXRange& r) { return ZoomMathRange(&r, false, ZoomKind::AboutZero, XAxis().divisions); });
}

void AdvMathPlot::ZoomInXAtPoint(bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) {
    // The zoom is anchored at the division of the last click.
    return ZoomMathRange(&r, true, ZoomKind::AtDivision, XAxis().divisions, LastClickDivision());
  });
}

void AdvMathPlot::ZoomOutXAtPoint(bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) {
    return ZoomMathRange(&r, false, ZoomKind::AtDivision, XAxis().divisions, LastClickDivision());
  });
}

void AdvMathPlot::ZoomInXCentred(bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) { return ZoomMathRange(&r, true, ZoomKind::Centred, XAxis().divisions); });
}

void AdvMathPlot::ZoomOutXCentred(bool redraw) {
  ChangeX(redraw, [this](MathXRange& r) { return ZoomMathRange(&r, false, ZoomKind::Centred, XAxis().divisions); });
}

// Plain labels of range / n per division, with the axis's own precision; no zero line.
AdvPlot::AxisLabelScale AdvMathPlot::XLabelScale(XAxisInfo& a) {
  // The step is the range divided by the division count, with at least one division: 0 to 100 over
  // 10 divisions labels 0, 10, …, 100. The fourth field turns off the X zero line.
  return {a.minimum, (a.maximum - a.minimum) / std::max(1, a.divisions), true, false};
}

bool AdvMathPlot::DrawTrackReadout(QPainter& p) {
  m_readoutX = {}, m_readoutY = {};
  if (GetWaveMng() == nullptr) return true;
  const std::string name = CurrentTrace();
  if (name.empty() || !m_trackMode || (m_pointerX == -1 && m_pointerY == -1)) return true;
  ReadoutPoint rp;
  if (!BeginTrackReadout(p, name, &rp)) return true;
  const XAxisInfo& xa = XAxis();
  // X is a plain fixed-point number with no exponent part; Y goes through the ladder formatter
  // like the base read-out.
  m_readoutX = {"X:" + FormatFixed(rp.x, xa.labelFieldWidth, xa.labelPrecision), {}};
  m_readoutY = FormatReadout('Y', rp.value, rp.axis->ladderIndex, rp.axis->labelFieldWidth, rp.axis->labelPrecision);
  const int32_t c = rp.lineHeight, W = rp.width, B = rp.bottom;
  DrawExponentText(p, m_readoutX, W / 100, B - 2 * c, W, B - c);
  DrawExponentText(p, m_readoutY, W / 100, B - c, W, B);
  return true;
}
