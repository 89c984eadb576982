/*
 * Exercises the application's main frame end to end. It covers the instrument tabs and the veto
 * that stops the oscilloscope and filter-design tabs from becoming current, the oscilloscope's own
 * frame built through hooks, pane pairs that swap with the instrument, view commands, toolbars,
 * menus and status panes, visual looks and their persistence, the pane menu with auto-hide,
 * desktop alerts, the manual, and the windows dialog. FrameParts gives CVelmApp the hooks it
 * builds views and the oscilloscope frame with, and each oscilloscope hook appends an event to the
 * global g_sbq, which tests compare in order. MainFrameTest wipes the settings and data folders
 * and starts a fresh app for each test, and Stop then Start checks what was saved. Message boxes
 * are recorded in boxes.
 */
#include "app/CMainFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "app/CAbsPropertyCtrl.h"
#include "app/CVelmApp.h"
#include "framework/AutoHide.h"
#include "framework/DesktopAlert.h"
#include "framework/DockPane.h"
#include "framework/VisualLook.h"
#include "platform/MessageBox.h"
#include "AccessibleTree.h"
#include "AppTestFiles.h"
#include "TestEnv.h"

namespace {

// Sets its document's title at the first update, so each instrument's child carries its label.
class LabelView : public CView {
 public:
  explicit LabelView(const char* title) : m_title(QString::fromUtf8(title)) {}
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    GetDocument()->SetTitle(m_title);
  }

 private:
  QString m_title;
};

// What the oscilloscope-frame hooks were asked to do, in order.
struct SbqLog {
  // The hooks' calls in order: "new", "show", the two view openings and "close".
  std::vector<std::string> events;
  // Counts calls to newSbqFrame, so a test can tell whether a path built a frame or reused the
  // existing one.
  int created = 0;
  // When set, newSbqFrame reports failure by returning nullptr.
  bool failLoad = false;
  int token = 0;  // the stand-in frame's address
};
SbqLog g_sbq;

// A pointer taken from g_sbq.token's address; the hooks compare against it, so showSbqFrame logs
// "show?" for any other frame pointer.
CSbqMainFrm* FakeFrame() { return reinterpret_cast<CSbqMainFrm*>(&g_sbq.token); }

InstrumentParts FrameParts() {
  InstrumentParts p;
  p.hsfFrame = [] {
    auto* f = new CMDIChildWnd;
    f->m_nMenuId = 130;
    return f;
  };
  p.hsfView = [] { return new LabelView("函数发生器"); };
  p.sbqTabView = [] { return new LabelView("数字存储示波器"); };
  p.jlyView = [] { return new LabelView("数据记录仪"); };
  // m_pSbqMainFrm is set before failLoad is checked and cleared again on failure, so a failed
  // build leaves no pointer behind.
  p.newSbqFrame = [] {
    ++g_sbq.created;
    g_sbq.events.push_back("new");
    VelmApp()->m_pSbqMainFrm = FakeFrame();
    if (g_sbq.failLoad) {
      VelmApp()->m_pSbqMainFrm = nullptr;
      return static_cast<CSbqMainFrm*>(nullptr);
    }
    return FakeFrame();
  };
  p.showSbqFrame = [](CSbqMainFrm* f) { g_sbq.events.push_back(f == FakeFrame() ? "show" : "show?"); };
  // Both view hooks log whether m_bSbqFrameReady was already set; the expected "analysis", then
  // "waveform(ready)", places readiness between the two views.
  p.sbqOpenAnalysisView = [](CSbqMainFrm*) {
    g_sbq.events.push_back(VelmApp()->m_bSbqFrameReady ? "analysis(ready)" : "analysis");
  };
  p.sbqOpenWaveformView = [](CSbqMainFrm*) {
    g_sbq.events.push_back(VelmApp()->m_bSbqFrameReady ? "waveform(ready)" : "waveform");
  };
  p.closeSbqFrame = [] {
    // Logs whether all four MDI children still exist, which shows that the oscilloscope frame is
    // closed before the documents.
    g_sbq.events.push_back(VelmApp()->m_pMainFrame->MDIChildren().size() == 4 ? "close(before documents)" : "close");
    VelmApp()->m_pSbqMainFrm = nullptr;
  };
  return p;
}



