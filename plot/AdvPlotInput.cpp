// The interaction of AdvPlot: range operations on the ladder, the mouse
// modes, pointer, wheel and key events (handed to PlotMouse), the right-press
// notice to the parent, and the bitmap snapshot of a finished frame.

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "framework/WinMessage.h"
#include "platform/MessageBox.h"
#include "plot/AdvPlot.h"
#include "plot/PlotMouse.h"
#include "plot/PlotSnapshot.h"
#include "wavedata/WaveMng.h"

namespace {

// The control seen by its mouse handlers.
class AdvPlotMouseHost : public PlotMouseHost {
 public:
  // Forwards each PlotMouse request to the wrapped plot without owning it. The host itself is
  // handed to the PlotMouse that Mouse() builds.
  explicit AdvPlotMouseHost(AdvPlot* plot) : m_plot(plot) {}
  void MoveLeft(int32_t count, bool redraw) override { m_plot->MoveLeft(count, redraw); }
  void MoveRight(int32_t count, bool redraw) override { m_plot->MoveRight(count, redraw); }
  void MoveYUp(bool l, bool redraw) override { m_plot->MoveYUp(l, redraw); }
  void MoveYDown(bool l, bool redraw) override { m_plot->MoveYDown(l, redraw); }
  void ZoomInYCentred(bool l, bool redraw) override { m_plot->ZoomInYCentred(l, redraw); }
  void ZoomOutYCentred(bool l, bool redraw) override { m_plot->ZoomOutYCentred(l, redraw); }
  void ZoomInXCentred(bool redraw) override { m_plot->ZoomInXCentred(redraw); }
  void ZoomOutXCentred(bool redraw) override { m_plot->ZoomOutXCentred(redraw); }
  void ZoomInXAtPoint(bool redraw) override { m_plot->ZoomInXAtPoint(redraw); }
  void ZoomOutXAtPoint(bool redraw) override { m_plot->ZoomOutXAtPoint(redraw); }
  // The wheel zooms X about the last clicked division, through WheelZoomPlot and
  // ZoomIn/OutXAtPoint.
  void WheelOverPlot(bool in) override { m_plot->WheelZoomPlot(in); }
  // Without a wave manager, the previous-track request does nothing.
  void SelectPreviousTrack() override {
    if (m_plot->GetWaveMng() != nullptr) m_plot->GetWaveMng()->SelectPreviousVisibleTrack();
  }
  void TakeFocus() override { m_plot->setFocus(Qt::MouseFocusReason); }
  void ShowCursor(PlotCursor c) override {
    // Drag picks the drag cursor and other kinds pick the hover cursor. Arrow restores the default
    // cursor, and a null cursor leaves the current one in place.
    const QCursor* hand = c == PlotCursor::Drag ? m_plot->DragCursor() : m_plot->HoverCursor();
    if (c == PlotCursor::Arrow)
      m_plot->unsetCursor();
    else if (hand != nullptr)
      m_plot->setCursor(*hand);
  }
  void InvalidateAll() override { m_plot->Invalidate(); }
  // The parent receives WM_PLOT_RBUTTONDOWN with x in the WPARAM and y in the LPARAM, both in the
  // plot's client coordinates.
  void NotifyRightButton(int32_t x, int32_t y) override {
    SendWinMessage(m_plot->parentWidget(), WM_PLOT_RBUTTONDOWN, static_cast<WPARAM>(x), static_cast<LPARAM>(y));
  }

 private:
  AdvPlot* m_plot;
};

// Maps Qt keys onto the PlotKey set that PlotMouse handles. Tab and Shift+Tab (Backtab) both
// become Tab, and every unlisted key becomes Other.
PlotKey KeyOf(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return PlotKey::Tab;
    case Qt::Key_Left: return PlotKey::Left;
    case Qt::Key_Right: return PlotKey::Right;
    case Qt::Key_Up: return PlotKey::Up;
    case Qt::Key_Down: return PlotKey::Down;
    default: return PlotKey::Other;
  }
}

bool ShiftIn(Qt::KeyboardModifiers m) { return m.testFlag(Qt::ShiftModifier); }

}  // namespace

void AdvPlot::InitInteraction() {
  // Hover and the axis hints need every pointer move, not only drags.
  setMouseTracking(true);
  // The plot takes keyboard focus only by a click, so it gets key events only after it is clicked.
  setFocusPolicy(Qt::ClickFocus);
}

