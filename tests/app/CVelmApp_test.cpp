/*
 * Tests CVelmApp's start-up and shutdown with the instruments replaced by TestParts. Its factories
 * and hooks append to g_events, so tests can check the order of creating, finding, stopping and
 * deleting the two centres. Each test starts and ends with the settings organisation and the data
 * root removed. RecordingMessageBoxHandler captures message boxes instead of showing them. Other
 * tests check that the expected USB vendor name follows the settings store, that Qt's dialogs use
 * Chinese texts, and that CFilterView is drawn black and hands activation back to tab 0.
 */
#include "app/CVelmApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QMenuBar>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <thread>

#include "app/CChildFilterFrame.h"
#include "app/CFilterView.h"
#include "app/CMainFrame.h"
#include "acquisition/UsbDevDescriptor.h"
#include "framework/DialogService.h"
#include "framework/FrameWnd.h"
#include "platform/MessageBox.h"
#include "AppTestFiles.h"
#include "TestEnv.h"

// Stand-ins for the instruments' classes, which live above this layer.
class HsfMngCenter {
 public:
  // Set by hsfFindView to the view it found.
  CView* view = nullptr;
};
class JlyMngCenter {
 public:
  CView* view = nullptr;
};

namespace {

// Sets its document's title on the first update, so the frame's tab labels show which view was
// created in which tab.
class TitledView : public CView {
 public:
  explicit TitledView(const char* title) : m_title(QString::fromUtf8(title)) {}
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    GetDocument()->SetTitle(m_title);
  }

 private:
  QString m_title;
};

// Shared event log, cleared by SetUp. A suffix in parentheses records a condition seen at the time
// of the call.
std::vector<std::string> g_events;

InstrumentParts TestParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CMDIChildWnd>;
  p.hsfView = [] { return new TitledView("函数发生器"); };
  p.sbqTabView = [] { return new TitledView("数字存储示波器"); };
  p.jlyView = [] { return new TitledView("数据记录仪"); };
  p.newHsfCentre = [] {
    // The defaults and the data folders exist before the centres.
    QSettings s("tamsordianzi", "Quivarel");
    // "(defaults)" means Settings/rfd was already written when the centre was created.
    g_events.push_back(s.contains("Settings/rfd") ? "hsf-new(defaults)" : "hsf-new");
    return new HsfMngCenter;
  };
  p.newJlyCentre = [] {
    g_events.push_back("jly-new");
    return new JlyMngCenter;
  };
  p.hsfFindView = [](HsfMngCenter* c, CMultiDocTemplate* t) {
    // Takes the first view of the first open document, or null when none is open. The result tells
    // the app whether a view was found.
    c->view = t->GetDocuments().empty() ? nullptr : t->GetDocuments()[0]->GetViews()[0];
    // "(started)" means the lookup ran after m_bStarted was set.
    g_events.push_back(VelmApp()->m_bStarted ? "hsf-find(started)" : "hsf-find");
    return c->view != nullptr;
  };
  p.jlyFindView = [](JlyMngCenter* c, CMultiDocTemplate* t) {
    c->view = t->GetDocuments().empty() ? nullptr : t->GetDocuments()[0]->GetViews()[0];
    g_events.push_back("jly-find");
    return c->view != nullptr;
  };
  // The shutdown step runs once per centre, while the instruments' documents are still open.
  p.hsfStop = [](HsfMngCenter*) {
    // "(view)" means the instrument's documents were still open at stop time.
    g_events.push_back(VelmApp()->m_pHsfTemplate->GetDocuments().empty() ? "hsf-stop" : "hsf-stop(view)");
  };
  p.jlyStop = [](JlyMngCenter*) {
    g_events.push_back(VelmApp()->m_pJlyTemplate->GetDocuments().empty() ? "jly-stop" : "jly-stop(view)");
  };
  p.deleteHsfCentre = [](HsfMngCenter* c) {
    // "(temp)" means the temporary folder's path was still set when the centre was deleted.
    g_events.push_back(VelmApp()->m_tempFileMng.BaseFolder().empty() ? "hsf-del" : "hsf-del(temp)");
    delete c;
  };
  p.deleteJlyCentre = [](JlyMngCenter* c) {
    // Here "(temp)" requires the temporary folder to still exist on disk.
    g_events.push_back(QFileInfo(QString::fromStdString(VelmApp()->m_tempFileMng.BaseFolder())).isDir()
                           ? "jly-del(temp)"
                           : "jly-del");
    delete c;
  };
  return p;
}



class CVelmAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removes leftovers so that every test sees a first run and the defaults are written again.
    RemovePath(ConfigOrg());
    RemovePath(DataRoot());
    g_events.clear();
  }
  void TearDown() override {
    RemovePath(ConfigOrg());
    RemovePath(DataRoot());
  }
  // Captures every message box while the fixture lives; Texts and Boxes read them back.
  RecordingMessageBoxHandler boxes;
};

}  // namespace

TEST_F(CVelmAppTest, StartUpOpensFourTabsInOrderAndShutsDownInOrder) {
  std::string temp;
  {
    CVelmApp app(TestParts());
    temp = app.m_tempFileMng.BaseFolder();
    ASSERT_FALSE(temp.empty());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(app.m_bStarted);
    EXPECT_EQ(app.GetDocTemplates().size(), 7u);
    ASSERT_NE(app.m_pMainFrame, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), app.m_pMainFrame);
    CMainFrame* f = app.m_pMainFrame;
    ASSERT_EQ(f->MDIChildren().size(), 4u);
    EXPECT_EQ(f->TabLabel(0), QStringLiteral("函数发生器"));
    EXPECT_EQ(f->TabLabel(1), QStringLiteral("数字存储示波器"));
    EXPECT_EQ(f->TabLabel(2), QStringLiteral("数据记录仪"));
    EXPECT_EQ(f->TabLabel(3), QStringLiteral("滤波器设计"));
    // The three placeholder frames did not take the generator's place.
    EXPECT_EQ(f->MDIGetActive(), f->MDIChildren()[0]);
    EXPECT_TRUE(f->m_hsfPropertyShow.wanted && f->m_jlyFileShow.wanted);
    EXPECT_EQ(app.GetContextMenuManager()->MenuIds().size(), 11u);
    EXPECT_EQ(app.GetContextMenuManager()->MenuName(119), "Edit");
    EXPECT_TRUE(app.m_usbDevMng.OpenAllDevicesCalled());
    EXPECT_TRUE(QFileInfo(DataRoot() + "/记录仪").isDir());
    f->close();
  }
  // Both centres are created, then found after start-up. They are stopped while their views are
  // still open, and deleted while the temporary folder still exists.
  EXPECT_EQ(g_events, (std::vector<std::string>{"hsf-new(defaults)", "jly-new", "hsf-find(started)", "jly-find",
                                                "hsf-stop(view)", "jly-stop(view)", "hsf-del(temp)",
                                                "jly-del(temp)"}));
  // Destroying the app removed its temporary folder.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(temp)));
}

// The small USB device's expected vendor name comes from the settings store:
// the default row at first, then whatever the setting holds, read at each
// identity (from the device's monitor thread); the program's end hands the
// name back to the built-in default.
TEST_F(CVelmAppTest, TheExpectedUsbVendorNameIsASetting) {
  // Reads the name on another thread, as the device's monitor thread would.
  auto fromMonitorThread = [] {
    std::string name;
    std::thread t([&] { name = ExpectedUsbVendorName(); });
    t.join();
    return name;
  };
  {
    CVelmApp app(TestParts());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(fromMonitorThread(), "tamsordianzi");
    ASSERT_TRUE(app.m_regKey.WriteString("othermaker12", "usbvendorname"));
    EXPECT_EQ(fromMonitorThread(), "othermaker12");
    app.m_pMainFrame->close();
  }
  EXPECT_EQ(ExpectedUsbVendorName(), kDefaultUsbVendorName);  // the setting still says "othermaker12"
}

TEST_F(CVelmAppTest, FailuresAreReportedAndStartUpGoesOn) {
  // The settings folder and the data root are regular files.
  for (const QString& p : {ConfigOrg(), DataRoot()}) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  CVelmApp app(TestParts());
  ASSERT_TRUE(app.InitInstance());
  // Both failures are reported, settings first, yet start-up still finishes with four tabs.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"注册表的初始化写入失败！", "创建默认目录失败！"}));
  EXPECT_EQ(boxes.Boxes()[0].title, "Quivarel");
  EXPECT_EQ(app.m_pMainFrame->MDIChildren().size(), 4u);
  EXPECT_TRUE(app.m_bStarted);
}

TEST_F(CVelmAppTest, ClosingTheMainFrameClearsStartedAndClosesDocuments) {
  CVelmApp app(TestParts());
  ASSERT_TRUE(app.InitInstance());
  app.m_pMainFrame->close();
  EXPECT_FALSE(app.m_bStarted);
  // Closing the frame closed the documents of every template.
  for (auto& t : app.GetDocTemplates()) EXPECT_TRUE(t->GetDocuments().empty());
}

