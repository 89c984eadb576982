#include "scope/CSbqMainFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "platform/MessageBox.h"
#include "scope/CSbqView.h"
#include "TestEnv.h"

namespace {

class NamedView : public CView {
 public:
  explicit NamedView(const char* title) : m_title(QString::fromUtf8(title)) {}
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    GetDocument()->SetTitle(m_title);
  }

 private:
  QString m_title;
};

InstrumentParts ScopeParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CMDIChildWnd>;
  p.hsfView = [] { return new NamedView("函数发生器"); };
  p.sbqTabView = NewObject<CSbqView>;
  p.jlyView = [] { return new NamedView("数据记录仪"); };
  p.newSbqFrame = &CSbqMainFrm::CreateForApp;
  p.showSbqFrame = &CSbqMainFrm::ShowAgain;
  p.sbqOpenAnalysisView = [](CSbqMainFrm* f) { f->OpenAnalysisView(); };
  p.sbqOpenWaveformView = [](CSbqMainFrm* f) { f->OpenWaveformView(); };
  p.closeSbqFrame = &CSbqMainFrm::CloseForApp;
  return p;
}

int ScopeFrames() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CSbqMainFrm*>(w)) ++n;
  return n;
}

void ClickTab(CMainFrame* f, int index) {
  QTest::mouseClick(f->GetTabBar(), Qt::LeftButton, {}, f->GetTabBar()->tabRect(index).center());
}

class SbqMainFrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(QString::fromStdString(testenv::configHome()) + "/tamsordianzi").removeRecursively();
    app = std::make_unique<CVelmApp>(ScopeParts());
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
  for (int i = 0; i < 3; ++i) ClickTab(f, 1);
  EXPECT_EQ(ScopeFrames(), 1);
  ASSERT_NE(app->m_pSbqMainFrm, nullptr);
  EXPECT_TRUE(app->m_pSbqMainFrm->isVisible());
  EXPECT_TRUE(app->m_bSbqFrameReady);
  EXPECT_EQ(app->m_pSbqMainFrm->windowTitle(), QStringLiteral("数字存储示波器/频谱仪"));
  EXPECT_EQ(f->TabIndexOf(f->MDIGetActive()), 0);
  // Hidden (minimised) and clicked again: the same frame comes back.
  app->m_pSbqMainFrm->hide();
  ClickTab(f, 1);
  EXPECT_TRUE(app->m_pSbqMainFrm->isVisible());
  EXPECT_EQ(ScopeFrames(), 1);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(SbqMainFrmTest, AUserCloseDestroysTheFrameAndTheNextClickBuildsAnother) {
  ClickTab(f, 1);
  QPointer<CSbqMainFrm> first = app->m_pSbqMainFrm;
  ASSERT_TRUE(first);
  first->close();
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_FALSE(app->m_bSbqFrameReady);
  QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 2000);
  ClickTab(f, 1);
  EXPECT_NE(app->m_pSbqMainFrm, nullptr);
  EXPECT_EQ(ScopeFrames(), 1);
}

TEST_F(SbqMainFrmTest, ClosingTheMainFrameDeletesTheOscilloscopeFrameFirst) {
  ClickTab(f, 1);
  QPointer<CSbqMainFrm> frame = app->m_pSbqMainFrm;
  ASSERT_TRUE(frame);
  f->close();
  EXPECT_TRUE(frame.isNull());  // already gone, not left to the event loop
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_EQ(ScopeFrames(), 0);
}
