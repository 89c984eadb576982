// The mouse and key state machine, driven by event sequences on an 880 x 480
// layout: plot (110, 80)..(770, 420), 66 px per X division, 34 px per Y one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/PlotLayout.h"
#include "plot/PlotMouse.h"
#include "plot/PlotRanges.h"

namespace {

// The control's fields and range operations, recording what was called.
struct FakePlot : PlotMouseHost {
  // Same layout as the other plot tests, so the pixel coordinates in the cases hit the same plot
  // and label rectangles.
  PlotLayout layout = ComputePlotLayout(880, 480, 10, 10);
  YAxisInfo left, right;
  XAxisInfo x;
  // Drag mode starts on. The SetXxxMode calls of PlotMouse rewrite these flags through the
  // pointers from Fields.
  bool selectMode = false, trackMode = false, dragMode = true;
  bool selecting = false, tracking = false, draggingPlot = false;
  int32_t selStart = 0, selEnd = 0, ptrX = -1, ptrY = -1;
  bool shift = false;
  // Names of range operations in call order. EventSequences compares the joined log with each
  // case's expected string.
  std::vector<std::string> calls;
  PlotCursor cursor = PlotCursor::Arrow;
  int invalidations = 0, focus = 0;
  PlotMouse mouse;

  // Points every PlotMouseFields member at this object's own fields, so PlotMouse reads and writes
  // the fake's state directly. A copy of a FakePlot would still point at the original, and the
  // tests never make one.
  static PlotMouseFields Fields(FakePlot* p) {
    PlotMouseFields f;
    f.layout = &p->layout, f.left = &p->left, f.right = &p->right, f.x = &p->x;
    f.selectMode = &p->selectMode, f.trackMode = &p->trackMode, f.dragMode = &p->dragMode;
    f.selecting = &p->selecting, f.tracking = &p->tracking, f.draggingPlot = &p->draggingPlot;
    f.selectStartX = &p->selStart, f.selectEndX = &p->selEnd, f.pointerX = &p->ptrX, f.pointerY = &p->ptrY;
    f.shiftHeld = &p->shift;
    return f;
  }

  // mouse is declared after every field it points at, so they are built first. X starts at 0..10
  // with 1 per division. The label rectangles come from the layout, so hover and axis-drag hit
  // tests use the same pixels as the cases.
  FakePlot() : mouse(Fields(this), this) {
    x.minimum = 0, x.maximum = 10, x.ladderIndex = 30;
    left.labelRect = layout.leftLabel, right.labelRect = layout.rightLabel, x.labelRect = layout.bottomLabel;
  }

  // Shifts a Y range by one ladder step with the index kept. The name is logged even when
  // MoveRangeOneStep refuses at the pan limit, with the range left unchanged.
  void Y(YAxisInfo& a, bool raise, const char* what) {
    AxisRange r{a.minimum, a.maximum, a.ladderIndex};
    if (MoveRangeOneStep(&r, raise)) a.minimum = r.minimum, a.maximum = r.maximum;
    calls.push_back(what);
  }
  void MoveX(bool raise, const char* what) {
    AxisRange r{x.minimum, x.maximum, x.ladderIndex};
    if (MoveRangeOneStep(&r, raise)) x.minimum = r.minimum, x.maximum = r.maximum;
    calls.push_back(what);
  }
  // MoveLeft raises the X range one step and MoveRight lowers it, giving the xMin of 1 and -1 in
  // the cases.
  void MoveLeft(int32_t, bool) override { MoveX(true, "MoveLeft"); }
  void MoveRight(int32_t, bool) override { MoveX(false, "MoveRight"); }
  // MoveYUp lowers the axis and MoveYDown raises it: one MoveYDown(L) takes -500 to -400.
  void MoveYUp(bool l, bool) override { Y(l ? left : right, false, l ? "MoveYUp(L)" : "MoveYUp(R)"); }
  void MoveYDown(bool l, bool) override { Y(l ? left : right, true, l ? "MoveYDown(L)" : "MoveYDown(R)"); }
  // Zoom overrides only log their name; the cases check which zoom ran, not its effect on the
  // range.
  void ZoomInYCentred(bool l, bool) override { calls.push_back(l ? "ZoomInYCentred(L)" : "ZoomInYCentred(R)"); }
  void ZoomOutYCentred(bool l, bool) override { calls.push_back(l ? "ZoomOutYCentred(L)" : "ZoomOutYCentred(R)"); }
  void ZoomInXCentred(bool) override { calls.push_back("ZoomInXCentred"); }
  void ZoomOutXCentred(bool) override { calls.push_back("ZoomOutXCentred"); }
  void ZoomInXAtPoint(bool) override { calls.push_back("ZoomInXAtPoint"); }
  void ZoomOutXAtPoint(bool) override { calls.push_back("ZoomOutXAtPoint"); }
  void SelectPreviousTrack() override { calls.push_back("SelectPreviousTrack"); }
  void TakeFocus() override { ++focus; }
  void ShowCursor(PlotCursor c) override { cursor = c; }
  void InvalidateAll() override { ++invalidations; }
  // Logs the press position so the cases can check that it is passed on unchanged.
  void NotifyRightButton(int32_t px, int32_t py) override {
    calls.push_back("Right(" + std::to_string(px) + "," + std::to_string(py) + ")");
  }
};

enum class Ev { Down, Move, Up, Right, Wheel, Key, KeyUp, Leave };
// One input event. Wheel reads only a, Key reads a as a PlotKey, KeyUp passes only the Shift
// state, and Leave uses nothing.
struct Step {
  Ev ev;
  int32_t a = 0, b = 0;  // x, y; wheel delta; key
  bool shift = false;
};

// Replays the steps in order through PlotMouse's entry points, so state left by one event carries
// into the next.
void Feed(FakePlot& p, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    switch (s.ev) {
      case Ev::Down: p.mouse.LeftDown(s.a, s.b, s.shift); break;
      case Ev::Move: p.mouse.Move(s.a, s.b, s.shift); break;
      case Ev::Up: p.mouse.LeftUp(s.a, s.b, s.shift); break;
      case Ev::Right: p.mouse.RightDown(s.a, s.b, s.shift); break;
      case Ev::Wheel: p.mouse.Wheel(s.a); break;
      case Ev::Key: p.mouse.KeyDown(static_cast<PlotKey>(s.a), s.shift); break;
      case Ev::KeyUp: p.mouse.KeyUp(s.shift); break;
      case Ev::Leave: p.mouse.Leave(); break;
    }
  }
}

