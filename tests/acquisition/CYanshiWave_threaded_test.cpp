// The demo source: blocks at the set period, made by the synthesisers,
// channels started and stopped on their own, the worker joined at the end.

#include <gtest/gtest.h>

#include <chrono>

#include "SinkRecorder.h"
#include "acquisition/CYanshiWave.h"
#include "dsp/CBasicCreatWave.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The block a fresh synthesiser with the same single wave makes: the peer
// every delivered block is compared with.
std::vector<int32_t> Reference(WaveKind kind, int32_t peak, uint32_t freq, int32_t phase, int32_t rate, size_t n) {
  // Builds a fresh synthesiser each time, so the expected block always starts at sample zero of
  // the wave.
  CBasicCreatWave synth;
  synth.SetSampleRate(rate);
  synth.AddWave(kind, peak, freq, phase, 0, wavecombine::Base, 0.5);
  std::vector<int32_t> block(n);
  // The length passed is in bytes, four per int32_t sample: 10000 samples pass 40000.
  synth.Generate(block.data(), static_cast<int64_t>(n) * 4);
  return block;
}

}  // namespace

TEST(CYanshiWaveTest, DefaultsGiveTenThousandSynthesisedSamplesAfterHalfASecond) {
  SinkRecorder sink;
  CYanshiWave demo(&sink, &SinkRecorder::Sink);
  // The defaults are 10000 samples per block and a 500 ms period.
  EXPECT_EQ(demo.m_samplesPerBlock.load(), 10000);
  EXPECT_EQ(demo.m_periodMs.load(), 500);
  demo.m_ch1Wave.AddWave(wavekind::Sine, 1000, 1000, 0, 0, wavecombine::Base, 0.5);
  auto t0 = Clock::now();
  ASSERT_TRUE(demo.StartCh1());
  ASSERT_TRUE(sink.Wait(1, 5000));
  demo.StopCh1();
  auto msgs = sink.Messages();
  // The first block comes after one period, not at start. The 50 ms slack allows for timer jitter.
  EXPECT_GE(msgs[0].at - t0, milliseconds(450));
  // Blocks are delivered on the worker thread, not on the thread that called Start.
  EXPECT_NE(msgs[0].thread, std::this_thread::get_id());
  ASSERT_EQ(msgs[0].entries.size(), 1u);
  const auto& e = msgs[0].entries[0];
  EXPECT_EQ(e.channel, 1);
  EXPECT_EQ(e.count, 10000);
  // Sequence numbers count from 1 within a run.
  EXPECT_EQ(e.sequence, 1);
  EXPECT_EQ(e.sampleType, 0x4000A);
  EXPECT_EQ(e.rate, 48000);
  EXPECT_EQ(e.samples, Reference(wavekind::Sine, 1000, 1000, 0, 48000, 10000));
}