// Builds PlotMouse on first use from pointers to the plot's own layout, axes, mode flags,
// selection columns, pointer position and Shift flag. The plot and PlotMouse therefore read and
// write the same state, and a change made by one is seen by the other without copying.
PlotMouse& AdvPlot::Mouse() {
  if (!m_mouse) {
    PlotMouseFields f;
    f.layout = &m_layout;
    f.left = &m_leftAxis, f.right = &m_rightAxis, f.x = &m_xAxis;
    f.selectMode = &m_selectMode, f.trackMode = &m_trackMode, f.dragMode = &m_dragMode;
    f.selecting = &m_selecting, f.tracking = &m_tracking, f.draggingPlot = &m_draggingPlot;
    f.selectStartX = &m_selectStartX, f.selectEndX = &m_selectEndX;
    f.pointerX = &m_pointerX, f.pointerY = &m_pointerY;
    f.shiftHeld = &m_shiftHeld;
    m_mouse = std::make_unique<PlotMouse>(f, std::make_unique<AdvPlotMouseHost>(this));
  }
  return *m_mouse;
}

// Reads the modifier state at call time rather than from an event; menu and shortcut commands use
// it to choose a Y axis.
bool AdvPlot::ShiftHeldNow() const { return ShiftIn(QGuiApplication::queryKeyboardModifiers()); }

// ---------------------------------------------------------------- ranges

AxisRange AdvPlot::XRangeLocked() { return {m_xAxis.minimum, m_xAxis.maximum, m_xAxis.ladderIndex}; }

// Counterpart of XRangeLocked; both expect the caller to hold Lock().
void AdvPlot::StoreXRange(const AxisRange& r) {
  m_xAxis.minimum = r.minimum, m_xAxis.maximum = r.maximum, m_xAxis.ladderIndex = r.index;
}

// The ladder turns the requested ends into the shown range. When it refuses, the range stays as it
// was and nothing is repainted. Only the X axis band is invalidated, and only after the lock is
// released.
void AdvPlot::SetXRange(double minimum, double maximum, bool snapUp, bool redraw) {
  IRect band;  // read under the lock: a resize on the UI thread moves it
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    AxisRange r = XRangeLocked();
    if (!SetRangeOnLadder(&r, minimum, maximum, m_xAxis.divisions, snapUp, false)) return;
    StoreXRange(r);
    band = m_xAxis.band;
  }
  if (redraw) InvalidateRect(band);
}

void AdvPlot::GetXRange(double* minimum, double* maximum) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  *minimum = m_xAxis.minimum;
  *maximum = m_xAxis.maximum;
}

// Shifts the X range by dx without repainting; a refused scroll leaves the range unchanged.
void AdvPlot::ScrollX(double dx) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  AxisRange r = XRangeLocked();
  if (ScrollRange(&r, dx, m_xAxis.divisions)) StoreXRange(r);
}

namespace {

// One step of an axis along the ladder within the pan limit, under the lock.
template <class Axis>
bool MoveOnLadder(std::recursive_mutex& lock, Axis& a, bool raise) {
  std::lock_guard<std::recursive_mutex> g(lock);
  AxisRange r{a.minimum, a.maximum, a.ladderIndex};
  if (!MoveRangeOneStep(&r, raise)) return false;
  // Only the ends are written back; the ladder index, and so the step size, stays as it was.
  a.minimum = r.minimum, a.maximum = r.maximum;
  return true;
}

// One zoom of an axis on the ladder within its bounds, under the lock.
template <class Axis>
bool ZoomOnLadder(std::recursive_mutex& lock, Axis& a, bool in, ZoomKind kind, LadderBounds bounds,
                  int32_t division = 0) {
  std::lock_guard<std::recursive_mutex> g(lock);
  AxisRange r{a.minimum, a.maximum, a.ladderIndex};
  if (!ZoomRange(&r, in, kind, a.divisions, bounds, division)) return false;
  // A zoom changes the step, so the new ladder index is stored together with the ends.
  a.minimum = r.minimum, a.maximum = r.maximum, a.ladderIndex = r.index;
  return true;
}

}  // namespace

// The traces move left: the range rises by one step.
void AdvPlot::MoveLeft(int32_t, bool redraw) {
  // Each call moves exactly one step whatever the count. The plot is repainted only when redraw is
  // set and the move was accepted.
  if (MoveOnLadder(Lock(), m_xAxis, true) && redraw) Invalidate();
}
void AdvPlot::MoveRight(int32_t, bool redraw) {
  if (MoveOnLadder(Lock(), m_xAxis, false) && redraw) Invalidate();
}
// The traces move up: the range falls by one step.
void AdvPlot::MoveYUp(bool leftAxis, bool redraw) {
  // leftAxis chooses the left or the right Y axis. Up lowers that axis's range, so its traces rise
  // on screen.
  if (MoveOnLadder(Lock(), leftAxis ? m_leftAxis : m_rightAxis, false) && redraw) Invalidate();
}
void AdvPlot::MoveYDown(bool leftAxis, bool redraw) {
  if (MoveOnLadder(Lock(), leftAxis ? m_leftAxis : m_rightAxis, true) && redraw) Invalidate();
}

