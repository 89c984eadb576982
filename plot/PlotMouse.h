#pragma once
// The mouse and keyboard handling of a plot control as a state machine: the
// three mouse modes (selection, tracking, whole-plot drag), dragging an axis
// by its labels, hover, the wheel, and the keys. It reads and writes the
// control's fields through PlotMouseFields and calls back into the control
// (PlotMouseHost) for every range operation, so that a variant's bounds and
// the control's lock apply. No widget involved.

#include <cstdint>
#include <memory>

#include "plot/PlotLayout.h"
#include "plot/PlotRecords.h"

// The control's own fields that the handlers use. All point into the control.
struct PlotMouseFields {
  const PlotLayout* layout = nullptr;
  YAxisInfo* left = nullptr;
  YAxisInfo* right = nullptr;
  XAxisInfo* x = nullptr;
  bool* selectMode = nullptr;
  bool* trackMode = nullptr;
  bool* dragMode = nullptr;
  bool* selecting = nullptr;
  bool* tracking = nullptr;
  bool* draggingPlot = nullptr;
  int32_t* selectStartX = nullptr;
  int32_t* selectEndX = nullptr;
  int32_t* pointerX = nullptr;
  int32_t* pointerY = nullptr;
  bool* shiftHeld = nullptr;
};

enum class PlotCursor { Arrow, Hover, Drag };

enum class PlotKey { Tab, Left, Right, Up, Down, Other };

// What the handlers ask of the control.
class PlotMouseHost {
 public:
  virtual ~PlotMouseHost() = default;
  virtual void MoveLeft(int32_t count, bool redraw) = 0;
  virtual void MoveRight(int32_t count, bool redraw) = 0;
  virtual void MoveYUp(bool leftAxis, bool redraw) = 0;
  virtual void MoveYDown(bool leftAxis, bool redraw) = 0;
  virtual void ZoomInYCentred(bool leftAxis, bool redraw) = 0;
  virtual void ZoomOutYCentred(bool leftAxis, bool redraw) = 0;
  virtual void ZoomInXCentred(bool redraw) = 0;
  virtual void ZoomOutXCentred(bool redraw) = 0;
  virtual void ZoomInXAtPoint(bool redraw) = 0;
  virtual void ZoomOutXAtPoint(bool redraw) = 0;
  // The wheel over the plot area (no axis hovered): X at the last click.
  virtual void WheelOverPlot(bool in) { in ? ZoomInXAtPoint(true) : ZoomOutXAtPoint(true); }
  virtual void SelectPreviousTrack() = 0;
  virtual void TakeFocus() = 0;
  // Shows a cursor; the hand cursors only when the control has them loaded.
  virtual void ShowCursor(PlotCursor c) = 0;
  virtual void InvalidateAll() = 0;
  // Tells the parent of a right press (x, y in client pixels).
  virtual void NotifyRightButton(int32_t x, int32_t y) = 0;
};

class PlotMouse {
 public:
  // One wheel notch.
  static constexpr int32_t kWheelNotch = 120;

  // host is not owned.
  PlotMouse(const PlotMouseFields& fields, PlotMouseHost* host) : m_f(fields), m_host(host) {}
  // The machine owns its host.
  PlotMouse(const PlotMouseFields& fields, std::unique_ptr<PlotMouseHost> host)
      : m_f(fields), m_host(host.get()), m_ownedHost(std::move(host)) {}

  // The three exclusive modes: turning one on turns the others off, turning
  // one off leaves all three off. canSelect false refuses the selection mode.
  void SetSelectMode(bool on, bool canSelect = true);
  void SetTrackMode(bool on);
  void SetDragMode(bool on);

  // Pointer events in client pixels; shift is the modifier state the event
  // carried (it also updates the Shift-held flag).
  void LeftDown(int32_t x, int32_t y, bool shift);
  void LeftUp(int32_t x, int32_t y, bool shift);
  void Move(int32_t x, int32_t y, bool shift);
  void RightDown(int32_t x, int32_t y, bool shift);
  // A wheel turn of angleDelta eighths of a degree (120 = one notch, > 0
  // away from the user). Partial turns add up; each whole notch zooms once.
  void Wheel(int32_t angleDelta);
  void KeyDown(PlotKey key, bool shift);
  void KeyUp(bool shift);
  // The pointer left the window: nothing is hovered any more.
  void Leave();

 private:
  // One Y axis's share of a pointer move; true when something changed.
  bool MoveOverYAxis(YAxisInfo& axis, bool leftAxis, int32_t x, int32_t y, bool* cursorSet);
  bool MoveOverXAxis(int32_t x, int32_t y, bool* cursorSet);
  template <class Axis>
  bool HoverOrDrag(Axis& a, int32_t x, int32_t y, bool* cursorSet, bool* changed);
  bool InPlot(int32_t x, int32_t y) const { return m_f.layout->plot.Contains(x, y); }

  PlotMouseFields m_f;
  PlotMouseHost* m_host;
  std::unique_ptr<PlotMouseHost> m_ownedHost;
  int32_t m_wheelRest = 0;
};
