// The plot control under real mouse, wheel and key events on an offscreen
// 880 x 480 window: plot (110, 80)..(770, 420), 66 px per X division.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "InputFixture.h"
#include "framework/WinMessage.h"
#include "plot/AdvPlot.h"
#include "plot/PlotGeometry.h"
#include "plot/ScaleLadder.h"
#include "wavedata/WaveMng.h"

namespace {

// The view around the plot: records the right-press notices it is sent.
class RecordingParent : public QWidget {
 public:
  // Holds each right-press notice's wParam and lParam in the order they arrived; the right-press
  // test expects them to be the press point's x and y.
  std::vector<std::pair<WPARAM, LPARAM>> rightPresses;

 protected:
  bool event(QEvent* e) override {
    // The plot's notice arrives as a custom event type; returning true consumes it, so only other
    // events go on to QWidget::event.
    if (e->type() == static_cast<QEvent::Type>(WM_PLOT_RBUTTONDOWN)) {
      const WinMessage* m = AsWinMessage(e);
      rightPresses.emplace_back(m->wParam, m->lParam);
      return true;
    }
    return QWidget::event(e);
  }
};

class PlotInput : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(880, 480);
    plot = new AdvPlot(&parent);
    // The plot fills the parent at (0, 0), so plot and window coordinates are the same, and key
    // clicks sent to the window handle reach whichever widget has the focus.
    plot->setGeometry(0, 0, 880, 480);
    parent.show();
    QApplication::setActiveWindow(&parent);
    // Waiting for exposure makes the window real before any test sends input; ASSERT_TRUE stops
    // the test here if it never shows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }

  // A pointer move with the buttons held that the press left (Qt's own
  // event, as the window system would deliver it).
  void Move(int x, int y, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
    // No button changed state in a move, so the changed button is Qt::NoButton and the held ones
    // go in the buttons state; Qt::NoButton as buttons is a plain hover.
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), plot->mapToGlobal(QPointF(x, y)), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(plot, &e);
  }
  void Wheel(int x, int y, int dy) {
    // dy is the vertical angle delta in eighths of a degree (120 is one notch); the pixel delta is
    // left empty.
    QWheelEvent e(QPointF(x, y), plot->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, dy), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &e);
  }
  // Only the lower end of the X range is returned; the upper end is dropped.
  double XMin() {
    double a = 0, b = 0;
    plot->GetXRange(&a, &b);
    return a;
  }

  RecordingParent parent;
  AdvPlot* plot = nullptr;
};

}  // namespace

TEST_F(PlotInput, DraggingThePlotPansOneStepPerMove) {
  EXPECT_TRUE(plot->GetDragMode());
  const double s = ScaleLadder[plot->XAxis().ladderIndex];
  const double x0 = XMin(), y0 = plot->LeftAxis().minimum;
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(400, 200));
  Move(400 - 165, 200);  // 2.5 divisions in one message
  // 165 px is 2.5 divisions of 66 px, yet the range moves by exactly one ladder step.
  EXPECT_DOUBLE_EQ(XMin(), x0 + s);
  Move(400 - 165, 250);  // down by more than a division: the traces follow down
  // The pointer went 50 px down, more than one 34 px Y division; the left minimum rises by one
  // step of its own ladder.
  EXPECT_DOUBLE_EQ(plot->LeftAxis().minimum, y0 + ScaleLadder[plot->LeftAxis().ladderIndex]);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(235, 250));
  Move(100, 300, Qt::NoButton);
  // After the release a buttonless move must not pan, so XMin still holds the single step.
  EXPECT_DOUBLE_EQ(XMin(), x0 + s);
}

