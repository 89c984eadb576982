/*
 * Handles the plot's pointer and keys through the pointers in m_f and the host's callbacks.
 * LeftDown ends every axis drag, starts one on the first draggable axis whose label holds the
 * press, then sets the active mode's flag inside the plot. Move hovers or drags each axis, then
 * applies the mode, setting the cursor once and invalidating once. A drag asks the host for one
 * step each time the pointer has moved a division's worth of pixels.
 */
#include "plot/PlotMouse.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// -1 in both start fields means no drag, and IsDragging checks this as well as the flag.
template <class Axis>
void StopAxisDrag(Axis& a) {
  a.dragStartX = a.dragStartY = -1;
  a.dragging = false;
}

template <class Axis>
bool StartAxisDrag(Axis& a, int32_t x, int32_t y) {
  // The || chain in LeftDown stops at the first axis that starts, so at most one axis drags.
  if (!a.draggable || !a.labelRect.Contains(x, y)) return false;
  a.dragging = true;
  a.dragStartX = x, a.dragStartY = y;
  return true;
}

template <class Axis>
bool IsDragging(const Axis& a) {
  return a.dragging && !(a.dragStartX == -1 && a.dragStartY == -1);
}

}  // namespace

// A refused request changes nothing; turning a mode off clears only its own flag.
void PlotMouse::SetSelectMode(bool on, bool canSelect) {
  if (on && !canSelect) return;
  *m_f.selectMode = on;
  if (on) *m_f.trackMode = *m_f.dragMode = false;
}

void PlotMouse::SetTrackMode(bool on) {
  *m_f.trackMode = on;
  if (on) *m_f.selectMode = *m_f.dragMode = false;
}

void PlotMouse::SetDragMode(bool on) {
  *m_f.dragMode = on;
  if (on) *m_f.selectMode = *m_f.trackMode = false;
}

// Stopping every drag first means a press elsewhere never leaves a stale one. lastClickX is
// recorded even outside the plot.
void PlotMouse::LeftDown(int32_t x, int32_t y, bool shift) {
  *m_f.shiftHeld = shift;
  m_host->TakeFocus();
  StopAxisDrag(*m_f.left), StopAxisDrag(*m_f.right), StopAxisDrag(*m_f.x);
  if (StartAxisDrag(*m_f.left, x, y) || StartAxisDrag(*m_f.right, x, y) || StartAxisDrag(*m_f.x, x, y))
    m_host->ShowCursor(PlotCursor::Drag);
  m_f.x->lastClickX = x;
  if (!InPlot(x, y)) return;
  if (*m_f.selectMode) {
    *m_f.selecting = true;
    *m_f.selectStartX = *m_f.selectEndX = x;
    m_host->InvalidateAll();
  }
  if (*m_f.trackMode) {
    *m_f.tracking = true;
    *m_f.pointerX = x, *m_f.pointerY = y;
    m_host->InvalidateAll();
  }
  if (*m_f.dragMode) {
    m_host->ShowCursor(PlotCursor::Drag);
    *m_f.pointerX = x, *m_f.pointerY = y;
    *m_f.draggingPlot = true;
    m_host->InvalidateAll();
  }
}

// The part of a pointer move that every axis shares: outside its label
// rectangle it stops being hovered and dragged, inside and not dragging it is
// hovered. True when the axis is being dragged and the caller moves it.
template <class Axis>
bool PlotMouse::HoverOrDrag(Axis& a, int32_t x, int32_t y, bool* cursorSet, bool* changed) {
  // changed reports a hover flip: on leaving it is set when the axis was hovered, and on entering
  // without a drag when it was not.
  if (!a.labelRect.Contains(x, y)) {
    *changed = a.hovered;
    a.hovered = false;
    StopAxisDrag(a);
    return false;
  }
  *cursorSet = true;
  if (!IsDragging(a)) {
    m_host->ShowCursor(PlotCursor::Hover);
    *changed = !a.hovered;
    a.hovered = true;
    return false;
  }
  m_host->ShowCursor(PlotCursor::Drag);
  return true;
}

bool PlotMouse::MoveOverYAxis(YAxisInfo& a, bool leftAxis, int32_t x, int32_t y, bool* cursorSet) {
  bool changed = false;
  if (!HoverOrDrag(a, x, y, cursorSet, &changed)) return changed;
  // A step needs at least one division's height, e.g. 50 pixels for a plot 400 tall with 8
  // divisions; the start then resets to the pointer, so the next step needs another full division.
  const int32_t dy = a.dragStartY - y;
  if (std::abs(dy) < m_f.layout->plot.Height() / std::max(1, a.divisions)) return false;
  // The pointer went down: the range rises and the traces follow down.
  if (dy < 0)
    m_host->MoveYDown(leftAxis, false);
  else
    m_host->MoveYUp(leftAxis, false);
  a.dragStartX = x, a.dragStartY = y;
  return true;
}

bool PlotMouse::MoveOverXAxis(int32_t x, int32_t y, bool* cursorSet) {
  XAxisInfo& a = *m_f.x;
  bool changed = false;
  if (!HoverOrDrag(a, x, y, cursorSet, &changed)) return changed;
  const int32_t dx = a.dragStartX - x;
  if (std::abs(dx) < m_f.layout->plot.Width() / std::max(1, a.divisions)) return false;
  if (dx > 0)
    m_host->MoveLeft(1, false);
  else
    m_host->MoveRight(1, false);
  a.dragStartX = x, a.dragStartY = y;
  return true;
}

