// The generator view's set-up and its plot commands: routing, check marks,
// the right-click menu and the bitmap save.

#include <gtest/gtest.h>

#include <QMenu>
#include <QTimer>
#include <fstream>

#include "GeneratorViewRig.h"
#include "TestEnv.h"
#include "framework/WinApp.h"
#include "plot/PlotCommands.h"
#include "plot/PlotSnapshot.h"
#include "MenuDriver.h"

TEST(CHsfsqView, StartUpRangesFollowTheCalibrationFlag) {
  for (bool calibration : {true, false}) {
    SCOPED_TRACE(calibration);
    GeneratorViewRig rig(calibration);
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(rig.view->GetDocument()->GetTitle(), QStringLiteral("函数发生器"));
    EXPECT_EQ(rig.Plot().GetUnits(), calibration);
    // Calibrated: -5 V..5 V (the screen's values are millivolts); else counts.
    for (YAxisInfo* a : {&rig.Plot().LeftAxis(), &rig.Plot().RightAxis()}) {
      EXPECT_DOUBLE_EQ(a->minimum, -5000.0);
      EXPECT_DOUBLE_EQ(a->maximum, 5000.0);
    }
    // The caption is checked after a render; 1 V per division matches 1000 mV per division of the
    // ±5000 range, and shows as a plain 1000 per division when uncalibrated.
    rig.Render();
    EXPECT_EQ(rig.Plot().LeftAxis().caption, calibration ? "1 V/格" : "1000/格");
    double x0 = 0, x1 = 0;
    rig.Plot().GetXRange(&x0, &x1);
    EXPECT_DOUBLE_EQ(x0, 0.0);
    // The starting x span of 0 to 1e7 is the width the playing tests treat as 10 ms across the
    // screen.
    EXPECT_DOUBLE_EQ(x1, 1e7);
    // Switching the calibration later switches the units.
    rig.centre.EnableCalibration(!calibration);
    EXPECT_EQ(rig.Plot().GetUnits(), !calibration);
    // The plot covers the whole view.
    EXPECT_EQ(rig.Plot().geometry(), rig.view->rect());
  }
}

TEST(CHsfsqView, CommandsRouteToItsPlotWithTheirCheckMarks) {
  GeneratorViewRig rig;
  // Asks the view to update one command's UI state; each command must be handled and enabled, and
  // the lambda returns only whether it is checked.
  auto checked = [&](int id) {
    CCmdUI ui(id);
    EXPECT_TRUE(UpdateCommand(rig.view, &ui));
    EXPECT_TRUE(ui.m_enabled);
    return ui.m_checked;
  };
  // None of the zoom, move or save commands carry a check mark.
  for (int id : {ID_PLOT_ZOOM_SELECTION, ID_PLOT_ZOOM_IN_X, ID_PLOT_ZOOM_OUT_X, ID_PLOT_ZOOM_IN_Y, ID_PLOT_ZOOM_OUT_Y,
                 ID_PLOT_MOVE_LEFT, ID_PLOT_MOVE_RIGHT, ID_PLOT_MOVE_UP, ID_PLOT_MOVE_DOWN, ID_PLOT_SAVE})
    EXPECT_FALSE(checked(id)) << id;
  // Track mode toggles, so running it twice brings it back to unchecked.
  ASSERT_TRUE(ExecuteCommand(rig.view, ID_PLOT_TRACK_MODE));
  EXPECT_TRUE(checked(ID_PLOT_TRACK_MODE));
  ASSERT_TRUE(ExecuteCommand(rig.view, ID_PLOT_TRACK_MODE));
  EXPECT_FALSE(checked(ID_PLOT_TRACK_MODE));
  // The mouse modes exclude each other: choosing select clears track, and choosing drag clears
  // select.
  ExecuteCommand(rig.view, ID_PLOT_TRACK_MODE);
  ExecuteCommand(rig.view, ID_PLOT_SELECT_MODE);
  EXPECT_FALSE(checked(ID_PLOT_TRACK_MODE));
  EXPECT_TRUE(checked(ID_PLOT_SELECT_MODE));
  ExecuteCommand(rig.view, ID_PLOT_DRAG_MODE);
  EXPECT_FALSE(checked(ID_PLOT_SELECT_MODE));
  EXPECT_TRUE(checked(ID_PLOT_DRAG_MODE));
  double x0 = 0, x1 = 0;
  // Zooming in on x must narrow the starting 1e7 span.
  ExecuteCommand(rig.view, ID_PLOT_ZOOM_IN_X);
  rig.Plot().GetXRange(&x0, &x1);
  EXPECT_LT(x1 - x0, 1e7);
  ExecuteCommand(rig.view, ID_PLOT_MOVE_UP);
  EXPECT_NE(rig.Plot().LeftAxis().minimum, -5000.0);
  EXPECT_DOUBLE_EQ(rig.Plot().RightAxis().minimum, -5000.0);  // without Shift only the left axis
}