// Joins the names with single spaces, giving an empty string when nothing was called, the form
// that SequenceCase::calls uses.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// setup picks the mode before the steps run. The three minima are the expected ranges after all
// steps.
struct SequenceCase {
  const char* name;
  void (*setup)(FakePlot&);
  std::vector<Step> steps;
  std::string calls;         // the range operations, in order
  double xMin, leftMin, rightMin;
};

// Drag mode is already on in a new FakePlot, so this setup does nothing.
void DragMode(FakePlot&) {}
void SelectMode(FakePlot& p) { p.mouse.SetSelectMode(true); }
void TrackMode(FakePlot& p) { p.mouse.SetTrackMode(true); }

}  // namespace

TEST(PlotMouse, ModesAreExclusive) {
  FakePlot p;
  EXPECT_TRUE(p.dragMode);
  p.mouse.SetTrackMode(true);
  EXPECT_TRUE(p.trackMode);
  EXPECT_FALSE(p.dragMode || p.selectMode);
  // Switching the only active mode off leaves no mode on; drag mode does not return by itself.
  p.mouse.SetTrackMode(false);
  EXPECT_FALSE(p.dragMode || p.selectMode || p.trackMode);
  p.mouse.SetSelectMode(true);
  EXPECT_TRUE(p.selectMode);
  p.mouse.SetDragMode(true);
  EXPECT_TRUE(p.dragMode);
  EXPECT_FALSE(p.selectMode || p.trackMode);
  // A plot that cannot select refuses the selection mode and keeps its mode.
  p.mouse.SetSelectMode(true, false);
  EXPECT_FALSE(p.selectMode);
  EXPECT_TRUE(p.dragMode);
}

