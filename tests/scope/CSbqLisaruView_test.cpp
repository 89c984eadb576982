// The Lissajous view inside the real oscilloscope frame: opened by the views
// manager it follows the channel flags or copies an open Lissajous view,
// tells the analysis pane its digits, draws the frame's two-channel blocks
// and leaves no subscription behind when it closes.

#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <thread>

#include "ScopeFixture.h"
#include "framework/Document.h"
#include "plot/Adv2DPlot.h"
#include "scope/CSbqLisaruView.h"
#include "wavedata/Wave2DTrack.h"

TEST(LissajousViewInFrame, OpensFollowsCopiesDrawsAndCloses) {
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
  SbqCalCenterMng& pipeline = frame->m_calCenterMng;
  const std::vector<HeldSubscription> both = {{1, nullptr}, {2, nullptr}};

  frame->m_viewsMng.EnableCh1();
  frame->m_viewsMng.EnableCh2();
  recorder->notices.clear();
  CSbqLisaruView* first = frame->m_viewsMng.OpenLissajousView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SubscriptionsOf(pipeline, first), both);
  ASSERT_FALSE(recorder->notices.empty());
  EXPECT_EQ(recorder->notices.back().view, first);
  EXPECT_EQ(recorder->notices.back().state.active, 1);
  EXPECT_EQ(recorder->notices.back().state.kind, kViewKindLissajous);
  EXPECT_EQ(recorder->notices.back().state.digits, 2);

  // Two channels of the same sine: the diagonal of the ratio 10:10.
  SineSource sine(1000, 1000, 48000, 10000);
  sine.Deliver(frame, true);
  Adv2DPlot* plot = first->Get2DPlot();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (plot->GetReadoutTopCenter().empty() && std::chrono::steady_clock::now() < until) Pump(5);
  EXPECT_EQ(plot->GetReadoutTopCenter(), "频率比: 10:10   相位差:0 °");
  EXPECT_TRUE(first->GetWaveMng().HasTrack(Wave2DTrack::kName));

  // A second view copies the first one's channels and digits.
  first->m_nDigits = 1;
  recorder->notices.clear();
  CSbqLisaruView* second = frame->m_viewsMng.OpenLissajousView();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->m_nDigits.load(), 1);
  EXPECT_EQ(SubscriptionsOf(pipeline, second), both);
  ASSERT_FALSE(recorder->notices.empty());
  EXPECT_EQ(recorder->notices.back().view, second);
  EXPECT_EQ(recorder->notices.back().state.digits, 1);

  // Closing leaves the leave notice and none of the view's subscriptions.
  recorder->notices.clear();
  first->GetDocument()->OnCloseDocument();
  ASSERT_EQ(recorder->notices.size(), 1u);
  EXPECT_EQ(recorder->notices[0].state.active, 0);
  EXPECT_EQ(recorder->notices[0].state.kind, kViewKindLissajous);
  frame->m_viewsMng.DisableCh2();
  EXPECT_EQ(SubscriptionsOf(pipeline, second), both);  // one channel on: the figure stays
  second->GetDocument()->OnCloseDocument();
  for (CSbqBasicView* v : frame->m_viewsMng.AllViews()) EXPECT_EQ(dynamic_cast<CSbqLisaruView*>(v), nullptr);
  // Nothing of either Lissajous view is left (the other views' consumers stay).
  EXPECT_TRUE(SubscriptionsOf(pipeline, first).empty());
  EXPECT_TRUE(SubscriptionsOf(pipeline, second).empty());
  app->m_pMainFrame->close();
  app.reset();
  QDir(QDir::homePath() + "/Quivarel").removeRecursively();
}
