// The oscilloscope frame with live sources: its sink's 500 ms bound under a
// slow consumer, and closing the frame while a source streams.

#include "scope/CSbqMainFrm.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QThreadPool>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "ScopeFixture.h"
#include "TestEnv.h"
#include "dsp/SbqSubscription.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqFenxiView.h"

namespace {

using Clock = std::chrono::steady_clock;

// The ids of the process's threads.
QSet<QString> Threads() {
  const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  return QSet<QString>(ids.begin(), ids.end());
}
// The threads now running that were not in before.
int ThreadsStartedSince(const QSet<QString>& before) { return static_cast<int>((Threads() - before).size()); }

// A consumer that takes 600 ms over its first block and records what it saw.
struct SlowConsumer {
  std::atomic<int> calls{0};
  std::atomic<int32_t> firstSample{-1};
  std::atomic<bool> done{false};
  static bool Fn(void* user, BoxingFilterInfo* info) {
    auto* self = static_cast<SlowConsumer*>(user);
    if (self->calls.fetch_add(1) == 0) {
      self->firstSample = info->count > 0 ? info->samples[0] : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      self->done = true;
    }
    return true;
  }
};

WaveUpdateMsg* NewBlock(int32_t* samples, int32_t n, int32_t sequence) {
  auto* msg = new WaveUpdateMsg;
  msg->AddInfo(sequence, 1, n, sampletype::Int32Live, samples, 48000);
  return msg;
}

}  // namespace

// While the calculation thread is held up by a consumer, a source's sink call
// still returns true after the 500 ms bound and the source frees its block at
// once; the pipeline never reads it (ASan would report it) and dispatches
// only the first block.
TEST_F(ScopeTest, SinkReturnsTrueWithinItsBoundAndNothingReadsTheBlockAfterwards) {
  CSbqMainFrm* frame = Frame();
  frame->m_calCenterMng.GetTrigger().SetType(TriggerNone);
  SlowConsumer consumer;
  SbqSubscription sub =
      SbqSubscription::Filtered(&frame->m_calCenterMng, 1, nullptr, &consumer, &SlowConsumer::Fn);
  ASSERT_TRUE(sub.Active());
  bool firstTaken = false, secondResult = false, consumerDoneAtReturn = true;
  int64_t secondMs = 0;
  std::thread source([&] {
    const int32_t n = 4096;
    auto* a = new int32_t[n];
    std::fill(a, a + n, 111);
    WaveUpdateMsg* m1 = NewBlock(a, n, 0);
    firstTaken = CSbqMainFrm::OnWaveUpdate(frame, m1);
    delete m1;
    delete[] a;
    while (consumer.calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto* b = new int32_t[n];
    std::fill(b, b + n, 222);
    WaveUpdateMsg* m2 = NewBlock(b, n, 1);
    const auto t0 = Clock::now();
    secondResult = CSbqMainFrm::OnWaveUpdate(frame, m2);
    secondMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    consumerDoneAtReturn = consumer.done.load();
    delete m2;  // freed at once
    delete[] b;
  });
  source.join();
  EXPECT_TRUE(firstTaken);
  EXPECT_TRUE(secondResult);
  EXPECT_GE(secondMs, 450);
  EXPECT_FALSE(consumerDoneAtReturn);
  QTRY_VERIFY_WITH_TIMEOUT(consumer.done.load(), 5000);
  Pump(200);
  EXPECT_EQ(consumer.calls.load(), 1);
  EXPECT_EQ(consumer.firstSample.load(), 111);
  sub.Reset();
}

// Closing the frame while the demo source streams into a subscribed view:
// the views have dropped every subscription before the pipeline goes, and
// every thread the frame started has ended once it is gone.
TEST(FrameLifecycle, ClosingWhileASourceStreamsEndsEveryThreadAndLeavesNoSubscription) {
  RecordingMessageBoxHandler boxes;
  // Qt's shared pool (image conversions and scaling) keeps idle threads for
  // half a minute: here they end as soon as they are idle.
  const int expiry = QThreadPool::globalInstance()->expiryTimeout();
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  auto app = std::make_unique<CVelmApp>(FullScopeParts());
  ASSERT_TRUE(app->InitInstance());
  Pump(100);
  // By id, not by count: a library thread that was about to end when they
  // were taken does not hide one of ours.
  const QSet<QString> threadsBefore = Threads();
  ClickScopeTab(app->m_pMainFrame);
  QPointer<CSbqMainFrm> frame = app->m_pSbqMainFrm;
  ASSERT_TRUE(frame);
  frame->m_yanshiWave.m_periodMs = 10;
  frame->m_viewsMng.EnableCh1();
  ASSERT_TRUE(frame->m_yanshiWave.StartCh1());
  CSbqBoxingView* view = frame->m_viewsMng.FindWaveformView();
  ASSERT_NE(view, nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(view->GetWaveMng().HasTrack("CH1"), 5000);
  EXPECT_GT(ThreadsStartedSince(threadsBefore), 0);

  SbqCalCenterMng* pipeline = &frame->m_calCenterMng;
  // The analysis view (subscribed through the spectrum stage) goes last.
  CSbqFenxiView* analysis = frame->m_viewsMng.FindAnalysisView();
  ASSERT_NE(analysis, nullptr);
  int viewsSubscriptionsWhenItWent = -1, consumersWhenTheLastViewWent = -1;
  QObject::connect(view, &QObject::destroyed,
                   [&] { viewsSubscriptionsWhenItWent = static_cast<int>(SubscriptionsOf(*pipeline, view).size()); });
  QObject::connect(analysis, &QObject::destroyed,
                   [&] { consumersWhenTheLastViewWent = static_cast<int>(ConsumerCount(*pipeline)); });
  frame->close();
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_EQ(viewsSubscriptionsWhenItWent, 0);
  EXPECT_EQ(consumersWhenTheLastViewWent, 0);
  QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(ThreadsStartedSince(threadsBefore), 0, 20000);  // generous for TSan under load
  QThreadPool::globalInstance()->setExpiryTimeout(expiry);
  app->m_pMainFrame->close();
  app.reset();
  QDir(QDir::homePath() + "/Quivarel").removeRecursively();
}