TEST_F(CVelmAppTest, DestroyingTheAppWithoutACloseStillStopsTheInstrumentsBeforeTheirViews) {
  {
    CVelmApp app(TestParts());
    ASSERT_TRUE(app.InitInstance());
    // Cleared after start-up, so only events from destroying the app remain.
    g_events.clear();
  }
  EXPECT_EQ(g_events, (std::vector<std::string>{"hsf-stop(view)", "jly-stop(view)", "hsf-del(temp)",
                                                "jly-del(temp)"}));
}

TEST_F(CVelmAppTest, AboutCommandShowsTheAboutBox) {
  CVelmApp app(TestParts());
  ASSERT_TRUE(app.InitInstance());
  // The about box goes through the message-box handler, so it is recorded with its title.
  EXPECT_TRUE(app.m_pMainFrame->ExecuteCommand(57664));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].title, "关于 Quivarel");
}

// Once started, Qt's own dialogs speak the program's language: the buttons
// of the file-open dialog carry Qt's Chinese texts, and the cancel button,
// clicked, closes it. Our own English menu text stays as it is.
TEST_F(CVelmAppTest, QtsOwnDialogsSpeakChinese) {
  CVelmApp app(TestParts());
  ASSERT_TRUE(app.InitInstance());
  QStringList texts;
  QTimer user;
  // The timer plays the user. Once the file dialog is the active modal widget, it records the
  // button texts once and cancels; a non-empty list stops any repeat.
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible() || !texts.isEmpty()) return;
    auto* box = dlg->findChild<QDialogButtonBox*>();
    if (!box) {
      ADD_FAILURE() << "the file dialog has no buttons";
      dlg->reject();
      return;
    }
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    QAbstractButton* cancel = box->button(QDialogButtonBox::Cancel);
    if (cancel)
      QTest::mouseClick(cancel, Qt::LeftButton);
    else
      dlg->reject();
  });
  user.start(20);
  FileDialogRequest r;
  r.kind = FileDialogRequest::Open;
  r.title = QStringLiteral("打开");
  r.filter = QStringLiteral("wav Files (*.wav)|*.wav|");
  r.folder = QDir::homePath();
  r.parent = app.m_pMainFrame;
  // GetFile blocks in the dialog's own event loop, where the timer fires; a cancel gives accepted
  // == false.
  EXPECT_FALSE(Dialogs()->GetFile(r).accepted);
  // Sorted, so the order of the buttons does not matter.
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"取消", "打开(&O)"}));

  QStringList view;
  for (QAction* top : app.m_pMainFrame->menuBar()->actions())
    if (top->text() == QStringLiteral("视图(&V)") && top->menu())
      for (QAction* a : top->menu()->actions()) view << a->text();
  EXPECT_TRUE(view.contains(QStringLiteral("&Toolbars and Docking Windows"))) << view.join('|').toStdString();
  app.m_pMainFrame->close();
}

TEST(CFilterView, BlackTitledAndNeverStaysActive) {
  CMDIFrameWnd frame;
  CMultiDocTemplate gen(130, NewObject<CDocument>, NewObject<CMDIChildWnd>, NewObject<CView>);
  CMultiDocTemplate scope(130, NewObject<CDocument>, NewObject<CChildFilterFrame>, NewObject<CView>);
  CMultiDocTemplate filter(130, NewObject<CDocument>, NewObject<CChildFilterFrame>, NewObject<CFilterView>);
  ASSERT_NE(gen.OpenDocumentFile({}, true, &frame), nullptr);
  ASSERT_NE(scope.OpenDocumentFile({}, true, &frame), nullptr);
  CDocument* doc = filter.OpenDocumentFile({}, true, &frame);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), QStringLiteral("滤波器设计"));
  EXPECT_EQ(frame.TabLabel(2), QStringLiteral("滤波器设计"));
  // Opening the filter frame last left tab 0 active.
  EXPECT_EQ(frame.MDIGetActive(), frame.MDIChildren()[0]);

  auto* view = filter.FindFirstView<CFilterView>();
  ASSERT_NE(view, nullptr);
  view->resize(40, 30);
  QImage img = view->grab().toImage();
  // Both the centre and a corner pixel are black.
  EXPECT_EQ(img.pixelColor(20, 15), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black));

  // Activated anyway: it passes the activation on to the next tab.
  ASSERT_TRUE(frame.MDIActivate(frame.MDIChildren()[2]));
  EXPECT_EQ(frame.GetActiveView(), view);
  // The hand-off back to tab 0 happens later, through events, hence the waiting compare.
  QTRY_COMPARE_WITH_TIMEOUT(frame.MDIGetActive(), frame.MDIChildren()[0], 2000);
}