TEST_F(PlotInput, ReleaseOutsideTheWindowEndsEveryActivity) {
  plot->SetSelectMode(true);
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(300, 200));
  Move(1000, 200);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(1000, 700));
  // The release point x = 1000 is clamped to the plot's right edge at 770.
  EXPECT_EQ(plot->SelectionEndX(), 770);
  Move(500, 200, Qt::NoButton);
  EXPECT_EQ(plot->SelectionEndX(), 770);  // the selection is over
  plot->SetDragMode(true);
  const double x0 = XMin();
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(400, 200));
  // A release far outside the plot still ends the drag; the two later buttonless moves across the
  // plot then leave the range alone.
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(-50, -50));
  Move(100, 200, Qt::NoButton);
  Move(700, 200, Qt::NoButton);
  EXPECT_DOUBLE_EQ(XMin(), x0);
}

TEST_F(PlotInput, ADoubleClickStartsNoSecondSelection) {
  plot->SetSelectMode(true);
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(300, 200));
  Move(500, 200);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(500, 200));
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(600, 200), plot->mapToGlobal(QPointF(600, 200)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The double click arrives at 600 after a finished 300..500 selection; neither end may move.
  QApplication::sendEvent(plot, &dbl);
  EXPECT_EQ(plot->SelectionStartX(), 300);
  EXPECT_EQ(plot->SelectionEndX(), 500);
}

TEST_F(PlotInput, RightPressTellsTheParentAndTakesTheFocus) {
  // (5, 7) lies outside the plot area, but the press is still passed to the parent.
  QTest::mousePress(plot, Qt::RightButton, {}, QPoint(5, 7));
  QTest::mousePress(plot, Qt::RightButton, {}, QPoint(400, 300));
  ASSERT_EQ(parent.rightPresses.size(), 2u);
  EXPECT_EQ(parent.rightPresses[0], (std::pair<WPARAM, LPARAM>(5, 7)));
  EXPECT_EQ(parent.rightPresses[1], (std::pair<WPARAM, LPARAM>(400, 300)));
  EXPECT_TRUE(plot->hasFocus());
}

TEST_F(PlotInput, KeysReachThePlotOnceAClickGaveItTheFocus) {
  // A 1 x 1 sibling takes the focus first, so the first Left key goes to it and not to the plot.
  QWidget other(&parent);
  other.setFocusPolicy(Qt::StrongFocus);
  other.setGeometry(0, 0, 1, 1);
  other.show();
  other.setFocus();
  const double x0 = XMin(), s = ScaleLadder[plot->XAxis().ladderIndex];
  QTest::keyClick(parent.windowHandle(), Qt::Key_Left);
  EXPECT_DOUBLE_EQ(XMin(), x0);
  QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(400, 200));
  ASSERT_TRUE(plot->hasFocus());
  QTest::keyClick(parent.windowHandle(), Qt::Key_Left);
  // With the focus on the plot, Left raises the minimum by one step; the two Right presses then
  // give x0 + s - 2s = x0 - s.
  EXPECT_DOUBLE_EQ(XMin(), x0 + s);
  QTest::keyClick(parent.windowHandle(), Qt::Key_Right);
  QTest::keyClick(parent.windowHandle(), Qt::Key_Right);
  EXPECT_DOUBLE_EQ(XMin(), x0 - s);
  const double l0 = plot->LeftAxis().minimum, r0 = plot->RightAxis().minimum;
  const double ys = ScaleLadder[plot->RightAxis().ladderIndex];
  // With Shift, Up moves only the right axis, down by one step; plain Down then raises the left
  // axis. Both checks use the right axis's step.
  QTest::keyClick(parent.windowHandle(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(plot->RightAxis().minimum, r0 - ys);
  EXPECT_DOUBLE_EQ(plot->LeftAxis().minimum, l0);
  QTest::keyClick(parent.windowHandle(), Qt::Key_Down);
  EXPECT_DOUBLE_EQ(plot->LeftAxis().minimum, l0 + ys);
}

TEST_F(PlotInput, TabPicksThePreviousVisibleTraceAndKeepsTheFocus) {
  WaveMng tracks(nullptr);
  const WaveTrackInfo info(sampletype::Int16, channelcode::First, 48000);
  lineattribute attr;
  ASSERT_TRUE(tracks.AddWaveTrack("CH1", -1, 100, &info, &attr, 0.0, 100.0));
  ASSERT_TRUE(tracks.AddWaveTrack("CH2", -1, 100, &info, &attr, 0.0, 100.0));
  // CH2 is current, so one Tab goes back to CH1 and a second wraps round to CH2 again, since only
  // two tracks exist.
  tracks.SetCurrentTrackName("CH2");
  plot->SetWaveMng(&tracks);
  QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(400, 200));
  QTest::keyClick(parent.windowHandle(), Qt::Key_Tab);
  EXPECT_EQ(tracks.GetCurrentTrackName(), "CH1");
  EXPECT_TRUE(plot->hasFocus());
  QTest::keyClick(parent.windowHandle(), Qt::Key_Tab);
  EXPECT_EQ(tracks.GetCurrentTrackName(), "CH2");
  // The parent outlives this local WaveMng, so the plot is detached before tracks is destroyed.
  plot->SetWaveMng(nullptr);
}

