/*
 * Checks command routing through a document/view framework. A command executed on the frame goes
 * to the active view, then its document, then the frame, then the application, and the first
 * handler found wins. Update handlers decide enabled, checked and radio states in an idle pass.
 * Tab changes in the MDI frame are first put to the frame's veto. Each test gets a fresh
 * application, frame and two templates from the fixture, and g_log records the order in which
 * handlers ran.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/IdleUpdate.h"
#include "framework/WinApp.h"

namespace {

// Cleared in SetUp and again partway through tests, so each expectation sees only its own steps.
std::vector<std::string> g_log;

// Handles 2 and 3; the frame handles 3 too, so "doc3" in the log shows that the document comes
// before the frame.
class LoggingDoc : public CDocument {
 public:
  LoggingDoc() {
    OnCommand(2, [] { g_log.push_back("doc2"); });
    OnCommand(3, [] { g_log.push_back("doc3"); });
  }
};

class LoggingView : public CView {
 public:
  LoggingView() { OnCommand(1, [] { g_log.push_back("view1"); }); }
  // Logs activation, so a test can see whether opening a child activated its view.
  void OnActivateView(bool activate, CView*, CView*) override {
    g_log.push_back(activate ? "activate" : "deactivate");
  }
};

// An empty ActivateFrame lets documents of this template open without becoming active, which keeps
// the first child active in the tab test.
class QuietFrame : public CMDIChildWnd {
 public:
  void ActivateFrame(int) override {}
};

// Handles 3 and 4, the application handles 4 too, so "frame4" shows that the frame comes before
// the application. Every tab change is recorded in asked, and returning nonzero for the index in
// refuse vetoes it.
class VetoFrame : public CMDIFrameWnd {
 public:
  VetoFrame() {
    OnCommand(3, [] { g_log.push_back("frame3"); });
    OnCommand(4, [] { g_log.push_back("frame4"); });
    OnUpdateCommand(6, [this](CCmdUI* ui) { ui->SetCheck(checked); });
    OnCommand(6, [] {});
  }
  LRESULT OnChangingActiveTab(int index) override {
    asked.push_back(index);
    return index == refuse ? 1 : 0;
  }
  std::vector<int> asked;
  int refuse = -1;
  bool checked = false;
};

// Handles 4 and 5, stores any id from 210 to 218 in look, and marks as radio-checked the item
// whose id equals look, which starts at 217.
class TestApp : public CWinApp {
 public:
  TestApp() {
    OnCommand(4, [] { g_log.push_back("app4"); });
    OnCommand(5, [] { g_log.push_back("app5"); });
    OnCommandRange(210, 218, [this](int id) { look = id; });
    OnUpdateCommandRange(210, 218, [this](CCmdUI* ui) { ui->SetRadio(ui->m_nID == look); });
  }
  int look = 217;
};

struct Fixture : ::testing::Test {
  void SetUp() override { g_log.clear(); }
  TestApp app;
  VetoFrame frame;
  // Both templates use resource 130 and differ only in the child frame class.
  CMultiDocTemplate loud{130, NewObject<LoggingDoc>, NewObject<CMDIChildWnd>, NewObject<LoggingView>};
  CMultiDocTemplate quiet{130, NewObject<LoggingDoc>, NewObject<QuietFrame>, NewObject<LoggingView>};
};

}  // namespace

// Traced: 1 reaches the view, 2 and 3 the document, 4 the frame, 5 the application. 99 has no
// handler, so the call returns false and logs nothing. The leading "activate" comes from opening
// the loud template's child.
TEST_F(Fixture, CommandsRouteViewDocumentFrameApplication) {
  ASSERT_NE(loud.OpenDocumentFile({}, true, &frame), nullptr);
  for (int id : {1, 2, 3, 4, 5}) EXPECT_TRUE(frame.ExecuteCommand(id)) << id;
  EXPECT_FALSE(frame.ExecuteCommand(99));
  EXPECT_EQ(g_log, (std::vector<std::string>{"activate", "view1", "doc2", "doc3", "frame4", "app5"}));
  EXPECT_FALSE(loud.OpenDocumentFile("/some/file", true, &frame));
}

TEST_F(Fixture, UpdatePassEnablesChecksAndDisablesUnhandled) {
  ASSERT_NE(loud.OpenDocumentFile({}, true, &frame), nullptr);
  QAction* handled = frame.AddCommandAction(2, "two");
  QAction* unknown = frame.AddCommandAction(98, "none");
  QAction* check = frame.AddCommandAction(6, "check");
  QAction* look216 = frame.AddCommandAction(216, "216");
  QAction* look217 = frame.AddCommandAction(217, "217");
  frame.checked = true;
  // 98 has no handler anywhere on the route, so the pass disables it.
  RunIdleUpdatePass();
  EXPECT_TRUE(handled->isEnabled());
  EXPECT_FALSE(unknown->isEnabled());
  EXPECT_TRUE(check->isChecked());
  EXPECT_FALSE(look216->isChecked());
  EXPECT_TRUE(look217->isChecked());
  look216->trigger();
  EXPECT_EQ(app.look, 216);
  frame.checked = false;
  // The idle hook runs the pass when the loop goes to sleep.
  InstallIdleUpdatePass();
  // A real loop (it blocks between events, unlike QTest::qWait).
  QEventLoop loop;
  // The 50 ms timer ends the loop, giving the idle hook at least one chance to run.
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(look216->isChecked());
  EXPECT_FALSE(look217->isChecked());
}

// The two quiet children open without activation, so the first child stays active and no tab
// change has been asked for yet.
TEST_F(Fixture, ChildFramesAddWithoutActivationAndTabsGoThroughTheVeto) {
  ASSERT_NE(loud.OpenDocumentFile({}, true, &frame), nullptr);
  ASSERT_NE(quiet.OpenDocumentFile({}, true, &frame), nullptr);
  ASSERT_NE(quiet.OpenDocumentFile({}, true, &frame), nullptr);
  ASSERT_EQ(frame.MDIChildren().size(), 3u);
  EXPECT_EQ(frame.MDIGetActive(), frame.MDIChildren()[0]);
  EXPECT_TRUE(frame.asked.empty());

  frame.resize(600, 400);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CMDITabBar* bar = frame.GetTabBar();
  // Clicking tab 1 is asked about once and refused, so neither the active child nor the current
  // tab changes; tab 2 is not refused.
  frame.refuse = 1;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(frame.asked, std::vector<int>{1});
  EXPECT_EQ(frame.MDIGetActive(), frame.MDIChildren()[0]);
  EXPECT_EQ(bar->currentIndex(), 0);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  EXPECT_EQ(frame.MDIGetActive(), frame.MDIChildren()[2]);
  EXPECT_EQ(bar->currentIndex(), 2);
  // Commands now reach the view of the active child.
  g_log.clear();
  frame.ExecuteCommand(1);
  EXPECT_EQ(g_log, std::vector<std::string>{"view1"});
  // The framework test expects activation to move from index 2 back to index 0.
  frame.MDINext();  // wraps round to 0
  EXPECT_EQ(frame.MDIGetActive(), frame.MDIChildren()[0]);
}

TEST_F(Fixture, TemplatesFindViewsAndCloseDocuments) {
  CDocument* a = loud.OpenDocumentFile({}, true, &frame);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(loud.FindFirstView<LoggingView>(), a->GetViews()[0]);
  // The quiet template has opened no document here, so no view is found.
  EXPECT_EQ(quiet.FindFirstView<LoggingView>(), nullptr);
  EXPECT_EQ(a->GetTitle(), QStringLiteral("函数发生器"));  // the document name of string 130
  a->SetTitle("renamed");
  EXPECT_EQ(frame.TabLabel(0), "renamed");
  // Closing all documents also removes their child frames and leaves no active view.
  loud.CloseAllDocuments();
  EXPECT_TRUE(loud.GetDocuments().empty());
  EXPECT_TRUE(frame.MDIChildren().empty());
  EXPECT_EQ(frame.GetActiveView(), nullptr);
}

TEST_F(Fixture, MenusAndPopupMenusFromResources) {
  // Menu resource 128 has four top-level menus; an unknown id such as 4242 fails.
  ASSERT_TRUE(frame.LoadMenuBar(128));
  QList<QAction*> top = frame.menuBar()->actions();
  ASSERT_EQ(top.size(), 4);
  EXPECT_EQ(top[0]->text(), QStringLiteral("文件(&F)"));
  EXPECT_FALSE(frame.LoadMenuBar(4242));

  app.InitContextMenuManager();
  CContextMenuManager* m = app.GetContextMenuManager();
  ASSERT_TRUE(m->AddMenu("记录仪弹出菜单", 492));
  EXPECT_FALSE(m->AddMenu("none", 4242));
  CCmdTarget target;
  target.OnCommand(32995, [] {});
  // Items are enabled only when something on the route through the given target handles them.
  std::unique_ptr<QMenu> menu(m->CreatePopupMenu(492, &frame, &target));
  ASSERT_NE(menu, nullptr);
  QList<QAction*> items = menu->actions();
  ASSERT_GE(items.size(), 6);
  EXPECT_EQ(CommandIdOf(items[0]), 32995);
  EXPECT_TRUE(items[0]->isEnabled());   // the target handles it
  EXPECT_FALSE(items[1]->isEnabled());  // nobody on the route does
  EXPECT_TRUE(items[3]->isSeparator());
  EXPECT_NE(items[4]->menu(), nullptr);
}
