#include "scope/CSbqMainFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <utility>
#include <vector>

#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "platform/MessageBox.h"
#include "scope/CSbqView.h"
#include "TestEnv.h"
#include "ScopeFixture.h"
#include "acquisition/CSbqUsbWave.h"
#include "acquisition/CSbqUsbWaveOvi.h"
#include "framework/DockPane.h"
#include "platform/FakeAudioBackend.h"
#include "plot/AdvPlot.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "MenuDriver.h"

namespace {

int ScopeFrames() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CSbqMainFrm*>(w)) ++n;
  return n;
}


class SbqMainFrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(QString::fromStdString(testenv::configHome()) + "/tamsordianzi").removeRecursively();
    app = std::make_unique<CVelmApp>(FullScopeParts());
    ASSERT_TRUE(app->InitInstance());
    f = app->m_pMainFrame;
  }
  void TearDown() override {
    if (app->m_pMainFrame) app->m_pMainFrame->close();
    app.reset();
    QDir(QDir::homePath() + "/Quivarel").removeRecursively();
  }
  RecordingMessageBoxHandler boxes;
  std::unique_ptr<CVelmApp> app;
  CMainFrame* f = nullptr;
};

}  // namespace

TEST_F(SbqMainFrmTest, OneFrameHoweverOftenItsTabIsClicked) {
  for (int i = 0; i < 3; ++i) ClickScopeTab(f);
  EXPECT_EQ(ScopeFrames(), 1);
  ASSERT_NE(app->m_pSbqMainFrm, nullptr);
  EXPECT_TRUE(app->m_pSbqMainFrm->isVisible());
  EXPECT_TRUE(app->m_bSbqFrameReady);
  EXPECT_EQ(app->m_pSbqMainFrm->windowTitle(), QStringLiteral("数字存储示波器/频谱仪"));
  EXPECT_EQ(f->TabIndexOf(f->MDIGetActive()), 0);
  // Hidden (minimised) and clicked again: the same frame comes back.
  app->m_pSbqMainFrm->hide();
  ClickScopeTab(f);
  EXPECT_TRUE(app->m_pSbqMainFrm->isVisible());
  EXPECT_EQ(ScopeFrames(), 1);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(SbqMainFrmTest, AUserCloseDestroysTheFrameAndTheNextClickBuildsAnother) {
  ClickScopeTab(f);
  QPointer<CSbqMainFrm> first = app->m_pSbqMainFrm;
  ASSERT_TRUE(first);
  first->close();
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_FALSE(app->m_bSbqFrameReady);
  QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 2000);
  ClickScopeTab(f);
  EXPECT_NE(app->m_pSbqMainFrm, nullptr);
  EXPECT_EQ(ScopeFrames(), 1);
}

TEST_F(SbqMainFrmTest, ClosingTheMainFrameDeletesTheOscilloscopeFrameFirst) {
  ClickScopeTab(f);
  QPointer<CSbqMainFrm> frame = app->m_pSbqMainFrm;
  ASSERT_TRUE(frame);
  f->close();
  EXPECT_TRUE(frame.isNull());  // already gone, not left to the event loop
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_EQ(ScopeFrames(), 0);
}

// ---- The frame with its real views.

namespace {

QStringList MenuTitles(QMainWindow* w) {
  QStringList t;
  for (QAction* a : w->menuBar()->actions()) t << a->text();
  return t;
}

bool Checked(CFrameWnd* f, int id) {
  CCmdUI ui(id);
  UpdateCommand(f, &ui);
  return ui.m_checked;
}

using FrameTest = ScopeTest;

}  // namespace