class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the settings and data folders before and after each test keeps state saved by one
    // test out of the next.
    RemovePath(ConfigOrg());
    RemovePath(DataRoot());
    // g_sbq is global, so it is reset to empty before each app starts.
    g_sbq = SbqLog{};
    Start();
  }
  void TearDown() override {
    Stop();
    RemovePath(ConfigOrg());
    RemovePath(DataRoot());
  }
  void Start() {
    app = std::make_unique<CVelmApp>(FrameParts());
    ASSERT_TRUE(app->InitInstance());
    f = app->m_pMainFrame;
    ASSERT_NE(f, nullptr);
  }
  void Stop() {
    // The main frame is closed while the app still exists, because the close hook reads VelmApp().
    if (app && app->m_pMainFrame) app->m_pMainFrame->close();
    app.reset();
    f = nullptr;
  }
  // The active MDI child mapped to its tab index, 0 to 3.
  int ActiveTab() const { return f->TabIndexOf(f->MDIGetActive()); }
  void ClickTab(int index) {
    QTabBar* bar = f->GetTabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  std::vector<DockPane*> Panes() const {
    // The fixed order used by Visible and AutoHidden: generator property, generator file, recorder
    // property, recorder file.
    return {f->m_wndHsfProperty, f->m_wndHsfFile, f->m_wndJlyProperty, f->m_wndJlyFile};
  }
  std::vector<bool> Visible() const {
    std::vector<bool> v;
    for (DockPane* p : Panes()) v.push_back(f->IsPaneVisible(p));
    return v;
  }
  std::vector<bool> AutoHidden() const {
    std::vector<bool> v;
    for (DockPane* p : Panes()) v.push_back(f->IsAutoHideMode(p));
    return v;
  }
  void WriteSetting(const QString& name, const QString& value) { ASSERT_TRUE(app->m_regKey.WriteString(value, name)); }

  RecordingMessageBoxHandler boxes;
  std::unique_ptr<CVelmApp> app;
  CMainFrame* f = nullptr;
};

}  // namespace

TEST(InstrumentTab, LabelsAndBack) {
  const char* labels[] = {"函数发生器", "数字存储示波器", "数据记录仪", "滤波器设计"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(InstrumentTabLabel(InstrumentTab(i)), QString::fromUtf8(labels[i]));
    EXPECT_EQ(InstrumentTabOf(QString::fromUtf8(labels[i])), InstrumentTab(i));
  }
  // A label that is not one of the four maps to None.
  EXPECT_EQ(InstrumentTabOf(QStringLiteral("示波器")), InstrumentTab::None);
}

TEST_F(MainFrameTest, OscilloscopeTabIsRefusedOnEveryActivationPath) {
  f->show();
  ASSERT_EQ(ActiveTab(), 0);
  // The first click builds the frame; it is ready between its two views.
  ClickTab(1);
  // Clicking the oscilloscope tab builds and shows its own frame, but tab 0 stays active.
  EXPECT_EQ(ActiveTab(), 0);
  EXPECT_EQ(g_sbq.events, (std::vector<std::string>{"new", "show", "analysis", "waveform(ready)"}));
  EXPECT_EQ(app->m_pSbqMainFrm, FakeFrame());
  g_sbq.events.clear();

  // Every other way of reaching the tab only shows that one frame again.
  ClickTab(1);
  // A wheel step down (delta -120) over the tab bar tries to move from tab 0 to tab 1.
  QWheelEvent down(QPointF(f->GetTabBar()->tabRect(0).center()), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f->GetTabBar(), &down);
  // MDINext from the first child reaches the oscilloscope's child; MDIActivate on that child
  // returns false.
  f->MDINext();
  EXPECT_FALSE(f->MDIActivate(f->MDIChildren()[1]));
  auto* docMenu = f->findChild<QToolButton*>(QStringLiteral("documentMenu"));
  ASSERT_NE(docMenu, nullptr);
  QMenu* menu = docMenu->menu();
  // Emitting aboutToShow makes the document menu fill itself: four entries, one per child.
  emit menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), 4);
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("数字存储示波器"));
  menu->actions()[1]->trigger();
  EXPECT_EQ(g_sbq.created, 1);
  // The second click, wheel, MDINext, MDIActivate and the menu entry each log one "show", and
  // created stays 1, so the same frame is reused.
  EXPECT_EQ(g_sbq.events, std::vector<std::string>(5, "show"));
  EXPECT_EQ(ActiveTab(), 0);

  // The recorder tab is allowed through the same paths.
  menu->actions()[2]->trigger();
  EXPECT_EQ(ActiveTab(), 2);
  // A wheel step up from tab 2 tries tab 1 and is refused.
  QWheelEvent up(QPointF(f->GetTabBar()->tabRect(2).center()), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f->GetTabBar(), &up);  // to the oscilloscope: refused
  EXPECT_EQ(ActiveTab(), 2);
  ClickTab(0);
  EXPECT_EQ(ActiveTab(), 0);
}

