// The recorder view: the recording drawn in the track colours, the context
// menu on a right click, the plot commands, the status text on activation,
// and closing the program while recording.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "RecorderRig.h"
#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "framework/FrameWnd.h"
#include "framework/WinApp.h"
#include "plot/PlotCommands.h"
#include "resources/Resources.h"
#include "ImagePixels.h"
#include "MenuDriver.h"

TEST(CJlyView, DrawsTheRecordingInTheTrackColoursAndFollowsIt) {
  RecorderRig r(1000);
  ASSERT_TRUE(r.Start(true, true));
  QImage frame;
  ASSERT_TRUE(r.view.Plot()->RenderFrame(&frame));
  const IRect pr = r.view.Plot()->PlotRect();
  const QRect plotArea(pr.left + 2, pr.top + 2, pr.Width() - 4, pr.Height() - 4);
  EXPECT_EQ(CountColour(frame, plotArea, qRgb(0, 255, 255)), 0);
  // CH1 at +5000, CH2 at -5000: a line in the upper and one in the lower half.
  auto high = [](int64_t) -> int16_t { return 5000; };
  auto low = [](int64_t) -> int16_t { return -5000; };
  for (int b = 0; b < 5; ++b) ASSERT_TRUE(r.FeedWith(b * 1000, 1000, high, low));
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1") == 5000; }));
  ASSERT_TRUE(r.view.Plot()->RenderFrame(&frame));
  // CH1 cyan on the left axis, CH2 red on the right (COLORREF 0xFFFF00 and 0x0000FF).
  const QRect upper(plotArea.left(), plotArea.top(), plotArea.width(), plotArea.height() / 2);
  const QRect lower(plotArea.left(), plotArea.center().y() + 1, plotArea.width(), plotArea.height() / 2 - 1);
  EXPECT_GT(CountColour(frame, upper, qRgb(0, 255, 255)), plotArea.width() / 5);
  EXPECT_GT(CountColour(frame, lower, qRgb(255, 0, 0)), plotArea.width() / 5);
  EXPECT_EQ(CountColour(frame, lower, qRgb(0, 255, 255)), 0);
  // Nothing is drawn right of the newest data (5 of the 20 blocks the start shows).
  const int right = plotArea.left() + plotArea.width() * 7 / 20;
  EXPECT_EQ(CountColour(frame, QRect(right, plotArea.top(), plotArea.right() - right, plotArea.height()), qRgb(0, 255, 255)), 0);
  r.centre.StopRecord();
}

TEST(CJlyView, RightClickOpensTheRecorderMenuWhoseCommandsActOnThePlot) {
  CWinApp app;
  app.InitContextMenuManager();
  app.GetContextMenuManager()->AddMenu("记录仪弹出菜单", CJlyView::kPopupMenu);
  RecorderRig r(1000);
  r.view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.view));
  const QPoint at(200, 150);
  QStringList items;
  QPoint shownAt;
  const OnMenuShown act([&](QMenu* menu) {
    shownAt = menu->pos();
    for (QAction* a : menu->actions()) items << (a->menu() ? a->text() + ">" : a->text());
    for (QAction* a : menu->actions())
      if (a->text() == "鼠标跟踪") menu->setActiveAction(a);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  EXPECT_FALSE(r.view.Plot()->GetTrackMode());
  QTest::mouseClick(r.view.Plot(), Qt::RightButton, {}, at);
  QTRY_VERIFY_WITH_TIMEOUT(!items.isEmpty(), 5000);
  EXPECT_EQ(items, (QStringList{"拖动", "鼠标跟踪", "区域选择", "", "缩放>", "移动>"}));
  EXPECT_EQ(shownAt, r.view.Plot()->mapToGlobal(at));
  EXPECT_TRUE(r.view.Plot()->GetTrackMode()) << "the chosen command reached the view's plot";

  // The commands through the view's routing, with their menu state.
  CCmdUI ui(ID_PLOT_TRACK_MODE);
  ASSERT_TRUE(UpdateCommand(&r.view, &ui));
  EXPECT_TRUE(ui.m_checked);
  double lo = 0, hi = 0, lo2 = 0, hi2 = 0;
  r.view.Plot()->GetXRange(&lo, &hi);
  ASSERT_TRUE(ExecuteCommand(&r.view, ID_PLOT_ZOOM_OUT_X));
  r.view.Plot()->GetXRange(&lo2, &hi2);
  EXPECT_GT(hi2 - lo2, hi - lo);
}

// A view that goes while its menu runs (the program closed from the menu's
// loop) goes cleanly: the menu runs from the event loop, not inside the
// plot's mouse handler.
TEST(CJlyView, AViewDeletedWhileItsMenuRunsGoesCleanly) {
  CWinApp app;
  app.InitContextMenuManager();
  app.GetContextMenuManager()->AddMenu("记录仪弹出菜单", CJlyView::kPopupMenu);
  RecorderRig r(1000);
  QPointer<CJlyView> view = new CJlyView(&r.centre);
  view->resize(800, 400);
  view->OnInitialUpdate();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  bool deletedUnderMenu = false;
  QTimer::singleShot(100, [&] {
    deletedUnderMenu = QApplication::activePopupWidget() != nullptr;
    delete view.data();
  });
  QTest::mouseClick(view->Plot(), Qt::RightButton, {}, QPoint(200, 150));
  QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 5000);
  EXPECT_TRUE(deletedUnderMenu);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(CJlyView, ClosingTheProgramWhileRecordingLeavesACompleteFile) {
  FakeAudioBackend fake;
  const std::string folder = testenv::makeTempDir("close");
  std::string path;
  {
    InstrumentParts p;
    p.hsfFrame = NewObject<CMDIChildWnd>;
    p.hsfView = NewObject<CView>;
    p.sbqTabView = NewObject<CView>;
    p.jlyView = NewObject<CJlyView>;
    p.newJlyCentre = NewObject<JlyMngCenter>;
    p.deleteJlyCentre = [](JlyMngCenter* c) { delete c; };
    p.jlyFindView = [](JlyMngCenter* c, CMultiDocTemplate* t) { return c->FindView(t); };
    p.jlyStop = [](JlyMngCenter* c) { c->EndForShutdown(); };
    CVelmApp app(std::move(p));
    ASSERT_TRUE(app.InitInstance());
    JlyMngCenter* centre = app.m_pJlyMngCenter;
    ASSERT_TRUE(centre && centre->GetView());
    centre->m_waveIn.m_device.SetBackend(&fake);
    centre->m_waveIn.m_bufferBytes = 4000;
    centre->m_recordMng.SetFolderSource([&] { return folder; });
    centre->m_bCh1 = centre->m_bCh2 = true;
    ASSERT_TRUE(centre->StartRecord(recordflags::WriteFile));
    path = centre->m_recordMng.GetPath();
    EXPECT_EQ(app.m_pMainFrame->m_statusPane1->text().toStdString(), path + "  记录中...");
    std::vector<uint8_t> b(2500 * 4);
    for (int64_t i = 0; i < 2500; ++i) {
      const int16_t l = rectest::Left(i), rr = rectest::Right(i);
      std::memcpy(&b[4 * i], &l, 2), std::memcpy(&b[4 * i + 2], &rr, 2);
    }
    fake.LastDevice()->Feed(b.data(), b.size());
    ASSERT_TRUE(fake.LastDevice()->WaitDrained(10000));
    app.m_pMainFrame->close();
  }
  ExpectSignalFile(rectest::ReadWithSox(path), 2, 0, 2500);
}