TEST(CYanshiWaveTest, BothChannelsShareOneMessageEachPeriodAndEveryBlockStartsAtPhaseZero) {
  SinkRecorder sink;
  CYanshiWave demo(&sink, &SinkRecorder::Sink);
  demo.m_samplesPerBlock = 1000;
  demo.m_periodMs = 20;
  demo.m_ch1Wave.AddWave(wavekind::Triangle, 3000, 440, 0, 0, wavecombine::Base, 0.5);
  // Each entry reports its own synthesiser's rate, so CH2 must show 96000 while CH1 keeps 48000.
  demo.m_ch2Wave.SetSampleRate(96000);
  demo.m_ch2Wave.AddWave(wavekind::Sine, 2000, 1000, 0, 0, wavecombine::Base, 0.5);
  demo.SetPhaseDifference(-90);
  int32_t phase = 0;
  // SetPhaseDifference wrote -90 into CH2's first wave. The null pointers skip the fields this
  // test does not need.
  demo.m_ch2Wave.GetFirstWave(nullptr, nullptr, nullptr, &phase, nullptr, nullptr, nullptr);
  EXPECT_EQ(phase, -90);
  // CH2 starts before CH1, so an early message can carry only CH2.
  ASSERT_TRUE(demo.StartCh2());
  ASSERT_TRUE(demo.StartCh1());
  ASSERT_TRUE(sink.Wait(4));
  demo.StopCh1();
  demo.StopCh2();
  auto msgs = sink.Messages();
  std::vector<int32_t> left = Reference(wavekind::Triangle, 3000, 440, 0, 48000, 1000);
  std::vector<int32_t> right = Reference(wavekind::Sine, 2000, 1000, -90, 96000, 1000);
  int both = 0;
  for (size_t m = 0; m < msgs.size(); ++m) {
    const auto& entries = msgs[m].entries;
    // The sequence numbers the message, so both entries of one period share it.
    for (const auto& e : entries) EXPECT_EQ(e.sequence, static_cast<int32_t>(m + 1));
    if (entries.size() != 2) continue;  // the first period may come before CH1 was on
    ++both;
    EXPECT_EQ(entries[0].channel, 1);
    EXPECT_EQ(entries[0].rate, 48000);
    // Each block must equal a fresh synthesiser's output, which shows that every period restarts
    // at phase zero.
    EXPECT_EQ(entries[0].samples, left);
    EXPECT_EQ(entries[1].channel, 2);
    EXPECT_EQ(entries[1].rate, 96000);
    EXPECT_EQ(entries[1].samples, right);
  }
  // Of at least four messages, only the first may lack CH1.
  EXPECT_GE(both, 3);
}

TEST(CYanshiWaveTest, StoppingOneChannelKeepsTheWorkerAndStoppingBothEndsIt) {
  SinkRecorder sink;
  CYanshiWave demo(&sink, &SinkRecorder::Sink);
  demo.m_samplesPerBlock = 100;
  demo.m_periodMs = 10;
  ASSERT_TRUE(demo.StartCh1());
  ASSERT_TRUE(demo.StartCh2());
  demo.StopCh1();
  // CH2 is still on, so the worker keeps running.
  EXPECT_TRUE(demo.IsWorkerRunning());
  size_t before = 0;
  {
    ASSERT_TRUE(sink.Wait(1));
    before = sink.Messages().size();
  }
  // Two more messages make sure the last one was produced after StopCh1 had returned.
  ASSERT_TRUE(sink.Wait(before + 2));
  auto msgs = sink.Messages();
  ASSERT_EQ(msgs.back().entries.size(), 1u);
  EXPECT_EQ(msgs.back().entries[0].channel, 2);
  // An empty synthesiser makes silence.
  for (int32_t v : msgs.back().entries[0].samples) ASSERT_EQ(v, 0);
  demo.StopCh2();
  // Stopping the last channel ends and joins the worker.
  EXPECT_FALSE(demo.IsWorkerRunning());
  size_t after = sink.Messages().size();
  std::this_thread::sleep_for(milliseconds(40));
  // 40 ms is four periods, and no message may arrive in that time.
  EXPECT_EQ(sink.Messages().size(), after);

  // A new run counts from 1 again.
  ASSERT_TRUE(demo.StartCh1());
  ASSERT_TRUE(sink.Wait(after + 1));
  demo.StopCh1();
  // The first message of the new run sits at index after.
  EXPECT_EQ(sink.Messages()[after].entries[0].sequence, 1);
}