// The tab's frame: the analysis view and then the waveform view inside it
// (found by kind, not as "the active view"), the four panes tabbed on the
// right in their order, the four toolbars in one row, menu 133 while a view
// is active and 495 when none is left.
TEST_F(FrameTest, OpensWithItsViewsPanesBarsAndSwapsItsMenu) {
  CSbqMainFrm* frame = Frame();
  EXPECT_TRUE(app->m_bSbqFrameReady);
  ASSERT_NE(frame->m_viewsMng.FindAnalysisView(), nullptr);
  ASSERT_NE(frame->m_viewsMng.FindWaveformView(), nullptr);
  EXPECT_EQ(frame->m_viewsMng.AllViews().size(), 2u);
  EXPECT_EQ(frame->GetSubWindowArea()->subWindowList().size(), 2);
  EXPECT_EQ(frame->GetActiveView(), frame->m_viewsMng.FindWaveformView());

  struct PaneCase {
    DockPane* pane;
    int id;
    const char* title;
  };
  const PaneCase panes[] = {{frame->AnalysisPane(), 1059, "波形处理"},
                            {frame->AcquisitionPane(), 1058, "属性设置"},
                            {frame->FilterFilePane(), 32986, "滤波器"},
                            {frame->DataFilePane(), 473, "数据记录"}};
  for (const PaneCase& c : panes) {
    ASSERT_NE(c.pane, nullptr);
    EXPECT_EQ(c.pane->GetDlgCtrlID(), c.id);
    EXPECT_EQ(c.pane->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(frame->dockWidgetArea(c.pane), Qt::RightDockWidgetArea);
  }
  const QList<QDockWidget*> tabbed = frame->tabifiedDockWidgets(frame->AnalysisPane());
  EXPECT_EQ(tabbed, (QList<QDockWidget*>{frame->AcquisitionPane(), frame->FilterFilePane(), frame->DataFilePane()}));

  std::vector<QToolBar*> bars = {frame->StandardBar(), frame->TrackBar(), frame->ZoomBar(), frame->WindowBar()};
  for (size_t i = 1; i < bars.size(); ++i) {
    EXPECT_EQ(frame->toolBarArea(bars[i]), Qt::TopToolBarArea);
    EXPECT_LT(bars[i - 1]->geometry().x(), bars[i]->geometry().x()) << i;
  }
  EXPECT_EQ(CommandIdOf(frame->StandardBar()->actions().at(0)), 33001);
  EXPECT_EQ(frame->WindowBar()->windowTitle(), QStringLiteral("窗口的分布"));
  ASSERT_NE(frame->StatusBar(), nullptr);

  EXPECT_TRUE(MenuTitles(frame).contains(QStringLiteral("工具(&G)")));
  EXPECT_TRUE(MenuTitles(frame).contains(QStringLiteral("窗口(&W)")));
  frame->m_viewsMng.CloseAllViews();
  EXPECT_TRUE(frame->m_viewsMng.AllViews().empty());
  EXPECT_EQ(MenuTitles(frame), (QStringList{"文件(&F)", "视图(&V)", "皮肤", "帮助(&H)"}));
}

// The seven show/hide commands hide a shown pane or bar and show it again,
// ticked while shown (a pane behind another tab counts as shown).
TEST_F(FrameTest, ShowHideCommandsToggleTheirPaneOrBarAndTickWhileShown) {
  CSbqMainFrm* f = Frame();
  const std::pair<int, QWidget*> cases[] = {
      {32845, f->AcquisitionPane()}, {32846, f->AnalysisPane()}, {33020, f->DataFilePane()},
      {33021, f->FilterFilePane()},  {59392, f->StandardBar()},  {33014, f->ZoomBar()},
      {33017, f->TrackBar()},
  };
  for (auto [id, w] : cases) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Checked(f, id));
    ASSERT_TRUE(f->ExecuteCommand(id));
    EXPECT_FALSE(Checked(f, id));
    EXPECT_FALSE(w->isVisibleTo(f));
    ASSERT_TRUE(f->ExecuteCommand(id));
    EXPECT_TRUE(Checked(f, id));
  }
}