// A 165 px drag, 2.5 divisions, logs one MoveLeft, and a 65 x 33 px move logs nothing. So a full
// division (66 px in X, 34 in Y) is needed, and one move pans at most one step. The left-axis drag
// reaches 284 - 250 = 34 px for the first step, and the jump to 400 adds only one more. A release
// at (900, 600) ends the drag, so later moves pan nothing.
TEST(PlotMouse, EventSequences) {
  // Y axes start at -500..500 (step 100), X at 0..10 (step 1).
  const SequenceCase cases[] = {
      {"drag 2.5 divisions left in one move: one step", DragMode,
       {{Ev::Down, 400, 200}, {Ev::Move, 400 - 165, 200}, {Ev::Up, 235, 200}}, "MoveLeft", 1, -500, -500},
      {"drag right then down: X right, left axis down", DragMode,
       {{Ev::Down, 400, 200}, {Ev::Move, 470, 200}, {Ev::Move, 470, 240}, {Ev::Up, 470, 240}},
       "MoveRight MoveYDown(L)", -1, -400, -500},
      {"drag up with Shift moves the right axis", DragMode,
       {{Ev::Down, 400, 200}, {Ev::Move, 400, 160, true}, {Ev::Up, 400, 160}}, "MoveYUp(R)", 0, -500, -600},
      {"a move short of a division does nothing", DragMode,
       {{Ev::Down, 400, 200}, {Ev::Move, 465, 233}, {Ev::Up, 465, 233}}, "", 0, -500, -500},
      {"moves with the button up do not pan", DragMode,
       {{Ev::Move, 400, 200}, {Ev::Move, 200, 300}}, "", 0, -500, -500},
      {"release outside ends the drag", DragMode,
       {{Ev::Down, 400, 200}, {Ev::Up, 900, 600}, {Ev::Move, 400, 200}, {Ev::Move, 200, 200}}, "", 0, -500, -500},
      {"left axis drag: one step per division of pointer travel", DragMode,
       {{Ev::Down, 50, 250}, {Ev::Move, 50, 260}, {Ev::Move, 50, 284}, {Ev::Move, 50, 400}, {Ev::Up, 50, 400}},
       "MoveYDown(L) MoveYDown(L)", 0, -300, -500},
      {"leaving the label rectangle ends the axis drag", DragMode,
       {{Ev::Down, 50, 250}, {Ev::Move, 200, 250}, {Ev::Move, 50, 300}, {Ev::Move, 50, 400}}, "", 0, -500, -500},
      {"right axis drag upward", DragMode,
       {{Ev::Down, 830, 250}, {Ev::Move, 830, 210}, {Ev::Up, 830, 210}}, "MoveYUp(R)", 0, -500, -600},
      {"X axis drag to the left moves left", DragMode,
       {{Ev::Down, 400, 440}, {Ev::Move, 330, 440}, {Ev::Up, 330, 440}}, "MoveLeft", 1, -500, -500},
      {"selection does not pan", SelectMode,
       {{Ev::Down, 300, 200}, {Ev::Move, 500, 300}, {Ev::Up, 500, 300}}, "", 0, -500, -500},
      {"tracking does not pan", TrackMode,
       {{Ev::Down, 300, 200}, {Ev::Move, 500, 300}, {Ev::Up, 500, 300}}, "", 0, -500, -500},
      {"wheel over the plot zooms about the last click", DragMode,
       {{Ev::Move, 400, 200}, {Ev::Wheel, 120}, {Ev::Wheel, -120}}, "ZoomInXAtPoint ZoomOutXAtPoint", 0, -500, -500},
      {"wheel over a hovered axis zooms only that axis", DragMode,
       {{Ev::Move, 50, 250}, {Ev::Wheel, 240}, {Ev::Move, 830, 250}, {Ev::Wheel, -120}, {Ev::Move, 400, 440},
        {Ev::Wheel, 120}},
       "ZoomInYCentred(L) ZoomInYCentred(L) ZoomOutYCentred(R) ZoomInXCentred", 0, -500, -500},
      {"partial wheel turns add up; sideways turns do nothing", DragMode,
       {{Ev::Wheel, 40}, {Ev::Wheel, 0}, {Ev::Wheel, 40}, {Ev::Wheel, 40}, {Ev::Wheel, 60}}, "ZoomInXAtPoint", 0,
       -500, -500},
      {"after leaving the window no axis is hovered", DragMode,
       {{Ev::Move, 50, 250}, {Ev::Leave}, {Ev::Wheel, 120}}, "ZoomInXAtPoint", 0, -500, -500},
      {"keys: arrows move, Shift picks the right axis, Tab the previous trace", DragMode,
       {{Ev::Key, int32_t(PlotKey::Left)}, {Ev::Key, int32_t(PlotKey::Right)}, {Ev::Key, int32_t(PlotKey::Right)},
        {Ev::Key, int32_t(PlotKey::Up), 0, true}, {Ev::KeyUp, 0, 0, false}, {Ev::Key, int32_t(PlotKey::Down)},
        {Ev::Key, int32_t(PlotKey::Tab)}, {Ev::Key, int32_t(PlotKey::Other)}},
       "MoveLeft MoveRight MoveRight MoveYUp(R) MoveYDown(L) SelectPreviousTrack", -1, -400, -600},
      {"right press anywhere tells the parent", DragMode,
       {{Ev::Right, 5, 7}, {Ev::Right, 400, 200}}, "Right(5,7) Right(400,200)", 0, -500, -500},
  };
  // Each case gets a new FakePlot, so ranges start from the defaults. A wheel delta of 240 gives
  // two zoom calls, and 40, 0, 40, 40, 60 together give one. In the key case, Left, Right, Right
  // net an xMin of -1. The KeyUp with Shift released sends the next Down to the left axis, and
  // Other logs nothing.
  for (const SequenceCase& c : cases) {
    FakePlot p;
    c.setup(p);
    Feed(p, c.steps);
    EXPECT_EQ(Join(p.calls), c.calls) << c.name;
    // Checking the minima confirms that each logged move shifted its axis by exactly one ladder
    // step.
    EXPECT_DOUBLE_EQ(p.x.minimum, c.xMin) << c.name;
    EXPECT_DOUBLE_EQ(p.left.minimum, c.leftMin) << c.name;
    EXPECT_DOUBLE_EQ(p.right.minimum, c.rightMin) << c.name;
  }
}