// With Shift held when the command runs, the right Y axis moves; otherwise the left one moves.
void AdvPlot::MoveUp() { MoveYUp(!ShiftHeldNow(), true); }
void AdvPlot::MoveDown() { MoveYDown(!ShiftHeldNow(), true); }

void AdvPlot::ZoomToSelection(bool redraw) {
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    AxisRange r = XRangeLocked();
    const IRect& p = m_layout.plot;
    // An empty selection (a click, or no selection at all) keeps the view.
    if (!ZoomRangeToColumns(&r, m_selectStartX, m_selectEndX, p.left, p.Width(), m_xAxis.divisions)) return;
    StoreXRange(r);
    // After the zoom, the selection spans the whole plot area, which is the new view.
    m_selectStartX = p.left, m_selectEndX = p.right;
  }
  if (redraw) Invalidate();
}

// The X division nearest m_xAxis.lastClickX within the plot area. It is the fixed point of the
// point zooms and therefore of the wheel.
int32_t AdvPlot::LastClickDivision() const {
  return DivisionNearest(m_xAxis.lastClickX, m_layout.plot.left, m_layout.plot.Width(), m_xAxis.divisions);
}

// The X zooms differ only in their fixed point: zero, the last clicked division or the centre.
// Each stays within XZoomBounds and repaints only when the range changed.
void AdvPlot::ZoomInX(bool redraw) {
  if (ZoomOnLadder(Lock(), m_xAxis, true, ZoomKind::AboutZero, XZoomBounds()) && redraw) Invalidate();
}
void AdvPlot::ZoomOutX(bool redraw) {
  if (ZoomOnLadder(Lock(), m_xAxis, false, ZoomKind::AboutZero, XZoomBounds()) && redraw) Invalidate();
}
void AdvPlot::ZoomInXAtPoint(bool redraw) {
  if (ZoomOnLadder(Lock(), m_xAxis, true, ZoomKind::AtDivision, XZoomBounds(), LastClickDivision()) && redraw)
    Invalidate();
}
void AdvPlot::ZoomOutXAtPoint(bool redraw) {
  if (ZoomOnLadder(Lock(), m_xAxis, false, ZoomKind::AtDivision, XZoomBounds(), LastClickDivision()) && redraw)
    Invalidate();
}
void AdvPlot::ZoomInXCentred(bool redraw) {
  if (ZoomOnLadder(Lock(), m_xAxis, true, ZoomKind::Centred, XZoomBounds()) && redraw) Invalidate();
}
void AdvPlot::ZoomOutXCentred(bool redraw) {
  if (ZoomOnLadder(Lock(), m_xAxis, false, ZoomKind::Centred, XZoomBounds()) && redraw) Invalidate();
}
// The Y zooms take the same path on the left axis (l true) or the right axis, within YZoomBounds.
void AdvPlot::ZoomInY(bool l, bool redraw) {
  if (ZoomOnLadder(Lock(), l ? m_leftAxis : m_rightAxis, true, ZoomKind::AboutZero, YZoomBounds()) && redraw)
    Invalidate();
}
void AdvPlot::ZoomOutY(bool l, bool redraw) {
  if (ZoomOnLadder(Lock(), l ? m_leftAxis : m_rightAxis, false, ZoomKind::AboutZero, YZoomBounds()) && redraw)
    Invalidate();
}
void AdvPlot::ZoomInYCentred(bool l, bool redraw) {
  if (ZoomOnLadder(Lock(), l ? m_leftAxis : m_rightAxis, true, ZoomKind::Centred, YZoomBounds()) && redraw)
    Invalidate();
}
void AdvPlot::ZoomOutYCentred(bool l, bool redraw) {
  if (ZoomOnLadder(Lock(), l ? m_leftAxis : m_rightAxis, false, ZoomKind::Centred, YZoomBounds()) && redraw)
    Invalidate();
}
// The menu zooms choose their axis by Shift, as MoveUp and MoveDown do.
void AdvPlot::ZoomInYActive() { ZoomInY(!ShiftHeldNow(), true); }
void AdvPlot::ZoomOutYActive() { ZoomOutY(!ShiftHeldNow(), true); }
void AdvPlot::WheelZoomPlot(bool in) { in ? ZoomInXAtPoint(true) : ZoomOutXAtPoint(true); }