// Window menu: tiling lays the views side by side (57651) or one above the
// other (57652) over the whole area; cascade offsets them.
TEST_F(FrameTest, WindowCommandsTileAndCascadeTheViews) {
  CSbqMainFrm* f = Frame();
  f->GetSubWindowArea()->resize(800, 600);
  const QList<QMdiSubWindow*> w = f->GetSubWindowArea()->subWindowList();
  ASSERT_EQ(w.size(), 2);
  ASSERT_TRUE(f->ExecuteCommand(57651));
  EXPECT_EQ(w[0]->geometry().top(), w[1]->geometry().top());
  EXPECT_EQ(w[0]->geometry().right() + 1, w[1]->geometry().left());
  ASSERT_TRUE(f->ExecuteCommand(57652));
  EXPECT_EQ(w[0]->geometry().left(), w[1]->geometry().left());
  EXPECT_EQ(w[0]->geometry().bottom() + 1, w[1]->geometry().top());
  ASSERT_TRUE(f->ExecuteCommand(57650));
  EXPECT_NE(w[0]->geometry().topLeft(), w[1]->geometry().topLeft());
}

// The first acquiring source is named (sound card before demo), in a box of
// the frame's own caption; nothing running says nothing.
TEST_F(FrameTest, OtherSourceRunningNamesTheFirstAcquiringSource) {
  CSbqMainFrm* f = Frame();
  FakeAudioBackend fake;
  f->m_waveIn.m_device.SetBackend(&fake);
  EXPECT_FALSE(f->IsOtherSourceRunning());
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_TRUE(f->m_waveIn.StartCh1());
  ASSERT_TRUE(f->m_yanshiWave.StartCh1());
  EXPECT_TRUE(f->IsOtherSourceRunning());
  f->m_waveIn.StopAll();
  EXPECT_TRUE(f->IsOtherSourceRunning());
  f->m_yanshiWave.StopCh1();
  EXPECT_FALSE(f->IsOtherSourceRunning());
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, "请先关闭声卡功能！");
  EXPECT_EQ(boxes.Boxes()[1].text, "请先关闭仿真功能！");
  EXPECT_EQ(boxes.Boxes()[0].title, "数字存储示波器");
}

TEST_F(FrameTest, SelectUsbDeviceMakesTheSourceOfTheDevicesKind) {
  CSbqMainFrm* f = Frame();
  f->SelectUsbDevice("");
  EXPECT_EQ(f->m_pUsbWave, nullptr);
  f->SelectUsbDevice("Ovi-0.1(3)");
  EXPECT_NE(dynamic_cast<CSbqUsbWaveOvi*>(f->m_pUsbWave.get()), nullptr);
  f->SelectUsbDevice("XYZ-2.0(4)");
  ASSERT_NE(f->m_pUsbWave, nullptr);
  EXPECT_EQ(dynamic_cast<CSbqUsbWaveOvi*>(f->m_pUsbWave.get()), nullptr);
  EXPECT_NE(dynamic_cast<CSbqUsbWave*>(f->m_pUsbWave.get()), nullptr);
  f->SelectUsbDevice("");
  EXPECT_EQ(f->m_pUsbWave, nullptr);
}

// 33041 starts the program of the setting; one that cannot start is reported.
TEST_F(FrameTest, VolumeControlStartsTheConfiguredProgramOrSaysItCannot) {
  CSbqMainFrm* f = Frame();
  ASSERT_TRUE(app->m_regKey.WriteString(QStringLiteral("true"), QStringLiteral("volumecontrolprogram")));
  ASSERT_TRUE(f->ExecuteCommand(33041));
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_TRUE(app->m_regKey.WriteString(QStringLiteral("/nonexistent/mixer"), QStringLiteral("volumecontrolprogram")));
  ASSERT_TRUE(f->ExecuteCommand(33041));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"启动Windows录音控制台失败！"});
}