// Accessibility tools see the four tabs by their labels; pressing one goes
// through the same veto as a click.
TEST_F(MainFrameTest, TabsAreNamedAndPressingThemGoesThroughTheVeto) {
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  // Looks up a page tab by its accessible name in the tab bar's accessibility tree.
  auto tab = [&](const char* name) { return accessibletree::FindNamed(f->GetTabBar(), QAccessible::PageTab, name); };
  for (const char* name : {"函数发生器", "数字存储示波器", "数据记录仪", "滤波器设计"}) EXPECT_TRUE(tab(name)) << name;
  ASSERT_TRUE(accessibletree::DoAction(tab("数据记录仪"), QAccessibleActionInterface::pressAction()));
  EXPECT_EQ(ActiveTab(), 2);
  EXPECT_EQ(f->GetTabBar()->currentIndex(), 2);
  ASSERT_TRUE(accessibletree::DoAction(tab("数字存储示波器"), QAccessibleActionInterface::pressAction()));
  EXPECT_EQ(g_sbq.created, 1) << "the oscilloscope opens in its own frame";
  EXPECT_EQ(ActiveTab(), 2);
  // A refused press must also leave the tab bar's current index on the recorder.
  EXPECT_EQ(f->GetTabBar()->currentIndex(), 2) << "the refused tab is not shown as current";
}

TEST_F(MainFrameTest, AFailedOscilloscopeFrameIsReportedAndLeavesNoPointer) {
  g_sbq.failLoad = true;
  ClickTab(1);
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_EQ(ActiveTab(), 0);
  // On failure only "new" is logged: the frame is neither shown nor given views, and a message box
  // reports the failure.
  EXPECT_EQ(g_sbq.events, std::vector<std::string>{"new"});
  EXPECT_TRUE(boxes.Saw("创建示波器窗口失败！"));
  g_sbq.failLoad = false;
  ClickTab(1);
  // The next click tries again from the start, so created reaches 2.
  EXPECT_EQ(g_sbq.created, 2);
  EXPECT_EQ(app->m_pSbqMainFrm, FakeFrame());
}

TEST_F(MainFrameTest, FilterDesignTabStartsTheProgramFromOurFolderAndIsRefused) {
  const QString dir = QCoreApplication::applicationDirPath();
  // The stub's name carries the process id, so concurrent runs do not share a file.
  const QString name = QStringLiteral("qv-filter-stub-%1").arg(QCoreApplication::applicationPid());
  const QString marker = QString::fromStdString(testenv::makeTempDir("filter")) + "/started";
  // Missing: the system's error number, and the tab stays as it was.
  WriteSetting(QStringLiteral("filterdesignprogram"), name);
  ClickTab(3);
  EXPECT_EQ(ActiveTab(), 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"启动滤波器设计软件失败！ (2)\n"});
  EXPECT_EQ(boxes.Boxes()[0].title, "Quivarel");
  // A setting that names another folder still means a file of our folder.
  boxes.Clear();
  // Only the last part of the setting is used: "/bin/true/../sh" resolves to dir + "/sh".
  WriteSetting(QStringLiteral("filterdesignprogram"), QStringLiteral("/bin/true/../sh"));
  EXPECT_EQ(CMainFrame::FilterDesignProgramPath(), dir + "/sh");
  // A stub program in our folder is started (with its path and no shell).
  {
    QFile stub(dir + "/" + name);
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    // The stub touches the marker file, which shows that it really ran.
    stub.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  WriteSetting(QStringLiteral("filterdesignprogram"), name);
  ClickTab(2);
  // The filter tab is refused whether or not the start succeeds, so tab 2 stays active; no box
  // means the start worked.
  ClickTab(3);
  EXPECT_EQ(ActiveTab(), 2);
  EXPECT_TRUE(boxes.Texts().empty());
  // Polled for up to 5 s, since the started program creates the marker on its own time.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 5000);
  QFile::remove(dir + "/" + name);
}

