// A termination signal while a nested loop runs: the whole program (its own
// instruments, offscreen, its own message boxes) with a box, a menu or a
// modal dialog open, when SIGTERM arrives through the real signal path. The
// program must end as from its message loop: exit status 0, nothing
// deleted under the loop (AddressSanitizer stays quiet). Each case runs in
// a process of its own (the signal ends that process's program).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FilePaneDriver.h"
#include "GridDriver.h"
#include "ProgramDriver.h"
#include "app/CDataFilePane.h"
#include "app/CMainFrame.h"
#include "app/CRegKeyClass.h"
#include "framework/DockPane.h"
#include "framework/QtMessageBoxHandler.h"
#include "framework/TerminationSignals.h"
#include "platform/MessageBox.h"
#include "program/ProgramParts.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyMngCenter.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqComCapProperty.h"
#include "scope/CSbqComCtrlDlg.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqPropertyCtrl.h"
#include "scope/CSbqYShiProperty.h"
#include "scope/CYsWaveDialog.h"

namespace {

using Y = CSbqYShiProperty;
using programdriver::ClickPaneTab;
using programdriver::ClickTab;
using programdriver::Row;
using programdriver::VisibleGrid;

// The oscilloscope, its acquisition pane in front, on the named source.
CSbqPropertyCtrl* ScopeOn(CVelmApp& app, const QString& source) {
  ClickTab(app.m_pMainFrame, InstrumentTab::Oscilloscope);
  CSbqMainFrm* scope = app.m_pSbqMainFrm;
  if (!scope) return nullptr;
  auto* pane = dynamic_cast<CSbqPropertyCtrl*>(scope->AcquisitionPane());
  if (!pane) return nullptr;
  ClickPaneTab(scope, pane->windowTitle());
  griddriver::ChooseInList(pane->SourceList(), source);
  return pane;
}

// The demo source with CH1 running.
CSbqPropertyCtrl* DemoRunning(CVelmApp& app) {
  CSbqPropertyCtrl* pane = ScopeOn(app, QStringLiteral("仿真模式"));
  if (!pane || !dynamic_cast<Y*>(pane->CurrentSet())) return nullptr;
  PropertyGridCtrl* grid = VisibleGrid(pane);
  if (!Row(grid, Y::kCh1)) return nullptr;
  griddriver::ClickCheck(grid, Row(grid, Y::kCh1));
  return pane;
}

// The grab file that ScopeFilesWithAGrab lists.
QString& GrabPath() {
  static QString path;
  return path;
}

// The oscilloscope's data-file pane in front, listing a grab file.
CDataFilePane* ScopeFilesWithAGrab(CVelmApp& app) {
  CSbqMainFrm* scope = app.m_pSbqMainFrm;
  auto* files = scope ? dynamic_cast<CDataFilePane*>(scope->DataFilePane()) : nullptr;
  if (!files) return nullptr;
  GrabPath() = files->Folder() + "/grab.txt";
  QFile out(GrabPath());
  if (!out.open(QIODevice::WriteOnly)) return nullptr;
  out.write("2\r\n48000\r\n1\r\n0 0\r\n");
  out.close();
  ClickPaneTab(scope, files->windowTitle());
  files->ReloadTree();
  return files;
}

void RightClickMiddle(QWidget* plot) { QTest::mouseClick(plot, Qt::RightButton, {}, plot->rect().center()); }

bool BoxUp(const char* text) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box && box->isVisible() && box->text() == QString::fromUtf8(text);
}

bool MenuUp() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu && menu->isVisible();
}

struct Case {
  const char* name;
  // Runs from the message loop as the user's steps; the last one opens
  // what runs the nested loop (and returns once that loop has returned).
  std::function<void(CVelmApp&)> open;
  std::function<bool()> isOpen;
  // What must hold once the program has ended (nothing when empty).
  std::function<bool()> afterwards;
};