// The first analysis view is opened while the frame is being built and says
// nothing; the waveform view opened after it tells the pane its state; a
// view closed while another is active still sends its leave notice.
TEST(FrameNotices, StateNoticesFollowTheReadyFlagAndLeaveNoticesComeFromEveryClosedView) {
  RecordingMessageBoxHandler boxes;
  NoticeRecorder* recorder = nullptr;
  InstrumentParts parts = FullScopeParts();
  parts.newSbqFrame = [&recorder] {
    CSbqMainFrm* f = CSbqMainFrm::CreateForApp();
    if (f) recorder = new NoticeRecorder(f->AnalysisPane());
    return f;
  };
  auto app = std::make_unique<CVelmApp>(parts);
  ASSERT_TRUE(app->InitInstance());
  ClickScopeTab(app->m_pMainFrame);
  CSbqMainFrm* frame = app->m_pSbqMainFrm;
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(recorder, nullptr);
  CSbqBoxingView* first = frame->m_viewsMng.FindWaveformView();
  ASSERT_FALSE(recorder->notices.empty());
  for (const auto& n : recorder->notices) EXPECT_NE(n.state.kind, kViewKindAnalysis);
  EXPECT_EQ(recorder->notices.front().view, first);
  EXPECT_EQ(recorder->notices.front().state.active, 1);
  EXPECT_EQ(recorder->notices.front().state.kind, kViewKindWaveform);

  frame->m_viewsMng.EnableCh1();
  EXPECT_EQ(recorder->notices.back().view, first);
  EXPECT_EQ(recorder->notices.back().state.ch1On, 1);

  CSbqBoxingView* second = frame->m_viewsMng.OpenWaveformView();
  ASSERT_EQ(frame->GetActiveView(), second);
  recorder->notices.clear();
  first->GetDocument()->OnCloseDocument();
  ASSERT_EQ(recorder->notices.size(), 1u);
  EXPECT_EQ(recorder->notices[0].view, first);
  EXPECT_EQ(recorder->notices[0].state.active, 0);
  EXPECT_EQ(recorder->notices[0].state.kind, kViewKindWaveform);
  EXPECT_EQ(recorder->notices[0].state.ch1On, 0);
  app->m_pMainFrame->close();
  app.reset();
  QDir(QDir::homePath() + "/Quivarel").removeRecursively();
}

// A right-click on the plot shows popup 345 with the view's commands; the
// selection item follows the plot and the mode items are ticked.
TEST_F(FrameTest, PlotRightClickShowsTheViewsPopupMenu) {
  CSbqBoxingView* view = Frame()->m_viewsMng.FindWaveformView();
  QStringList texts;
  bool dragChecked = false;
  const OnMenuShown act([&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      texts << a->text();
      if (CommandIdOf(a) == 32995) dragChecked = a->isChecked();
    }
    menu->close();
  });
  AdvPlot* plot = view->GetPlot();
  QTest::mouseClick(plot, Qt::RightButton, {}, plot->rect().center());
  QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 5000);
  EXPECT_TRUE(texts.contains(QStringLiteral("拖动")));
  EXPECT_TRUE(texts.contains(QStringLiteral("区域选择")));
  EXPECT_TRUE(dragChecked);
}

// A view whose document closes while its popup runs (the program closed
// from the menu's loop) goes cleanly: the menu runs from the event loop, not
// inside the plot's mouse handler.
TEST_F(FrameTest, AViewClosedWhileItsPopupRunsGoesCleanly) {
  CSbqViewsMng& views = Frame()->m_viewsMng;
  const std::vector<std::pair<const char*, std::function<CSbqBasicView*()>>> kinds = {
      {"waveform", [&] { return views.OpenWaveformView(); }},
      {"Lissajous", [&] { return views.OpenLissajousView(); }},
      {"analysis", [&] { return views.OpenAnalysisView(); }},
  };
  for (const auto& [name, open] : kinds) {
    SCOPED_TRACE(name);
    QPointer<CSbqBasicView> view = open();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->GetPlot()));
    bool closedUnderMenu = false;
    QTimer::singleShot(200, [&] {
      closedUnderMenu = QApplication::activePopupWidget() != nullptr;
      if (view) view->GetDocument()->OnCloseDocument();
    });
    AdvPlot* plot = view->GetPlot();
    QTest::mouseClick(plot, Qt::RightButton, {}, plot->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 5000);
    EXPECT_TRUE(closedUnderMenu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}