TEST_F(MainFrameTest, TabChangesStartNothingBeforeStartUpEndsOrWhileClosing) {
  // A label out of its place is allowed and does nothing.
  f->GetTabBar()->setTabText(2, QStringLiteral("数字存储示波器"));
  ClickTab(2);
  EXPECT_EQ(ActiveTab(), 2);
  EXPECT_EQ(g_sbq.created, 0);
  f->GetTabBar()->setTabText(2, QStringLiteral("数据记录仪"));

  // With m_bStarted false, the filter and oscilloscope tabs start nothing and show no box.
  app->m_bStarted = false;
  ClickTab(3);
  ClickTab(1);
  EXPECT_EQ(g_sbq.created, 0);
  EXPECT_TRUE(boxes.Texts().empty());
  app->m_bStarted = true;

  // Closing: the oscilloscope frame first, then the documents (whose tabs
  // going away start nothing).
  ClickTab(0);
  // Builds the oscilloscope frame once, so closing the main frame has it to close.
  ClickTab(1);
  g_sbq.events.clear();
  f->close();
  // The single close event shows the frame was closed while all four documents still existed, and
  // no tab change on the way out built another.
  EXPECT_EQ(g_sbq.events, std::vector<std::string>{"close(before documents)"});
  EXPECT_EQ(g_sbq.created, 1);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MainFrameTest, InstrumentSwitchSwapsThePanePairs) {
  // Starting state: the generator's pair shown, the recorder's hidden.
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  using V = std::vector<bool>;
  // Expected flags in Panes() order: gen means the generator pair is shown, rec the recorder pair.
  const V gen{true, true, false, false}, rec{false, false, true, true}, none{false, false, false, false};
  struct Case {
    const char* name;
    std::function<void(CMainFrame*)> prepare;
    V afterRecorderVisible, afterRecorderAutoHide;
    V backVisible, backAutoHide;
  };
  // Each case prepares the frame, switches to the recorder and back twice, and states the
  // visibility and auto-hide flags after each switch.
  const std::vector<Case> cases = {
      {"plain", [](CMainFrame*) {}, rec, none, gen, none},
      {"data pane hidden by its View command",
       [](CMainFrame* f) { ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_HSF_FILE)); }, rec, none,
       V{true, false, false, false}, none},
      {"generator pair in auto-hide mode",
       [](CMainFrame* f) {
         f->TogglePaneAutoHide(f->m_wndHsfProperty);
         f->TogglePaneAutoHide(f->m_wndHsfFile);
       },
       rec, none, gen, V{true, true, false, false}},
      {"auto-hide wins over a cleared wanted flag",
       [](CMainFrame* f) {
         f->m_hsfFileShow.wanted = false;
         f->TogglePaneAutoHide(f->m_wndHsfProperty);
         f->TogglePaneAutoHide(f->m_wndHsfFile);
       },
       rec, none, gen, V{true, true, false, false}},
      {"full screen", [](CMainFrame* f) { ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_FULLSCREEN)); }, gen,
       none, gen, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarting for each case keeps one case's pane state out of the next.
    Stop();
    Start();
    f->show();
    ASSERT_EQ(Visible(), gen);
    c.prepare(f);
    ClickTab(2);
    EXPECT_EQ(ActiveTab(), 2);
    EXPECT_EQ(Visible(), c.afterRecorderVisible);
    EXPECT_EQ(AutoHidden(), c.afterRecorderAutoHide);
    ClickTab(0);
    EXPECT_EQ(Visible(), c.backVisible);
    EXPECT_EQ(AutoHidden(), c.backAutoHide);
    // And once more: the pair keeps going back into auto-hide mode.
    ClickTab(2);
    ClickTab(0);
    EXPECT_EQ(Visible(), c.backVisible);
    EXPECT_EQ(AutoHidden(), c.backAutoHide);
  }
}

