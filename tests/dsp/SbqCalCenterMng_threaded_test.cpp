// The calculation pipeline with its thread: hand-off, acknowledgement,
// subscriptions changed while blocks flow, stop.
#include "dsp/SbqCalCenterMng.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<int32_t> Sine(int64_t n, double freq, double rate, double amp, double phase = 0.0) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(amp * std::sin(2 * M_PI * freq * i / rate + phase)));
  return v;
}

// Counts the frames it receives, per key.
struct FrameCounter {
  std::mutex lock;
  std::map<int32_t, int> frames;  // frame id -> deliveries
  std::atomic<int> calls{0};
  static bool OnData(void* user, BoxingFilterInfo* info) {
    auto* c = static_cast<FrameCounter*>(user);
    std::lock_guard<std::mutex> g(c->lock);
    ++c->frames[info->block->frameId];
    c->calls.fetch_add(1);
    return true;
  }
};

// Fails when called while not subscribed.
struct Guarded {
  std::atomic<bool> subscribed{false};
  std::atomic<int> calls{0};
  std::atomic<int> late{0};
  static bool OnData(void* user, BoxingFilterInfo*) {
    auto* g = static_cast<Guarded*>(user);
    if (!g->subscribed.load()) g->late.fetch_add(1);
    g->calls.fetch_add(1);
    return true;
  }
  static void OnSpectrum(void* user, int32_t, PinyuInfo*) { OnData(user, nullptr); }
};

}  // namespace

// A source at full speed while another thread subscribes and unsubscribes:
// every block that was taken is dispatched exactly once, nobody is called
// after its unsubscription returned, and the stop is clean.
TEST(SbqCalCenterMngThreaded, FullSpeedSourceWithChangingSubscriptions) {
  FrameCounter steady;
  Guarded changing, spectrum;
  std::map<int32_t, bool> taken;
  {
    SbqCalCenterMng mng;
    mng.GetTrigger().SetType(TriggerNone);
    ASSERT_TRUE(mng.RegisterFiltered(ChannelCh1, nullptr, &steady, &FrameCounter::OnData));
    std::atomic<bool> stop{false};
    std::thread ui([&] {
      auto filter = std::make_shared<CFirFilter>();
      filter->SetDesign(0, 0, 48000, {0, 0, 0, 0}, {0.5, 0.5});
      for (int i = 0; !stop.load(); ++i) {
        const int32_t key = (i & 1) ? ChannelSum : ChannelCh2;
        changing.subscribed.store(true);
        mng.RegisterFiltered(key, (i & 2) ? filter : nullptr, &changing, &Guarded::OnData);
        spectrum.subscribed.store(true);
        mng.RegisterSpectrum(ChannelCh1, nullptr, AnalysisAmplitude, WindowHanning, 256, 256, 256, 100, &spectrum,
                             &Guarded::OnSpectrum);
        std::this_thread::yield();
        mng.Lock();  // several changes in one step, the lock taken twice
        mng.Lock();
        mng.GetFilterCenter().Unregister(key, (i & 2) ? filter.get() : nullptr, &changing);
        changing.subscribed.store(false);
        mng.Unlock();
        mng.UnregisterSpectrum(ChannelCh1, nullptr, AnalysisAmplitude, WindowHanning, 256, 256, 256, 100, &spectrum);
        spectrum.subscribed.store(false);
        mng.Unlock();
      }
    });
    const std::vector<int32_t> ch1 = Sine(512, 1000, 48000, 1e6), ch2 = Sine(512, 3000, 48000, 1e5);
    const auto until = Clock::now() + std::chrono::milliseconds(400);
    for (int32_t seq = 1; Clock::now() < until || seq < 50; ++seq) {
      WaveUpdateMsg msg;
      msg.AddInfo(seq, ChannelCh1, 512, sampletype::Int32Live, ch1.data(), 48000);
      msg.AddInfo(seq, ChannelCh2, 512, sampletype::Int32Live, ch2.data(), 48000);
      taken[seq] = mng.SubmitBlock(msg);
      if (taken[seq]) {
        EXPECT_NEAR(msg.GetFrequency(ChannelCh1), 1000, 20);  // measured before the acknowledgement
      }
    }
    stop.store(true);
    ui.join();
  }  // the destructor stops and joins the thread
  EXPECT_EQ(changing.late.load(), 0);
  EXPECT_EQ(spectrum.late.load(), 0);
  EXPECT_GT(changing.calls.load(), 0);
  int takenCount = 0;
  for (const auto& [seq, ok] : taken) {
    if (!ok) {
      EXPECT_EQ(steady.frames.count(seq), 0u) << seq;
      continue;
    }
    ++takenCount;
    EXPECT_EQ(steady.frames[seq], 1) << "frame " << seq;
  }
  EXPECT_GE(takenCount, 45);
  EXPECT_EQ(static_cast<int>(steady.frames.size()), takenCount);
}