TEST(CYanshiWaveTest, BadSettingsAreRefusedOrBounded) {
  SinkRecorder sink;
  CYanshiWave demo(&sink, &SinkRecorder::Sink);
  demo.m_samplesPerBlock = 0;
  // Zero samples per block is refused, and no worker starts.
  EXPECT_FALSE(demo.StartCh1());
  EXPECT_FALSE(demo.IsCh1On());
  EXPECT_FALSE(demo.IsWorkerRunning());
  // EffectivePeriodMs raises any period of zero or below to kMinPeriodMs and passes larger values
  // through unchanged.
  EXPECT_EQ(CYanshiWave::EffectivePeriodMs(0), CYanshiWave::kMinPeriodMs);
  EXPECT_EQ(CYanshiWave::EffectivePeriodMs(-5), CYanshiWave::kMinPeriodMs);
  EXPECT_EQ(CYanshiWave::EffectivePeriodMs(1000), 1000);
  // A period of 0 still leaves time between blocks.
  demo.m_samplesPerBlock = 10;
  demo.m_periodMs = 0;
  ASSERT_TRUE(demo.StartCh1());
  ASSERT_TRUE(sink.Wait(3));
  demo.StopCh1();
  auto msgs = sink.Messages();
  // Three messages span two gaps of at least kMinPeriodMs each. The 2 ms slack allows for clock
  // granularity.
  EXPECT_GE(msgs[2].at - msgs[0].at, milliseconds(2 * CYanshiWave::kMinPeriodMs - 2));
  demo.SetPhaseDifference(45);  // CH2 has no wave: nothing happens
  // GetFirstWave gives -2 on this empty list, so SetPhaseDifference added no wave.
  EXPECT_EQ(demo.m_ch2Wave.GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
}

TEST(CYanshiWaveTest, WithoutAUserPointerNothingIsMade) {
  SinkRecorder sink;
  // With a null user pointer the start still succeeds, but the sink is never called.
  CYanshiWave demo(nullptr, &SinkRecorder::Sink);
  demo.m_samplesPerBlock = 10;
  demo.m_periodMs = 10;
  ASSERT_TRUE(demo.StartCh1());
  // 50 ms covers about five periods, so blocks would have arrived if any were made.
  std::this_thread::sleep_for(milliseconds(50));
  demo.StopCh1();
  EXPECT_TRUE(sink.Messages().empty());
}

TEST(CYanshiWaveTest, StopWhileTheSinkIsBusyWaitsForThatCallOnly) {
  SinkRecorder sink;
  sink.delay = milliseconds(200);
  CYanshiWave demo(&sink, &SinkRecorder::Sink);
  demo.m_samplesPerBlock = 10;
  demo.m_periodMs = 10;
  ASSERT_TRUE(demo.StartCh1());
  // The first block is due at 10 ms and the sink holds it for 200 ms, so at 60 ms the worker is
  // inside that call.
  std::this_thread::sleep_for(milliseconds(60));  // inside the first delivery
  auto t0 = Clock::now();
  demo.StopCh1();
  // Stop may wait for the one busy call of about 200 ms but no more. The 1500 ms bound leaves room
  // for that.
  EXPECT_LT(Clock::now() - t0, milliseconds(1500));
  EXPECT_FALSE(demo.IsWorkerRunning());
}

TEST(CYanshiWaveTest, ReplacingTheWaveListWhileRunningNeverYieldsAHalfList) {
  SinkRecorder sink;
  CYanshiWave demo(&sink, &SinkRecorder::Sink);
  demo.m_samplesPerBlock = 64;
  demo.m_periodMs = 1;
  auto fill = [](CBasicCreatWave& s) {
    s.Clear();
    s.AddWave(wavekind::Sine, 1000, 1000, 0, 0, wavecombine::Base, 0.5);
    s.AddWave(wavekind::Sine, 500, 3000, 0, 0, wavecombine::Add, 0.5);
  };
  demo.EditSynth(1, fill);
  std::vector<int32_t> whole(64);
  // The expected block comes from the same two-wave list. ResetPosition then returns the
  // synthesiser to its start before the worker uses it.
  demo.m_ch1Wave.Generate(whole.data(), 64 * 4);
  demo.m_ch1Wave.ResetPosition();
  ASSERT_TRUE(demo.StartCh1());
  // Each edit clears the list and then adds two waves. A block made in the middle of an edit would
  // have zero or one wave and would differ from whole.
  for (int i = 0; i < 200; ++i) demo.EditSynth(1, fill);
  ASSERT_TRUE(sink.Wait(5));
  demo.StopCh1();
  // Every delivered block must match the complete two-wave block.
  for (const auto& m : sink.Messages()) ASSERT_EQ(m.entries[0].samples, whole);
}