TEST_F(MainFrameTest, ViewCommandsTogglePanesAndBarsAndSetWanted) {
  f->show();
  CCmdUI ui(CMainFrame::ID_VIEW_HSF_PROPERTY);
  // UpdateCommand fills ui from the frame's handler; the check mark follows the pane's visibility.
  UpdateCommand(f, &ui);
  EXPECT_TRUE(ui.m_checked);
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_HSF_PROPERTY));
  EXPECT_FALSE(f->m_wndHsfProperty->isVisible());
  EXPECT_FALSE(f->m_hsfPropertyShow.wanted);
  UpdateCommand(f, &ui);
  EXPECT_FALSE(ui.m_checked);
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_HSF_PROPERTY));
  EXPECT_TRUE(f->m_wndHsfProperty->isVisible());
  EXPECT_TRUE(f->m_hsfPropertyShow.wanted);
  // An auto-hidden pane counts as shown; its toggle hides it for good.
  f->TogglePaneAutoHide(f->m_wndHsfFile);
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_HSF_FILE));
  EXPECT_FALSE(f->IsPaneVisible(f->m_wndHsfFile));
  EXPECT_FALSE(f->IsAutoHideMode(f->m_wndHsfFile));
  EXPECT_FALSE(f->m_hsfFileShow.wanted);

  EXPECT_TRUE(f->m_wndZoomToolBar->isVisible());
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_ZOOM_TOOLBAR));
  EXPECT_FALSE(f->m_wndZoomToolBar->isVisible());
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_TRACK_TOOLBAR));
  EXPECT_FALSE(f->m_wndTrackToolBar->isVisible());
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_STATUS_BAR));
  EXPECT_FALSE(f->statusBar()->isVisible());
}

TEST_F(MainFrameTest, BarsMenusAndStatusBar) {
  // The row reads standard, track/select, zoom/move.
  EXPECT_EQ(f->m_wndToolBar->windowTitle(), QStringLiteral("标准工具"));
  EXPECT_EQ(f->m_wndZoomToolBar->windowTitle(), QStringLiteral("缩放/移动"));
  EXPECT_EQ(f->m_wndTrackToolBar->windowTitle(), QStringLiteral("跟踪和选择"));
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  EXPECT_LT(f->m_wndToolBar->x(), f->m_wndTrackToolBar->x());
  EXPECT_LT(f->m_wndTrackToolBar->x(), f->m_wndZoomToolBar->x());
  std::vector<int> zoom;
  // Separators are recorded as 0, so the one 0 in the list marks the separator's place among the
  // ids.
  for (QAction* a : f->m_wndZoomToolBar->actions()) zoom.push_back(a->isSeparator() ? 0 : CommandIdOf(a));
  EXPECT_EQ(zoom, (std::vector<int>{32858, 32860, 32865, 32867, 32870, 0, 32871, 32872, 32882, 32883}));

  // Each instrument shows its template's menu.
  auto viewMenuTexts = [this] {
    QStringList texts;
    for (QAction* top : f->menuBar()->actions())
      if (top->menu() && top->text() == QStringLiteral("视图(&V)"))
        for (QAction* a : top->menu()->actions()) texts << a->text();
    return texts;
  };
  EXPECT_TRUE(viewMenuTexts().contains(QStringLiteral("数据生成")));
  ClickTab(2);
  EXPECT_TRUE(viewMenuTexts().contains(QStringLiteral("波形处理")));

  // The status panes split the width into a third and two thirds, truncated: 900 gives 300 and
  // 600, 1000 gives 333 and 666. The widgets may be narrower than those widths, but the second
  // stays wider.
  for (auto [width, w0, w1] : {std::tuple{900, 300, 600}, std::tuple{1000, 333, 666}}) {
    f->resize(width, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->StatusPaneWidth(0), w0);
    EXPECT_EQ(f->StatusPaneWidth(1), w1);
    EXPECT_LE(f->m_statusPane0->width(), w0);
    EXPECT_LE(f->m_statusPane1->width(), w1);
    EXPECT_GT(f->m_statusPane1->width(), f->m_statusPane0->width());
    EXPECT_EQ(f->width(), width);
  }
}