// A slow consumer: the next SubmitBlock returns false after the 500 ms wait,
// the source goes on, and the thread finds the slot empty when it wakes.
TEST(SbqCalCenterMngThreaded, SlowConsumerTimesOutTheSinkAndTheSourceGoesOn) {
  struct Slow {
    std::atomic<int> calls{0};
    static bool OnData(void* user, BoxingFilterInfo*) {
      auto* s = static_cast<Slow*>(user);
      if (s->calls.fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(900));
      return true;
    }
  } slow;
  SbqCalCenterMng mng;
  mng.RegisterFiltered(ChannelCh1, nullptr, &slow, &Slow::OnData);
  const std::vector<int32_t> v = Sine(256, 500, 8000, 1000);
  auto submit = [&](int32_t seq, double& ms) {
    WaveUpdateMsg msg;
    msg.AddInfo(seq, ChannelCh1, 256, sampletype::Int32Live, v.data(), 8000);
    const auto t0 = Clock::now();
    const bool ok = mng.SubmitBlock(msg);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!ok) {
      EXPECT_EQ(msg.GetFrequency(ChannelCh1), 0);  // the source's own value
    }
    return ok;
  };
  double ms = 0;
  EXPECT_TRUE(submit(1, ms));  // acknowledged before the consumer runs
  EXPECT_LT(ms, 400);
  EXPECT_FALSE(submit(2, ms));
  EXPECT_GE(ms, 490);
  EXPECT_LT(ms, 880);
  // Once the consumer is done the next block is taken again.
  bool ok = false;
  for (int32_t seq = 3; seq < 10 && !ok; ++seq) ok = submit(seq, ms);
  EXPECT_TRUE(ok);
  const auto t0 = Clock::now();
  while (slow.calls.load() < 2 && Clock::now() - t0 < std::chrono::seconds(2)) std::this_thread::yield();
  EXPECT_EQ(slow.calls.load(), 2);  // block 2 was never dispatched
  EXPECT_EQ(mng.ProcessedBlocks(), 2);
}

// Two sources at once: one sink at a time, every block taken, the blocks'
// own channels delivered.
TEST(SbqCalCenterMngThreaded, TwoSourcesTakeTurns) {
  FrameCounter c1, c2;
  SbqCalCenterMng mng;
  mng.RegisterFiltered(ChannelCh1, nullptr, &c1, &FrameCounter::OnData);
  mng.RegisterFiltered(ChannelCh2, nullptr, &c2, &FrameCounter::OnData);
  std::atomic<int> refused{0};
  auto source = [&](int32_t channel) {
    const std::vector<int32_t> v = Sine(300, 100, 8000, 5000);
    for (int32_t seq = 1; seq <= 60; ++seq) {
      WaveUpdateMsg msg;
      msg.AddInfo(seq, channel, 300, sampletype::Int32Live, v.data(), 8000);
      if (!mng.SubmitBlock(msg)) refused.fetch_add(1);
    }
  };
  std::thread a(source, ChannelCh1), b(source, ChannelCh2);
  a.join();
  b.join();
  EXPECT_EQ(refused.load(), 0);
  mng.Lock();
  EXPECT_EQ(c1.frames.size(), 60u);
  EXPECT_EQ(c2.frames.size(), 60u);
  mng.Unlock();
}