TEST(PlotMouse, SelectionFollowsThePointerInsideThePlot) {
  FakePlot p;
  p.mouse.SetSelectMode(true);
  // The end is clamped to the plot's column span, 110..770, while the start stays at the press
  // column.
  Feed(p, {{Ev::Down, 300, 200}, {Ev::Move, 900, 250}});
  EXPECT_TRUE(p.selecting);
  EXPECT_EQ(p.selStart, 300);
  EXPECT_EQ(p.selEnd, 770);  // clamped to plot right
  Feed(p, {{Ev::Move, 10, 250}, {Ev::Up, 10, 250}});
  EXPECT_EQ(p.selEnd, 110);
  EXPECT_FALSE(p.selecting);
  // The interval stays after the release; a move without the button keeps it.
  Feed(p, {{Ev::Move, 500, 250}});
  EXPECT_EQ(p.selEnd, 110);
  // A press outside the plot starts nothing.
  Feed(p, {{Ev::Down, 20, 20}});
  EXPECT_FALSE(p.selecting);
  EXPECT_EQ(p.selStart, 300);
  // A press outside the plot still records lastClickX, the point the wheel zoom over the plot
  // uses.
  EXPECT_EQ(p.x.lastClickX, 20);
}

TEST(PlotMouse, TrackingMovesThePointerAndKeepsItAfterRelease) {
  FakePlot p;
  p.mouse.SetTrackMode(true);
  Feed(p, {{Ev::Down, 300, 200}});
  EXPECT_EQ(p.ptrX, 300);
  // The pointer follows moves only while the button is held; the move to (600, 300) after the
  // release is ignored.
  Feed(p, {{Ev::Move, 320, 210}, {Ev::Up, 320, 210}, {Ev::Move, 600, 300}});
  EXPECT_EQ(p.ptrX, 320);
  EXPECT_EQ(p.ptrY, 210);
  EXPECT_FALSE(p.tracking);
  // Changing the mode while the button is held stops the activity's effect.
  Feed(p, {{Ev::Down, 300, 200}});
  p.mouse.SetSelectMode(true);
  Feed(p, {{Ev::Move, 400, 250}});
  EXPECT_EQ(p.ptrX, 300);
}

TEST(PlotMouse, CursorsAndHover) {
  FakePlot p;
  Feed(p, {{Ev::Move, 400, 200}});
  EXPECT_EQ(p.cursor, PlotCursor::Hover);  // drag mode over the plot
  Feed(p, {{Ev::Down, 400, 200}});
  EXPECT_EQ(p.cursor, PlotCursor::Drag);
  // The press also takes keyboard focus, once.
  EXPECT_EQ(p.focus, 1);
  Feed(p, {{Ev::Up, 400, 200}});
  EXPECT_EQ(p.cursor, PlotCursor::Hover);
  Feed(p, {{Ev::Move, 20, 20}});
  EXPECT_EQ(p.cursor, PlotCursor::Arrow);
  const int before = p.invalidations;
  // x 50 lies in the left label rectangle, 32..104, so the axis counts as hovered and the control
  // repaints.
  Feed(p, {{Ev::Move, 50, 250}});
  EXPECT_TRUE(p.left.hovered);
  EXPECT_EQ(p.cursor, PlotCursor::Hover);
  EXPECT_GT(p.invalidations, before);
  Feed(p, {{Ev::Move, 20, 20}});
  EXPECT_FALSE(p.left.hovered);
  // A hidden, undraggable right axis does not start a drag.
  p.right.draggable = false;
  Feed(p, {{Ev::Down, 830, 250}});
  EXPECT_FALSE(p.right.dragging);
}