TEST_F(PlotInput, WheelZoomsWhatThePointerHovers) {
  const int32_t left = plot->LeftAxis().ladderIndex, right = plot->RightAxis().ladderIndex;
  const int32_t x = plot->XAxis().ladderIndex;
  // The move records the hovered region first; x = 50 is left of the plot's left edge at 110, in
  // the left labels.
  Move(50, 250, Qt::NoButton);  // over the left labels
  Wheel(50, 250, 120);
  // A positive notch lowers the hovered axis's ladder index by one and leaves the other two axes
  // as they were.
  EXPECT_EQ(plot->LeftAxis().ladderIndex, left - 1);
  EXPECT_EQ(plot->RightAxis().ladderIndex, right);
  EXPECT_EQ(plot->XAxis().ladderIndex, x);
  Move(400, 440, Qt::NoButton);  // over the X labels
  // y = 440 is below the plot's bottom edge at 420; a negative notch raises the X index by one.
  Wheel(400, 440, -120);
  EXPECT_EQ(plot->XAxis().ladderIndex, x + 1);
  EXPECT_EQ(plot->LeftAxis().ladderIndex, left - 1);
  // Over the plot: about the division nearest the last click.
  QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(110, 200));
  const double x0 = XMin();
  Move(400, 200, Qt::NoButton);
  Wheel(400, 200, 120);
  EXPECT_EQ(plot->XAxis().ladderIndex, x);
  // After zooming back in, the minimum lands on a multiple of the restored step: for example, step
  // 0.5 and x0 = 1.3 give trunc(2.6) = 2, so 1.0.
  EXPECT_DOUBLE_EQ(XMin(), ScaleLadder[x] * std::trunc(x0 / ScaleLadder[x]));
  // A zero vertical delta must leave the ladder index unchanged.
  Wheel(400, 200, 0);  // a sideways turn
  EXPECT_EQ(plot->XAxis().ladderIndex, x);
}

TEST_F(PlotInput, HoverShowsTheHandAndTheAxisHint) {
  // Without its cursors the plot keeps the arrow.
  Move(400, 200, Qt::NoButton);
  EXPECT_EQ(plot->cursor().shape(), Qt::ArrowCursor);
  // LoadCursors must succeed before any hover can switch away from the arrow.
  ASSERT_TRUE(plot->LoadCursors());
  Move(400, 200, Qt::NoButton);
  EXPECT_EQ(plot->cursor().shape(), Qt::OpenHandCursor);
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(400, 200));
  EXPECT_EQ(plot->cursor().shape(), Qt::ClosedHandCursor);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(400, 200));
  // (20, 20) is above and left of the plot, so the arrow returns.
  Move(20, 20, Qt::NoButton);
  EXPECT_EQ(plot->cursor().shape(), Qt::ArrowCursor);
  Move(50, 250, Qt::NoButton);
  EXPECT_TRUE(plot->LeftAxis().hovered);
}