// Measurement, then trigger, then dispatch: consumers see the aligned block;
// the frequency was measured on the block as it came.
TEST(SbqCalCenterMngThreaded, MeasureTriggerDispatchOrderAndStop) {
  struct Last {
    std::vector<int32_t> samples;
    int32_t frequency = -1;
    static bool OnData(void* user, BoxingFilterInfo* info) {
      auto* l = static_cast<Last*>(user);
      l->samples.assign(info->samples, info->samples + info->count);
      l->frequency = info->block->frequency;
      return true;
    }
  } last;
  auto mng = std::make_unique<SbqCalCenterMng>();
  EXPECT_EQ(mng->GetTrigger().GetType(), TriggerRising);
  EXPECT_EQ(mng->GetTrigger().GetSource(), TriggerEach);
  mng->RegisterFiltered(ChannelCh1, nullptr, &last, &Last::OnData);
  // A 1 kHz sine at 48 kHz starting at -90 degrees: the rising zero crossing
  // is at sample 12.
  const std::vector<int32_t> v = Sine(4800, 1000, 48000, 1e6, -M_PI / 2);
  WaveUpdateMsg msg;
  msg.AddInfo(1, ChannelCh1, 4800, sampletype::Int32Live, v.data(), 48000);
  ASSERT_TRUE(mng->SubmitBlock(msg));
  EXPECT_EQ(msg.GetFrequency(ChannelCh1), 1000);
  mng->Lock();  // the dispatch of the block is over once the lock is had
  mng->Unlock();
  const auto t0 = Clock::now();
  while (mng->ProcessedBlocks() < 1 && Clock::now() - t0 < std::chrono::seconds(2)) std::this_thread::yield();
  mng->Lock();
  ASSERT_EQ(last.samples.size(), 4800u);
  EXPECT_EQ(last.frequency, 1000);
  EXPECT_LT(last.samples[0], 0);
  EXPECT_GE(last.samples[1], 0);
  EXPECT_EQ(last.samples[4799], 0);  // the freed tail is zeroed
  EXPECT_EQ(v[0], -1000000);         // the source's samples are never touched
  mng->Unlock();
  mng->UnregisterFiltered(ChannelCh1, nullptr, &last);
  EXPECT_TRUE(mng->GetSourceCenter().Records().empty());
  const auto s0 = Clock::now();
  mng.reset();  // no block in progress: the thread ends at once
  const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
  EXPECT_LT(stopMs, 500);
}

// Destroying the manager while a consumer is still busy waits for it; the
// stages outlive the last consumer call.
TEST(SbqCalCenterMngThreaded, StopWaitsForABusyConsumer) {
  struct Busy {
    std::atomic<bool> entered{false}, finished{false};
    static bool OnData(void* user, BoxingFilterInfo* info) {
      auto* b = static_cast<Busy*>(user);
      b->entered.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(info->count, 64);  // still readable
      b->finished.store(true);
      return true;
    }
  } busy;
  auto mng = std::make_unique<SbqCalCenterMng>();
  mng->RegisterFiltered(ChannelCh2, nullptr, &busy, &Busy::OnData);
  const std::vector<int32_t> v = Sine(64, 10, 1000, 100);
  WaveUpdateMsg msg;
  msg.AddInfo(1, ChannelCh2, 64, sampletype::Int32Live, v.data(), 1000);
  ASSERT_TRUE(mng->SubmitBlock(msg));
  while (!busy.entered.load()) std::this_thread::yield();
  const auto t0 = Clock::now();
  mng.reset();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  EXPECT_TRUE(busy.finished.load());
  EXPECT_GE(ms, 150);
  EXPECT_LT(ms, SbqCalCenterMng::kStopWaitMs);
}