TEST_F(MainFrameTest, LooksArePersistedAndMarked) {
  // The default look is 217; command 216 switches to the Black style.
  EXPECT_EQ(app->m_nAppLook, 217);
  ASSERT_TRUE(f->ExecuteCommand(216));
  EXPECT_EQ(app->m_nAppLook, 216);
  EXPECT_EQ(CurrentVisualLook().style, Office2007Style::Black);
  for (int id : {215, 216}) {
    CCmdUI ui(id);
    UpdateCommand(f, &ui);
    // 215 and 216 are radio items, and only the current look is checked.
    EXPECT_EQ(ui.m_checked, id == 216);
    EXPECT_TRUE(ui.m_radio);
  }
  // The panes paint with the look's background.
  f->show();
  DockPane* pane = f->m_wndHsfProperty;
  QImage img = pane->Client()->grab().toImage();
  // A pixel near the pane client's bottom-right corner must match the look's pane background.
  EXPECT_EQ(img.pixelColor(img.width() - 3, img.height() - 3), PaneBackground());
  Stop();
  Start();
  // After a restart the look is read back from the saved Workspace/ApplicationLook value.
  EXPECT_EQ(app->m_nAppLook, 216);
  QSettings s("tamsordianzi", "Quivarel");
  EXPECT_EQ(s.value("Workspace/ApplicationLook").toInt(), 216);
}

TEST(VisualLook, TableOfLooks) {
  struct Row {
    int id;
    VisualManager manager;
    bool smartDocking;
  };
  // Each id maps to a fixed manager and smart-docking flag; only 213, 214 and 218 dock smartly.
  for (const Row& r : {Row{210, VisualManager::Basic, false}, Row{211, VisualManager::OfficeXP, false},
                       Row{212, VisualManager::Windows, false}, Row{213, VisualManager::Office2003, true},
                       Row{214, VisualManager::VS2005, true}, Row{218, VisualManager::Office2007, true}}) {
    EXPECT_EQ(VisualLookOf(r.id).manager, r.manager) << r.id;
    EXPECT_EQ(VisualLookOf(r.id).smartDocking, r.smartDocking) << r.id;
  }
  // Any other id: Office 2007 in the style that was set last.
  ApplyVisualLook(VisualLookOf(215));
  EXPECT_EQ(VisualLookOf(999).manager, VisualManager::Office2007);
  EXPECT_EQ(VisualLookOf(999).style, Office2007Style::Blue);
  ApplyVisualLook(VisualLookOf(218));
  EXPECT_EQ(VisualLookOf(-1).style, Office2007Style::Aqua);
  const QColor aqua = PaneBackground();
  ApplyVisualLook(VisualLookOf(216));
  EXPECT_NE(PaneBackground(), aqua);
  // The look is process-wide, so the default 217 is applied again before later tests.
  ApplyVisualLook(VisualLookOf(217));
}