TEST_F(PlotInput, MenuOperationsOnTheSelectionAndModes) {
  plot->SetXRange(0, 10, false, true);
  plot->SetSelectMode(true);
  // 25% .. 75% of the plot.
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(275, 200));
  Move(605, 200);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(605, 200));
  plot->ZoomToSelection(true);
  double a = 0, b = 0;
  plot->GetXRange(&a, &b);
  EXPECT_DOUBLE_EQ(a, 2.5);
  EXPECT_DOUBLE_EQ(b, 7.5);
  EXPECT_EQ(plot->XAxis().ladderIndex, 29);
  // After the zoom the selection spans the whole plot, 110..770.
  EXPECT_EQ(plot->SelectionStartX(), 110);
  EXPECT_EQ(plot->SelectionEndX(), 770);
  // A click without a drag selects nothing: the zoom keeps the view.
  QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(300, 200));
  plot->ZoomToSelection(true);
  plot->GetXRange(&a, &b);
  EXPECT_DOUBLE_EQ(a, 2.5);
  EXPECT_EQ(plot->XAxis().ladderIndex, 29);
  plot->SetTrackMode(!plot->GetTrackMode());
  EXPECT_TRUE(plot->GetTrackMode());
  // Turning track mode on also turns select mode off.
  EXPECT_FALSE(plot->GetSelectMode());
}

TEST_F(PlotInput, HoveringAnAxisDrawsItsDragArrows) {
  const IRect label = plot->LeftAxis().labelRect;
  // The expected colour is the hint mixed against a black background.
  const QRgb hint = QColorFromColorRef(DragHintColour(0x000000, plot->LeftAxis().hintColour)).rgb();
  auto arrowPixels = [&] {
    QImage frame;
    EXPECT_TRUE(plot->RenderFrame(&frame));
    // Counts the pixels inside the left label rectangle that are exactly the hint colour.
    int n = 0;
    for (int y = label.top; y < label.bottom; ++y)
      for (int x = label.left; x < label.right; ++x) n += frame.pixel(x, y) == hint;
    return n;
  };
  EXPECT_EQ(arrowPixels(), 0);
  Move((label.left + label.right) / 2, (label.top + label.bottom) / 2, Qt::NoButton);
  // With the pointer at the centre of the label, the arrows must cover more than 20 pixels; moving
  // into the plot clears them again.
  EXPECT_GT(arrowPixels(), 20);
  Move(400, 200, Qt::NoButton);
  EXPECT_EQ(arrowPixels(), 0);
}

TEST_F(PlotInput, TheTraceFollowsTheDraggingPointer) {
  WaveMng tracks(nullptr);
  ASSERT_TRUE(inputfx::AddLevelTrack(tracks, "CH1", 0x00FF00, 50.0, 1000, 1.0));  // off the grid lines
  plot->SetWaveMng(&tracks);
  plot->SetXRange(0, 1000, false, false);
  // The row of the trace in a column between grid lines.
  auto traceRow = [&] {
    QImage frame;
    EXPECT_TRUE(plot->RenderFrame(&frame));
    // Column 140 lies between the grid lines at 110 and 176, so the first pure-green pixel
    // scanning down is the trace.
    for (int y = 81; y < 420; ++y)
      if (frame.pixel(140, y) == qRgb(0, 255, 0)) return y;
    return -1;
  };
  // (50 + 500) / 1000 × 340 px = 187 px above the bottom edge at 420.
  EXPECT_EQ(traceRow(), 420 - 187);  // 50 on -500..500
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(400, 200));
  // 40 px down is more than one 34 px division, so the axis shifts by one 100-unit step.
  Move(400, 240);  // one division down
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(400, 240));
  // (50 + 400) / 1000 × 340 = 153.
  EXPECT_EQ(traceRow(), 420 - 153);  // 50 on -400..600
  plot->SetWaveMng(nullptr);
}