// ---------------------------------------------------------------- modes

void AdvPlot::SetSelectMode(bool on) { Mouse().SetSelectMode(on, CanSelectRange()); }
// Mode changes go through PlotMouse, which holds the mode flags by pointer; the select mode also
// receives CanSelectRange.
void AdvPlot::SetTrackMode(bool on) { Mouse().SetTrackMode(on); }
void AdvPlot::SetDragMode(bool on) { Mouse().SetDragMode(on); }

// ---------------------------------------------------------------- events

void AdvPlot::mousePressEvent(QMouseEvent* e) {
  // position() is fractional; toPoint rounds it to the whole pixel that PlotMouse works in.
  const QPoint p = e->position().toPoint();
  const bool shift = ShiftIn(e->modifiers());
  // Other buttons reach only the base handler.
  if (e->button() == Qt::LeftButton)
    Mouse().LeftDown(p.x(), p.y(), shift);
  else if (e->button() == Qt::RightButton)
    Mouse().RightDown(p.x(), p.y(), shift);
  QWidget::mousePressEvent(e);
}

void AdvPlot::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Only a left release is forwarded; the right button acts on its press alone.
  if (e->button() == Qt::LeftButton) Mouse().LeftUp(p.x(), p.y(), ShiftIn(e->modifiers()));
  QWidget::mouseReleaseEvent(e);
}

void AdvPlot::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Mouse().Move(p.x(), p.y(), ShiftIn(e->modifiers()));
  QWidget::mouseMoveEvent(e);
}

// A double-click is no second press: it starts nothing.
void AdvPlot::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void AdvPlot::wheelEvent(QWheelEvent* e) {
  // Only the vertical wheel delta is used. Accepting the event keeps it from propagating to the
  // parent widget.
  Mouse().Wheel(e->angleDelta().y());
  e->accept();
}

void AdvPlot::keyPressEvent(QKeyEvent* e) {
  Mouse().KeyDown(KeyOf(e->key()), ShiftIn(e->modifiers()));
  // Passed on, so that the view and its shortcuts see the key too.
  QWidget::keyPressEvent(e);
}

void AdvPlot::keyReleaseEvent(QKeyEvent* e) {
  // A release passes on only the current Shift state, not the key.
  Mouse().KeyUp(ShiftIn(e->modifiers()));
  QWidget::keyReleaseEvent(e);
}

void AdvPlot::leaveEvent(QEvent* e) {
  Mouse().Leave();
  QWidget::leaveEvent(e);
}

bool AdvPlot::event(QEvent* e) {
  // Tab would move the focus away; in the plot it picks the previous trace.
  if (e->type() == QEvent::KeyPress && KeyOf(static_cast<QKeyEvent*>(e)->key()) == PlotKey::Tab) {
    // Returning true marks the event handled, so QWidget::event never uses this Tab for a focus
    // change.
    keyPressEvent(static_cast<QKeyEvent*>(e));
    return true;
  }
  return QWidget::event(e);
}

// ---------------------------------------------------------------- snapshot

void AdvPlot::RequestSnapshot(const std::string& path) {
  // Flag and path are set first, so that the next finished frame writes the file.
  m_snapshotPending = true;
  m_snapshotPath = path;
  if (!isVisible()) {
    // A hidden plot does not paint: its frame is rendered for the file now.
    QImage frame;
    // When rendering fails, the request stays pending and the next finished frame writes it.
    if (RenderFrame(&frame)) WritePendingSnapshot(frame);
    return;
  }
  // A visible plot writes the file from OnFrameFinished after this repaint.
  Invalidate();
}

void AdvPlot::OnFrameFinished(const QImage& frame) { WritePendingSnapshot(frame); }

void AdvPlot::WritePendingSnapshot(const QImage& frame) {
  // One write per request: the flag is cleared before saving, so later frames write nothing until
  // a new request arrives.
  if (!m_snapshotPending) return;
  m_snapshotPending = false;
  const std::string path = std::move(m_snapshotPath);
  // A moved-from string is not guaranteed to be empty, so the path is cleared explicitly.
  m_snapshotPath.clear();
  // On a failed save, ReportSnapshotFailure is given the path and the plot.
  if (!SaveSnapshotBmp(frame, path)) ReportSnapshotFailure(path, this);
}