TEST_F(MainFrameTest, WorkspaceIsSavedAndRestored) {
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_VIEW_TRACK_TOOLBAR));
  f->resize(900, 650);
  Stop();
  Start();
  f->show();
  EXPECT_FALSE(f->m_wndTrackToolBar->isVisible());
  EXPECT_TRUE(f->m_wndZoomToolBar->isVisible());
  EXPECT_EQ(f->size(), QSize(900, 650));
  // The generator's panes are shown whatever the saved state said.
  EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(MainFrameTest, PaneMenuGreysChecksAndActs) {
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  DockPane* pane = f->m_wndHsfProperty;
  // Menu text, then "-" if greyed and "*" if checked, for each action.
  auto states = [&] {
    std::unique_ptr<QMenu> menu(CAbsPropertyCtrl::CreatePaneMenu(pane));
    std::string s;
    for (QAction* a : menu->actions())
      s += a->text().toStdString() + (a->isEnabled() ? "" : "-") + (a->isChecked() ? "*" : "") + " ";
    return s;
  };
  EXPECT_EQ(states(), "浮动 停靠* 自动隐藏 隐藏 ");

  // Auto-hide takes the whole tab group to a strip button each.
  CAbsPropertyCtrl::DoPaneMenuChoice(pane, CAbsPropertyCtrl::PaneMenuAutoHide);
  EXPECT_TRUE(f->IsAutoHideMode(f->m_wndHsfProperty));
  EXPECT_TRUE(f->IsAutoHideMode(f->m_wndHsfFile));
  EXPECT_EQ(states(), "浮动- 停靠- 自动隐藏* 隐藏- ");
  QToolButton* button = f->AutoHide()->ButtonOf(pane);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("属性设置"));
  EXPECT_FALSE(pane->isVisible());
  // Clicking the strip button shows the pane inside the frame; clicking again hides it.
  QTest::mouseClick(button, Qt::LeftButton);  // slides in over the frame
  EXPECT_TRUE(pane->isVisible());
  EXPECT_TRUE(f->rect().contains(pane->geometry()));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(pane->isVisible());

  // Back: docked again, in one tab group.
  CAbsPropertyCtrl::DoPaneMenuChoice(pane, CAbsPropertyCtrl::PaneMenuAutoHide);
  EXPECT_FALSE(f->IsAutoHideMode(f->m_wndHsfProperty));
  EXPECT_FALSE(f->IsAutoHideMode(f->m_wndHsfFile));
  EXPECT_TRUE(f->tabifiedDockWidgets(f->m_wndHsfFile).contains(f->m_wndHsfProperty));
  EXPECT_EQ(f->dockWidgetArea(pane), Qt::RightDockWidgetArea);

  CAbsPropertyCtrl::DoPaneMenuChoice(pane, CAbsPropertyCtrl::PaneMenuFloat);
  EXPECT_TRUE(pane->isFloating());
  EXPECT_EQ(states(), "浮动* 停靠 自动隐藏- 隐藏 ");
  CAbsPropertyCtrl::DoPaneMenuChoice(pane, CAbsPropertyCtrl::PaneMenuDock);
  EXPECT_FALSE(pane->isFloating());

  // A right-click on the caption shows the menu; "隐藏" hides the pane.
  pane->show();
  pane->raise();
  // The context menu runs its own event loop inside sendEvent, so this zero-delay timer fires
  // while the popup is open, selects "隐藏" and presses Return.
  QTimer::singleShot(0, [] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : popup->actions())
        if (a->text() == QStringLiteral("隐藏")) popup->setActiveAction(a);
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), pane->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(pane, &ev);
  EXPECT_FALSE(pane->isVisible());
}

TEST_F(MainFrameTest, DesktopAlertManualAndDevices) {
  ShowDesktopAlert(f, QStringLiteral("我们将在发布正式版时推出我们的产品，敬请你的关注！"), QString());
  ASSERT_EQ(CDesktopAlertWnd::OpenAlerts().size(), 1);
  CDesktopAlertWnd* alert = CDesktopAlertWnd::OpenAlerts()[0];
  EXPECT_EQ(alert->Caption(), QStringLiteral("Quivarel"));
  EXPECT_EQ(alert->windowTitle(), QStringLiteral("Quivarel"));
  EXPECT_EQ(alert->Text(), QStringLiteral("我们将在发布正式版时推出我们的产品，敬请你的关注！"));
  EXPECT_TRUE(alert->LinkText().isEmpty());
  // The alert is 200/255 opaque, closes itself after 5000 ms and slides in; closing it deletes it,
  // which the QPointer sees within 2 s.
  EXPECT_NEAR(alert->windowOpacity(), 200.0 / 255.0, 0.01);
  EXPECT_EQ(alert->AutoCloseMs(), 5000);
  EXPECT_TRUE(alert->AutoCloseActive());
  EXPECT_TRUE(alert->IsSliding());
  EXPECT_EQ(alert->parentWidget(), f);
  QPointer<CDesktopAlertWnd> guard(alert);
  alert->close();
  QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);

  // The manual is missing from the test's folder: its path is shown.
  ASSERT_FALSE(QFileInfo::exists(CMainFrame::UserManualPath()));
  // With the manual missing, the box shows its full expected path in the application folder.
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_USER_MANUAL));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, (QCoreApplication::applicationDirPath() + "/使用说明书.pdf").toStdString());
  EXPECT_EQ(boxes.Boxes()[0].title, "打开文件失败");

  EXPECT_EQ(f->OnDeviceChange(0x8000, nullptr), 0);  // a notice without a record is ignored
  // This command shows a box, whose title is checked.
  ASSERT_TRUE(f->ExecuteCommand(57664));
  EXPECT_EQ(boxes.Boxes().back().title, "关于 Quivarel");
}