// Every axis handler runs and may set cursorSet. The arrow is shown only when none of them, nor
// the drag mode, set a cursor.
void PlotMouse::Move(int32_t x, int32_t y, bool shift) {
  *m_f.shiftHeld = shift;
  bool cursorSet = false;
  bool changed = MoveOverYAxis(*m_f.left, true, x, y, &cursorSet);
  changed |= MoveOverYAxis(*m_f.right, false, x, y, &cursorSet);
  changed |= MoveOverXAxis(x, y, &cursorSet);
  if (*m_f.selectMode && *m_f.selecting) {
    const IRect& r = m_f.layout->plot;
    *m_f.selectEndX = std::clamp(x, r.left, r.right);
    changed = true;
  }
  if (*m_f.trackMode && *m_f.tracking) {
    *m_f.pointerX = x, *m_f.pointerY = y;
    changed = true;
  }
  // Plot drag measures from the last stepped pointer position: moving left asks for MoveLeft, and
  // Y acts on the left axis unless Shift is held.
  if (*m_f.dragMode && InPlot(x, y)) {
    if (*m_f.draggingPlot) {
      m_host->ShowCursor(PlotCursor::Drag);
      cursorSet = true;
      const IRect& r = m_f.layout->plot;
      const int32_t dx = x - *m_f.pointerX;
      if (std::abs(dx) >= r.Width() / std::max(1, m_f.x->divisions)) {
        if (dx < 0)
          m_host->MoveLeft(1, false);
        else
          m_host->MoveRight(1, false);
        *m_f.pointerX = x;
        changed = true;
      }
      const bool leftAxis = !shift;
      const int32_t dy = y - *m_f.pointerY;
      const YAxisInfo& axis = leftAxis ? *m_f.left : *m_f.right;
      if (std::abs(dy) >= r.Height() / std::max(1, axis.divisions)) {
        if (dy > 0)
          m_host->MoveYDown(leftAxis, false);
        else
          m_host->MoveYUp(leftAxis, false);
        *m_f.pointerY = y;
        changed = true;
      }
    } else {
      m_host->ShowCursor(PlotCursor::Hover);
      cursorSet = true;
    }
  }
  if (!cursorSet) m_host->ShowCursor(PlotCursor::Arrow);
  if (changed) m_host->InvalidateAll();
}

// The drags and the select, track and plot-drag flags end wherever the release lands; the hover
// cursor and a redraw follow only over a draggable axis label or, in drag mode, inside the plot.
void PlotMouse::LeftUp(int32_t x, int32_t y, bool shift) {
  *m_f.shiftHeld = shift;
  StopAxisDrag(*m_f.left), StopAxisDrag(*m_f.right), StopAxisDrag(*m_f.x);
  *m_f.selecting = *m_f.tracking = *m_f.draggingPlot = false;
  const auto overAxis = [&](const auto& a) { return a.draggable && a.labelRect.Contains(x, y); };
  if (overAxis(*m_f.left) || overAxis(*m_f.right) || overAxis(*m_f.x) || (*m_f.dragMode && InPlot(x, y))) {
    m_host->ShowCursor(PlotCursor::Hover);
    m_host->InvalidateAll();
  }
}

void PlotMouse::RightDown(int32_t x, int32_t y, bool shift) {
  *m_f.shiftHeld = shift;
  m_host->TakeFocus();
  m_host->NotifyRightButton(x, y);
}

// m_wheelRest carries remainders between calls: 60 and 60 make one notch, while 60 then -60 leaves
// -60, not 0. Each notch zooms the hovered draggable axis, checking left, then right, then X, or
// else goes to WheelOverPlot.
void PlotMouse::Wheel(int32_t angleDelta) {
  if (angleDelta == 0) return;
  // A turn in the other direction drops what was left of the last one.
  if ((angleDelta > 0) != (m_wheelRest > 0)) m_wheelRest = 0;
  m_wheelRest += angleDelta;
  while (std::abs(m_wheelRest) >= kWheelNotch) {
    const bool in = m_wheelRest > 0;
    m_wheelRest += in ? -kWheelNotch : kWheelNotch;
    const YAxisInfo& l = *m_f.left;
    const YAxisInfo& r = *m_f.right;
    if (l.draggable && l.hovered)
      in ? m_host->ZoomInYCentred(true, true) : m_host->ZoomOutYCentred(true, true);
    else if (r.draggable && r.hovered)
      in ? m_host->ZoomInYCentred(false, true) : m_host->ZoomOutYCentred(false, true);
    else if (m_f.x->draggable && m_f.x->hovered)
      in ? m_host->ZoomInXCentred(true) : m_host->ZoomOutXCentred(true);
    else
      m_host->WheelOverPlot(in);
  }
}

// Left and Right move five steps, and Up and Down act on the left axis unless Shift is held; only
// Tab invalidates here.
void PlotMouse::KeyDown(PlotKey key, bool shift) {
  *m_f.shiftHeld = shift;
  switch (key) {
    case PlotKey::Tab:
      m_host->SelectPreviousTrack();
      m_host->InvalidateAll();
      break;
    case PlotKey::Left: m_host->MoveLeft(5, true); break;
    case PlotKey::Right: m_host->MoveRight(5, true); break;
    case PlotKey::Up: m_host->MoveYUp(!shift, true); break;
    case PlotKey::Down: m_host->MoveYDown(!shift, true); break;
    case PlotKey::Other: break;
  }
}

void PlotMouse::KeyUp(bool shift) { *m_f.shiftHeld = shift; }

// std::exchange returns each old hover flag, so a redraw follows only when something was hovered.
void PlotMouse::Leave() {
  bool changed = false;
  for (YAxisInfo* a : {m_f.left, m_f.right}) changed |= std::exchange(a->hovered, false);
  changed |= std::exchange(m_f.x->hovered, false);
  if (changed) m_host->InvalidateAll();
}