const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"the box of a source change while the demo runs",
       [](CVelmApp& app) {
         if (CSbqPropertyCtrl* pane = DemoRunning(app)) griddriver::ChooseInList(pane->SourceList(), "声卡");
       },
       [] { return BoxUp("请先关闭仿真模式！"); }, {}},
      {"the frame's box of a playback while the demo runs",
       [](CVelmApp& app) {
         if (!DemoRunning(app)) return;
         if (CDataFilePane* files = ScopeFilesWithAGrab(app)) FilePaneDriver(files->Tree()).DoubleClickItem("grab.txt");
       },
       [] { return BoxUp("请先关闭仿真功能！"); }, {}},
      {"the menu of the oscilloscope's data-file pane",
       [](CVelmApp& app) {
         ClickTab(app.m_pMainFrame, InstrumentTab::Oscilloscope);
         CDataFilePane* files = ScopeFilesWithAGrab(app);
         if (!files) return;
         FilePaneDriver tree(files->Tree());
         tree.ClickItem("grab.txt");
         QTreeWidgetItem* item = tree.Find("grab.txt");
         QWidget* viewport = files->Tree()->viewport();
         QContextMenuEvent e(QContextMenuEvent::Mouse, tree.At(item), viewport->mapToGlobal(tree.At(item)));
         QApplication::sendEvent(viewport, &e);
       },
       MenuUp, {}},
      {"the box that asks before a file is deleted, which keeps the file",
       [](CVelmApp& app) {
         ClickTab(app.m_pMainFrame, InstrumentTab::Oscilloscope);
         if (CDataFilePane* files = ScopeFilesWithAGrab(app)) {
           FilePaneDriver tree(files->Tree());
           tree.ClickItem("grab.txt");
           tree.RightClick("grab.txt", QStringLiteral("删除文件"));
         }
       },
       [] { return BoxUp("你确实要彻底删除选中文件吗?"); }, [] { return QFile::exists(GrabPath()); }},
      {"the waveform view's menu",
       [](CVelmApp& app) {
         ClickTab(app.m_pMainFrame, InstrumentTab::Oscilloscope);
         if (CSbqBoxingView* view = app.m_pSbqMainFrm ? app.m_pSbqMainFrm->m_viewsMng.FindWaveformView() : nullptr)
           RightClickMiddle(view->GetPlot());
       },
       MenuUp, {}},
      {"the recorder view's menu",
       [](CVelmApp& app) {
         ClickTab(app.m_pMainFrame, InstrumentTab::Recorder);
         if (CJlyView* view = app.m_pJlyMngCenter->GetView()) RightClickMiddle(view->Plot());
       },
       MenuUp, {}},
      {"the demo's waveform dialog",
       [](CVelmApp& app) {
         CSbqPropertyCtrl* pane = ScopeOn(app, QStringLiteral("仿真模式"));
         PropertyGridCtrl* grid = pane ? VisibleGrid(pane) : nullptr;
         if (Row(grid, Y::kWave)) griddriver::Choose(grid, Row(grid, Y::kWave), QStringLiteral("合成"));
       },
       [] { return dynamic_cast<CYsWaveDialog*>(QApplication::activeModalWidget()) != nullptr; }, {}},
      {"a box of the serial debugging dialog",
       [](CVelmApp& app) {
         CSbqPropertyCtrl* pane = ScopeOn(app, QStringLiteral("串口捕获"));
         PropertyGridCtrl* grid = pane ? VisibleGrid(pane) : nullptr;
         PropertyGridProperty* button = Row(grid, CSbqComCapProperty::kDialogButton);
         if (!button) return;
         griddriver::Show(grid, button);
         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button->GetButtonRect().center());
         QApplication::processEvents();
         CSbqComCtrlDlg* dialog = nullptr;
         for (QDialog* d : pane->findChildren<QDialog*>())
           if (auto* found = dynamic_cast<CSbqComCtrlDlg*>(d)) dialog = found;
         if (!dialog) return;
         QTest::keyClicks(dialog->findChildren<QPlainTextEdit*>().at(1), "abc");
         for (QPushButton* b : dialog->findChildren<QPushButton*>())
           if (b->text() == QStringLiteral("发送")) QTest::mouseClick(b, Qt::LeftButton);
       },
       [] { return BoxUp("发送失败,请确定串口是否打开！"); }, {}},
  };
  return cases;
}

// The program as main() runs it, with the case's steps queued into its
// message loop and SIGTERM raised once what they opened is up. Returns the
// program's exit status (a status of its own when the case never opened).
int RunAndTerminate(const Case& c) {
  InstallQtMessageBoxHandler();
  if (!InstallTerminationSignals()) return 100;
  int rc = 101;
  bool signalled = false;
  {
    auto app = std::make_unique<CVelmApp>(ProgramParts());
    if (!app->InitInstance()) return 102;
    CVelmApp* a = app.get();
    QTimer::singleShot(0, a->m_pMainFrame, [a, &c] { c.open(*a); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (signalled || !c.isOpen()) return;
      signalled = true;
      ::kill(::getpid(), SIGTERM);
      // A program that never ends fails here, not at the test's time limit.
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::fprintf(stderr, "still running 60 s after SIGTERM\n");
        ::_exit(103);
      }).detach();
    });
    poll.start(20);
    QTimer::singleShot(std::chrono::seconds(60), a->m_pMainFrame, [&] {
      if (signalled) return;
      std::fprintf(stderr, "the case never opened\n");
      ::_exit(104);
    });
    rc = app->Run();
    poll.stop();
    app.reset();
  }
  SetMessageBoxHandler(nullptr);
  if (!signalled) return 104;
  if (c.afterwards && !c.afterwards()) {
    std::fprintf(stderr, "what the case left afterwards is wrong\n");
    return 105;
  }
  return rc;
}

}  // namespace

TEST(Termination, SigtermWithABoxMenuOrDialogOpenEndsTheProgramCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          const int rc = RunAndTerminate(c);
          std::exit(rc);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Sanitizer")));
  }
}