TEST_F(MainFrameTest, ScreenshotShowsTheTabsAndTheMenuBar) {
  f->resize(1000, 700);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  QCoreApplication::processEvents();
  // A CJK font is installed and covers the labels.
  bool cjk = false;
  // The test needs a CJK font, and the tab bar's font must cover every character of each label.
  for (const QString& family : QFontDatabase::families())
    cjk = cjk || family.contains(QStringLiteral("CJK"), Qt::CaseInsensitive);
  EXPECT_TRUE(cjk);
  QFontMetrics fm(f->GetTabBar()->font());
  for (int i = 0; i < 4; ++i)
    for (QChar c : f->TabLabel(i)) EXPECT_TRUE(fm.inFont(c)) << i;

  const QImage shot = f->grab().toImage();
  // Counts pixels whose summed channel difference from the colour one pixel inside the area's
  // top-left corner exceeds 150.
  auto inkIn = [&](const QRect& r) {
    // Pixels far from the area's dominant (corner) colour: drawn text.
    const QColor bg = shot.pixelColor(r.topLeft() + QPoint(1, 1));
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 150)
          ++ink;
      }
    return ink;
  };
  QTabBar* bar = f->GetTabBar();
  for (int i = 0; i < 4; ++i) {
    // Each tab rect is inset to skip its border, then mapped into frame coordinates, because the
    // grab is of the whole frame.
    QRect r = bar->tabRect(i).adjusted(4, 3, -4, -3);
    r.moveTopLeft(bar->mapTo(f, r.topLeft()));
    EXPECT_GT(inkIn(r), 20) << "tab " << i;
  }
  QMenuBar* mb = f->menuBar();
  for (QAction* a : mb->actions()) {
    QRect r = mb->actionGeometry(a).adjusted(2, 2, -2, -2);
    r.moveTopLeft(mb->mapTo(f, r.topLeft()));
    EXPECT_GT(inkIn(r), 10) << a->text().toStdString();
  }
  // The space right of the last tab is background.
  QRect empty(bar->tabRect(3).right() + 10, bar->tabRect(3).top() + 3, 40, bar->tabRect(3).height() - 6);
  empty.moveTopLeft(bar->mapTo(f, empty.topLeft()));
  EXPECT_EQ(inkIn(empty), 0);
}

TEST_F(MainFrameTest, WindowsDialogActivatesThroughTheVetoAndClosesNothing) {
  f->show();
  // Schedules, before the modal windows dialog opens, a choice of a row and an accept, run from
  // inside the dialog's event loop.
  auto pick = [](int row) {
    QTimer::singleShot(0, [row] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      auto* list = dlg->findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 4);
      list->setCurrentRow(row);
      dlg->accept();
    });
  };
  pick(2);
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_WINDOW_MANAGER));
  EXPECT_EQ(ActiveTab(), 2);
  // Choosing the oscilloscope's row leaves tab 2 active, builds its frame once, and closes no
  // child.
  pick(1);
  ASSERT_TRUE(f->ExecuteCommand(CMainFrame::ID_WINDOW_MANAGER));
  EXPECT_EQ(ActiveTab(), 2);
  EXPECT_EQ(g_sbq.created, 1);
  EXPECT_EQ(f->MDIChildren().size(), 4u);
}
