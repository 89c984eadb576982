/*
 * Drives plot commands through their text lookup, their run entry point and their checked and
 * enabled state. It uses a default AdvPlot and one that cannot select a range. Pan and zoom
 * commands are checked against the ladder step of the axis they change. An unknown command id has
 * no text.
 */
#include <gtest/gtest.h>

#include <string>

#include "plot/AdvPlot.h"
#include "plot/PlotCommands.h"
#include "plot/PlotSnapshot.h"
#include "plot/ScaleLadder.h"

namespace {
// A plot without range selection, as the X-Y plot is.
class NoSelectPlot : public AdvPlot {
 public:
  // With this false, the selection command must report disabled and running it must not turn
  // selection on.
  bool CanSelectRange() const override { return false; }
};
}  // namespace

TEST(PlotCommands, TextsRunAndState) {
  EXPECT_STREQ(PlotCommandText(ID_PLOT_ZOOM_SELECTION), "区域放大");
  EXPECT_STREQ(PlotCommandText(ID_PLOT_SAVE), "保存(&S)\tCtrl+S");
  EXPECT_STREQ(PlotCommandText(ID_PLOT_DRAG_MODE), "拖动");
  EXPECT_EQ(PlotCommandText(12345), nullptr);

  AdvPlot plot;
  plot.resize(880, 480);
  EXPECT_TRUE(PlotCommandStateOf(&plot, ID_PLOT_DRAG_MODE).checked);
  EXPECT_FALSE(PlotCommandStateOf(&plot, ID_PLOT_TRACK_MODE).checked);
  ASSERT_TRUE(RunPlotCommand(&plot, ID_PLOT_TRACK_MODE));
  EXPECT_TRUE(PlotCommandStateOf(&plot, ID_PLOT_TRACK_MODE).checked);
  EXPECT_FALSE(PlotCommandStateOf(&plot, ID_PLOT_DRAG_MODE).checked);
  // Running the command of the mode that is already on turns it off and leaves no mode active.
  RunPlotCommand(&plot, ID_PLOT_TRACK_MODE);
  EXPECT_FALSE(plot.GetTrackMode() || plot.GetDragMode() || plot.GetSelectMode());

  const int32_t x = plot.XAxis().ladderIndex;
  RunPlotCommand(&plot, ID_PLOT_ZOOM_IN_X);
  EXPECT_EQ(plot.XAxis().ladderIndex, x - 1);
  RunPlotCommand(&plot, ID_PLOT_ZOOM_OUT_X);
  const double l0 = plot.LeftAxis().minimum;
  RunPlotCommand(&plot, ID_PLOT_MOVE_UP);
  // Moving up lowers the left minimum by exactly one ladder step of that axis.
  EXPECT_DOUBLE_EQ(plot.LeftAxis().minimum, l0 - ScaleLadder[plot.LeftAxis().ladderIndex]);
  const int32_t y = plot.LeftAxis().ladderIndex;
  RunPlotCommand(&plot, ID_PLOT_ZOOM_OUT_Y);
  EXPECT_EQ(plot.LeftAxis().ladderIndex, y + 1);
  double a = 0, b = 0;
  plot.GetXRange(&a, &b);
  RunPlotCommand(&plot, ID_PLOT_MOVE_RIGHT);
  double a2 = 0, b2 = 0;
  plot.GetXRange(&a2, &b2);
  // The zoom out put the index back to x, so the pan step is ScaleLadder[x]. Moving right lowers
  // the X start.
  EXPECT_DOUBLE_EQ(a2, a - ScaleLadder[x]);
  // A zoom to an empty selection does nothing.
  RunPlotCommand(&plot, ID_PLOT_ZOOM_SELECTION);
  EXPECT_EQ(plot.XAxis().ladderIndex, x);

  // The save command asks for a path; a cancelled dialog requests nothing.
  const SnapshotPathPrompt old = SetSnapshotPathPrompt([](QWidget*, const std::string&, const std::string&) {
    return std::string();
  });
  EXPECT_TRUE(RunPlotCommand(&plot, ID_PLOT_SAVE));
  EXPECT_FALSE(plot.SnapshotPending());
  SetSnapshotPathPrompt(old);

  NoSelectPlot xy;
  EXPECT_FALSE(PlotCommandStateOf(&xy, ID_PLOT_SELECT_MODE).enabled);
  RunPlotCommand(&xy, ID_PLOT_SELECT_MODE);
  EXPECT_FALSE(xy.GetSelectMode());
  // A null plot runs nothing and reports every command disabled.
  EXPECT_FALSE(RunPlotCommand(nullptr, ID_PLOT_ZOOM_IN_X));
  EXPECT_FALSE(PlotCommandStateOf(nullptr, ID_PLOT_ZOOM_IN_X).enabled);
}