TEST(CHsfsqView, RightClickOpensItsMenuAtThePointerAndTheItemActsOnThisPlot) {
  // The context menu manager is created and given the popup under the view's kPopupMenuId before
  // the rig builds the view, so the right click has a menu to show.
  CWinApp app;
  app.InitContextMenuManager();
  ASSERT_TRUE(app.GetContextMenuManager()->AddMenu(QStringLiteral("函数发生器弹出菜单"), CHsfsqView::kPopupMenuId));
  GeneratorViewRig rig;
  const QPoint click(300, 200);
  QPoint shownAt;
  QStringList texts;
  // Runs when the popup appears: it records where the popup opened and every item's text, makes
  // the matching item active, then presses Return to trigger it.
  const OnMenuShown act([&](QMenu* popup) {
    shownAt = popup->pos();
    for (QAction* a : popup->actions()) {
      texts << a->text();
      if (a->text() == QStringLiteral("鼠标跟踪")) popup->setActiveAction(a);
    }
    QTest::keyClick(popup, Qt::Key_Return);
  });
  QTest::mouseClick(&rig.Plot(), Qt::RightButton, Qt::NoModifier, click);
  // The item acts after the click returns, so the test polls for up to 5 seconds until track mode
  // is on.
  QTRY_VERIFY_WITH_TIMEOUT(rig.Plot().GetTrackMode(), 5000);
  // The popup must open at the click mapped to screen coordinates, i.e. (300, 200) plus the plot's
  // global origin.
  EXPECT_EQ(shownAt, rig.Plot().mapToGlobal(click));
  EXPECT_TRUE(texts.contains(QStringLiteral("保存(&S)\tCtrl+S")));
}

TEST(CHsfsqView, ClosingTheTabWhileItsMenuOrSaveDialogRunsIsClean) {
  // The program can be closed from inside a menu's or a dialog's own loop
  // (a termination signal); the view goes with what it owns.
  CWinApp app;
  app.InitContextMenuManager();
  ASSERT_TRUE(app.GetContextMenuManager()->AddMenu(QStringLiteral("函数发生器弹出菜单"), CHsfsqView::kPopupMenuId));
  for (bool menu : {true, false}) {
    SCOPED_TRACE(menu);
    GeneratorViewRig rig;
    bool closed = false;
    // Fires inside the popup's or dialog's own nested loop, notes whether that popup or modal
    // widget is really showing, then closes every document from within that loop.
    QTimer::singleShot(100, [&] {
      closed = (menu ? QApplication::activePopupWidget() : QApplication::activeModalWidget()) != nullptr;
      rig.tmpl->CloseAllDocuments();
    });
    if (menu) {
      QTest::mouseClick(&rig.Plot(), Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
      QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
    } else {
      // The command stays in the dialog's loop until the timer closes the documents, so closed is
      // already set when it returns.
      ExecuteCommand(rig.view, ID_PLOT_SAVE);  // the file dialog
      EXPECT_TRUE(closed);
    }
    // Closing from inside the loop must still leave the template with no documents.
    EXPECT_TRUE(rig.tmpl->GetDocuments().empty());
  }
}

TEST(CHsfsqView, SaveWritesTheBitmapUnderExactlyTheChosenNameFromMenuAndCtrlS) {
  GeneratorViewRig rig;
  const std::string dir = testenv::makeTempDir("shot");
  int asked = 0;
  std::string path;
  // Swaps in a prompt that counts its calls, checks the title and filter, and returns whatever
  // path holds at that moment; the old prompt is restored at the end.
  SnapshotPathPrompt old = SetSnapshotPathPrompt([&](QWidget*, const std::string& title, const std::string& filter) {
    ++asked;
    EXPECT_EQ(title, "保存");
    EXPECT_EQ(filter, "bmp Files (*.bmp)|*.bmp|");
    return path;
  });
  auto bytesOf = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  path = dir + "/screen";  // no extension: kept as it is
  ASSERT_TRUE(ExecuteCommand(rig.view, ID_PLOT_SAVE));
  // The file is read only after a forced repaint, and its first two bytes must be the bitmap
  // signature BM.
  rig.Plot().repaint();
  EXPECT_EQ(bytesOf(path).substr(0, 2), "BM");
  // A name without an extension is used as given, with no .bmp appended.
  EXPECT_FALSE(std::ifstream(path + ".bmp").good());
  path = dir + "/key.bmp";
  // Ctrl+S on the view reaches the same save, which makes two prompts in total.
  QTest::keyClick(rig.view, Qt::Key_S, Qt::ControlModifier);
  rig.Plot().repaint();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(bytesOf(path).substr(0, 2), "BM");
  path.clear();  // cancelled: nothing asked of the plot
  ExecuteCommand(rig.view, ID_PLOT_SAVE);
  // An empty path leaves the plot with no pending snapshot.
  EXPECT_FALSE(rig.Plot().SnapshotPending());
  SetSnapshotPathPrompt(old);
}
