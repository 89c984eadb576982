// The USB sources against the device simulator over pseudo-terminals: start
// sequences byte by byte, blocks that carry the simulator's samples exactly,
// settings that go out between blocks, the rate walk, pause and resume,
// refusals, stops, unplugs and deleting sources while the device still sends.

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "FakeUsbDevDetect.h"
#include "LogCapture.h"
#include "UsbSourceRig.h"
#include "acquisition/CJlyUsbWave.h"
#include "acquisition/CSbqUsbWave.h"
#include "acquisition/CSbqUsbWaveOvi.h"
#include "acquisition/UsbDevMng.h"

namespace {

using Bytes = std::vector<uint8_t>;

devsim::Config FullDevice(uint16_t depth = 1) {
  devsim::Config c;
  c.scope.rates = {1000, 10000, 100000, 1000000, 10000000};
  c.scope.depth = depth;
  c.recorder.rates = {1000, 20000};
  c.recorder.maxFrameBytes = 40000;
  return c;
}

devsim::Config SmallDevice(uint16_t depth = 1) {
  devsim::Config c;
  c.small = true;
  c.rate = 200000;
  c.depth = depth;
  c.isSigned = 1;
  return c;
}

Bytes Cmd(uint8_t id, uint8_t code, uint32_t arg = 0) {
  Bytes b = {id, 0xFF, code};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(arg >> (8 * i)));
  b.push_back(0);
  return b;
}
Bytes RateCmd(uint8_t id, uint32_t rate) {
  Bytes b = Cmd(id, 8, 4);
  b.pop_back();
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(rate >> (8 * i)));
  return b;
}
Bytes SmallCmd(uint8_t code) { return {0xFF, code, 0, 0, 0, 0}; }

template <class Source>
std::unique_ptr<Source> MakeSource(SourceRig& r) {
  auto s = std::make_unique<Source>(r.dev.get(), &r.sink, &SinkRecorder::Sink);
  s->SetStatusWait(5);
  return s;
}

void ExpectScopeBlock(const SourceRig& r, const SinkRecorder::Entry& e, int depthSamples, int32_t probe) {
  ASSERT_EQ(e.count, depthSamples);
  ASSERT_EQ(e.sampleType, sampletype::Int32Live);
  ASSERT_EQ(e.samples.size(), size_t(depthSamples));
  const int ch = e.channel - 1;
  for (int i = 0; i < depthSamples; ++i)
    ASSERT_EQ(e.samples[size_t(i)], ExpectedScopeMv(r.waves, ch, i, uint32_t(e.rate), true, probe))
        << "channel " << e.channel << " sample " << i;
}

}  // namespace

TEST(CSbqUsbWave, StartSequenceGoesOutByteByByteAndEachBlockAsksForTheNext) {
  SourceRig r(FullDevice(), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CSbqUsbWave>(r);
  EXPECT_EQ(s->GetSampleRate(), 10000000);
  EXPECT_EQ(s->GetUserSampleRate(), 10000000);
  EXPECT_EQ(s->GetHardwareTriggerSources(), 6);
  EXPECT_EQ(s->GetMemoryDepth(), 1024);
  EXPECT_EQ(s->GetModelName(), "QV-Scope");
  ASSERT_TRUE(s->StartCh1());
  ASSERT_TRUE(r.sink.Wait(2));
  const auto log = r.data.Commands();
  ASSERT_GE(log.size(), 7u);
  const std::vector<Bytes> start = {Cmd(2, 18), Cmd(2, 1), RateCmd(2, 10000000), Cmd(2, 24, 2), Cmd(2, 20, 2),
                                    Cmd(2, 2)};
  EXPECT_EQ(std::vector<Bytes>(log.begin(), log.begin() + 6), start);
  // No signal at the highest rate: the walk stays there once, then goes down.
  EXPECT_EQ(log[6], Cmd(2, 2));
  const auto m = r.sink.Messages();
  ASSERT_EQ(m[0].entries.size(), 1u);  // only CH1 is on
  EXPECT_EQ(m[0].entries[0].channel, 1);
  EXPECT_EQ(m[0].entries[0].sequence, 1);
  EXPECT_EQ(m[1].entries[0].sequence, 2);
  EXPECT_EQ(m[0].entries[0].rate, 10000000);
  s->StopCh1();
  EXPECT_FALSE(s->IsRunning());
  ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }));
  EXPECT_EQ(r.CountCommands(16), 1u);
}

TEST(CSbqUsbWave, BlocksCarryTheSimulatorsSamplesAtEveryDepthWithFramesSplitAnywhere) {
  struct Case {
    uint16_t depth;
    bool split, garbage;
    int32_t probe;
  } cases[] = {{1, false, false, 1}, {2, true, false, 10}, {5, true, true, 1}, {64, true, true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.depth);
    devsim::DataConfig d;
    d.splitFrames = k.split;
    d.garbageBetweenFrames = k.garbage;
    d.seed = k.depth;
    d.wave[0] = {300000, 120};
    d.wave[1] = {70000, 90};
    SourceRig r(FullDevice(k.depth), d);
    ASSERT_TRUE(r.Ready());
    auto s = MakeSource<CSbqUsbWave>(r);
    s->SetProbeFactor(k.probe);
    ASSERT_TRUE(s->StartCh1());
    ASSERT_TRUE(s->StartCh2());
    ASSERT_TRUE(r.sink.Wait(3, 20000));
    s.reset();
    for (const auto& m : r.sink.Messages()) {
      ASSERT_EQ(m.entries.size(), 2u);
      for (const auto& e : m.entries) ExpectScopeBlock(r, e, k.depth * 1024, k.probe);
    }
  }
}

TEST(CSbqUsbWave, AFrameShorterThanItsBlockIsDroppedAndTheNextBlockAskedFor) {
  devsim::DataConfig d;
  d.shortScopeFrames = 2;
  SourceRig r(FullDevice(), d);
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CSbqUsbWave>(r);
  s->SetFixedRate(true);
  ASSERT_TRUE(s->StartCh1());
  ASSERT_TRUE(r.sink.Wait(2));
  s->StopCh1();
  ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }));
  const auto m = r.sink.Messages();
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0].entries[0].sequence, 1);  // the dropped frames made no block
  EXPECT_EQ(m[1].entries[0].sequence, 2);
  // Two requests gave dropped frames, the others blocks; the last block may
  // have asked for one more before the stop.
  EXPECT_GE(r.CountCommands(2), m.size() + 2);
  EXPECT_LE(r.CountCommands(2), m.size() + 3);
  ExpectScopeBlock(r, m[0].entries[0], 1024, 1);
}

TEST(CSbqUsbWave, SettingsChangedWhileAcquiringGoOutOnceBetweenBlocks) {
  SourceRig r(FullDevice(), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CSbqUsbWave>(r);
  s->SetFixedRate(true);
  s->SetUserSampleRate(100000);
  r.sink.delay = std::chrono::milliseconds(30);  // the settings come while a block is in flight
  ASSERT_TRUE(s->StartCh1());
  ASSERT_TRUE(r.sink.Wait(1));
  s->SetTriggerSource(4);
  s->SetCalibration(true);
  s->SetTriggerLevel(77);  // stored only
  s->SetTriggerDelay(50);
  ASSERT_TRUE(r.sink.Wait(4));
  s.reset();
  const auto log = r.data.Commands();
  size_t source = 0, calibration = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == Cmd(2, 20, 4)) {
      ++source;
      ASSERT_GT(i, 0u);
      // Between blocks: after a data request's block, before the next request.
      EXPECT_TRUE(log[i - 1] == Cmd(2, 2) || log[i - 1][2] == 8);
      ASSERT_LT(i + 1, log.size());
      EXPECT_EQ(log[i + 1], Cmd(2, 32, 1));
      ++calibration;
    }
  }
  EXPECT_EQ(source, 1u);
  EXPECT_EQ(calibration, 1u);
  EXPECT_EQ(r.CountCommands(20), 2u);  // the start's CH1 and the change to CH2
  // The fixed rate went out once, right after the first block.
  EXPECT_EQ(r.CountCommands(8), 2u);
  EXPECT_EQ(r.data.Rate(), 100000u);
}

TEST(CSbqUsbWave, TheTriggerModeInForceGoesOutWithEveryConditionChange) {
  SourceRig r(FullDevice(), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CSbqUsbWave>(r);
  s->SetFixedRate(true);
  s->SetTriggerMode(2);  // software; queued, and cleared by the start
  ASSERT_TRUE(s->StartCh1());
  ASSERT_TRUE(r.sink.Wait(1));
  s->SetTriggerCondition(4);
  ASSERT_TRUE(r.sink.Wait(3));
  s.reset();
  const auto log = r.data.Commands();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[3], Cmd(2, 24, 0));
  EXPECT_EQ(r.CountCommands(24), 2u);
  for (const auto& c : log)
    if (c[2] == 24) {
      EXPECT_EQ(c, Cmd(2, 24, 0));
    }
}

namespace {

// A sink that measures the frequency as the oscilloscope's pipeline does
// and writes it into the entry: rising zero crossings, interpolated.
bool MeasuringSink(void* self, WaveUpdateMsg* msg) {
  for (int32_t k = 0; k < msg->count; ++k) {
    WaveUpdateMsfInfo* info = msg->GetInfoAt(k);
    const auto* p = static_cast<const int32_t*>(info->data);
    double first = -1, last = -1;
    int crossings = 0;
    for (int32_t i = 1; i < info->count; ++i)
      if (p[i - 1] < 0 && p[i] >= 0) {
        const double t = (i - 1) + double(-p[i - 1]) / double(p[i] - p[i - 1]);
        if (first < 0) first = t;
        last = t;
        ++crossings;
      }
    info->frequency = crossings >= 2 ? int32_t(std::lround((crossings - 1) * info->rate / (last - first))) : 0;
  }
  return SinkRecorder::Sink(self, msg);
}

}  // namespace

TEST(CSbqUsbWave, RateWalkConvergesOnTheSimulatorsFrequency) {
  devsim::DataConfig d;
  d.wave[0] = {900, 100};
  SourceRig r(FullDevice(), d);
  ASSERT_TRUE(r.Ready());
  CSbqUsbWave s(r.dev.get(), &r.sink, &MeasuringSink);
  s.SetStatusWait(5);
  ASSERT_TRUE(s.StartCh1());
  ASSERT_TRUE(r.sink.Wait(8, 10000));
  s.StopCh1();
  const auto m = r.sink.Messages();
  // Highest rate twice (no signal), one step down, another (less than a
  // period), then the lowest rate of at least 100 x 900 Hz, which holds.
  std::vector<int32_t> rates;
  for (const auto& msg : m) rates.push_back(msg.entries[0].rate);
  EXPECT_EQ(std::vector<int32_t>(rates.begin(), rates.begin() + 4),
            (std::vector<int32_t>{10000000, 10000000, 1000000, 100000}));
  for (size_t i = 3; i < rates.size(); ++i) EXPECT_EQ(rates[i], 100000) << i;
  // Automatic detection restarts from the highest rate, once, and the walk
  // finds the signal again.
  const size_t before = r.sink.Messages().size();
  ASSERT_TRUE(s.StartCh1());
  ASSERT_TRUE(r.sink.Wait(before + 5, 10000));
  const size_t asked = r.sink.Messages().size();
  s.AutoDetect();
  size_t highestAt = 0;
  ASSERT_TRUE(WaitFor([&] {
    const auto m2 = r.sink.Messages();
    for (size_t i = asked; i < m2.size(); ++i)
      if (m2[i].entries[0].rate == 10000000) return (highestAt = i), true;
    return false;
  }, 10000));
  ASSERT_TRUE(r.sink.Wait(highestAt + 6, 10000));
  s.StopCh1();
  const auto m2 = r.sink.Messages();
  EXPECT_NE(m2[highestAt + 1].entries[0].rate, 10000000);  // once
  EXPECT_EQ(m2[highestAt + 5].entries[0].rate, 100000);
}

TEST(CSbqUsbWave, PauseHoldsTheNextRequestUntilResumeSendsExactlyOne) {
  SourceRig r(FullDevice(), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  struct Pausing {
    SinkRecorder* sink;
    BasicUsbWave* source = nullptr;
    static bool Sink(void* self, WaveUpdateMsg* msg) {
      auto* p = static_cast<Pausing*>(self);
      p->source->Pause();  // on the monitor thread, under the source lock
      return SinkRecorder::Sink(p->sink, msg);
    }
  } pausing{&r.sink};
  CSbqUsbWave s(r.dev.get(), &pausing, &Pausing::Sink);
  pausing.source = &s;
  s.SetStatusWait(5);
  s.SetFixedRate(true);
  ASSERT_TRUE(s.StartCh2());
  ASSERT_TRUE(r.sink.Wait(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_TRUE(s.IsPaused());
  EXPECT_EQ(r.CountCommands(2), 1u);
  s.Resume();
  ASSERT_TRUE(r.sink.Wait(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(r.CountCommands(2), 2u);
  EXPECT_EQ(r.sink.Messages().size(), 2u);
  // Stopped while paused: no block will come to carry the stop, so it goes now.
  s.StopCh2();
  ASSERT_TRUE(WaitFor([&] { return s.GetExpectedReply() == UsbReplyStopped; }));
  EXPECT_EQ(r.CountCommands(16), 1u);
}

TEST(CSbqUsbWave, ARefusedStatusHaltsUntilTheNextStart) {
  LogCapture log("usb");
  devsim::DataConfig d;
  d.statusCode = 32;
  SourceRig r(FullDevice(), d);
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CSbqUsbWave>(r);
  ASSERT_TRUE(s->StartCh1());
  ASSERT_TRUE(WaitFor([&] { return r.data.CommandCount() == 2 && s->GetExpectedReply() == UsbReplyNone; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(r.data.CommandCount(), 2u);
  EXPECT_TRUE(s->IsRunning());
  EXPECT_TRUE(LogCapture::Has("usb: COM" + std::to_string(r.dev->param.port) +
                              ": status 32: the device refuses to acquire; halted until the next start"));
  // A halted source starts again.
  ASSERT_TRUE(s->Start());
  ASSERT_TRUE(WaitFor([&] { return r.data.CommandCount() == 4; }));
  EXPECT_EQ(r.data.Commands()[2], Cmd(2, 18));
}

TEST(UsbSources, StartIsRefusedUntilTheDeviceIsReady) {
  SourceRig r(FullDevice(), devsim::DataConfig());
  CSbqUsbWave scope(r.dev.get(), nullptr, nullptr);
  CJlyUsbWave recorder(r.dev.get(), nullptr, nullptr);
  CSbqUsbWaveOvi small(r.dev.get(), nullptr, nullptr);
  EXPECT_FALSE(scope.Start());
  EXPECT_FALSE(recorder.Start());
  EXPECT_FALSE(small.Start());
  EXPECT_EQ(r.data.CommandCount(), 0u);
}

TEST(UsbSources, ADeviceWithoutMemoryDepthGivesNoOscilloscopeSource) {
  for (bool small : {false, true}) {
    SCOPED_TRACE(small);
    devsim::Config c = small ? SmallDevice(0) : FullDevice(0);
    SourceRig r(c, devsim::DataConfig());
    ASSERT_TRUE(r.Ready());
    std::unique_ptr<BasicUsbWave> s;
    if (small)
      s = MakeSource<CSbqUsbWaveOvi>(r);
    else
      s = MakeSource<CSbqUsbWave>(r);
    EXPECT_FALSE(s->StartCh1());
    EXPECT_FALSE(s->IsCh1On());
    EXPECT_EQ(r.data.CommandCount(), 0u);
  }
}

TEST(CJlyUsbWave, StartSequenceThenStreamedFramesMakeExactBlocksOf50000) {
  struct Case {
    uint32_t frameBytes;
    bool split;
  } cases[] = {{20000, false}, {30000, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frameBytes);
    devsim::DataConfig d;
    d.recorderFrameBytes = k.frameBytes;
    d.splitFrames = k.split;
    d.garbageBetweenFrames = k.split;
    d.wave[0] = {50, 120};
    d.wave[1] = {130, 100};
    SourceRig r(FullDevice(), d);
    ASSERT_TRUE(r.Ready());
    auto s = MakeSource<CJlyUsbWave>(r);
    EXPECT_EQ(s->GetSampleRate(), 20000);  // known before the first start
    EXPECT_EQ(s->GetSampleRateList(), (std::vector<uint32_t>{1000, 20000}));
    s->StartCh2();
    ASSERT_TRUE(s->Start());
    ASSERT_TRUE(r.sink.Wait(3, 20000));
    s->Stop();
    ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }, 8000));
    const auto log = r.data.Commands();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(std::vector<Bytes>(log.begin(), log.begin() + 4),
              (std::vector<Bytes>{Cmd(4, 18), Cmd(4, 1), RateCmd(4, 20000), Cmd(4, 2)}));
    EXPECT_EQ(log[4], Cmd(4, 16));
    const auto m = r.sink.Messages();
    for (size_t b = 0; b < m.size(); ++b) {
      ASSERT_EQ(m[b].entries.size(), 1u);  // only CH2 is on
      const auto& e = m[b].entries[0];
      EXPECT_EQ(e.channel, 2);
      EXPECT_EQ(e.sequence, int32_t(b + 1));
      EXPECT_EQ(e.rate, 20000);
      // Every block is whole but the last: the stop hands on the part-filled one.
      if (b + 1 < m.size())
        ASSERT_EQ(e.count, 50000);
      else
        ASSERT_TRUE(e.count >= 1 && e.count <= 50000) << e.count;
      for (int i = 0; i < e.count; ++i)
        ASSERT_EQ(e.samples[size_t(i)], ExpectedRecorderMv(r.waves, 1, int64_t(b) * 50000 + i, 20000, false))
            << "block " << b << " sample " << i;
    }
  }
}

TEST(CJlyUsbWave, FramesWithAZeroGainAreRefused) {
  devsim::DataConfig d;
  d.recorderGain[1] = 0;
  SourceRig r(FullDevice(), d);
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CJlyUsbWave>(r);
  s->StartCh1();
  ASSERT_TRUE(s->Start());
  ASSERT_TRUE(WaitFor([&] { return r.data.DataFrames() >= 12; }, 5000));
  EXPECT_TRUE(r.sink.Messages().empty());
  s->Stop();  // the next frame, refused as it is, still carries the stop
  ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }, 8000));
}

TEST(CJlyUsbWave, StillStoppingRepliesAreWaitedOut) {
  devsim::DataConfig d;
  d.stillStopping = 2;
  SourceRig r(FullDevice(), d);
  ASSERT_TRUE(r.Ready());
  auto s = MakeSource<CJlyUsbWave>(r);
  s->StartCh1();
  ASSERT_TRUE(s->Start());
  ASSERT_TRUE(r.sink.Wait(1, 10000));
  s->Stop();
  ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }, 8000));
  EXPECT_FALSE(r.data.Streaming());
  EXPECT_GE(r.CountCommands(16), 1u);
}

TEST(CSbqUsbWaveOvi, StartSequenceAndBlocksOfTheListedChannels) {
  struct Case {
    std::vector<uint8_t> ids;
    size_t entries;
  } cases[] = {{{1, 2}, 2}, {{2}, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ids.size());
    devsim::DataConfig d;
    d.smallIds = k.ids;
    d.splitFrames = true;
    d.garbageBetweenFrames = true;
    d.wave[0] = {3000, 110};
    d.wave[1] = {1000, 50};
    devsim::Config c = SmallDevice(2);
    SourceRig r(c, d);
    ASSERT_TRUE(r.Ready());
    auto s = MakeSource<CSbqUsbWaveOvi>(r);
    EXPECT_EQ(s->GetSampleRate(), 200000);
    EXPECT_EQ(s->GetMemoryDepth(), 2048);
    s->SetProbeFactor(10);  // not applied by the small device
    ASSERT_TRUE(s->StartCh1());
    ASSERT_TRUE(s->StartCh2());
    ASSERT_TRUE(r.sink.Wait(2, 10000));
    s->StopCh1();
    s->StopCh2();
    ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }));
    const auto log = r.data.Commands();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<Bytes>(log.begin(), log.begin() + 4),
              (std::vector<Bytes>{SmallCmd(0x80), SmallCmd(0x01), SmallCmd(0x14), SmallCmd(0x14)}));
    EXPECT_EQ(log.back(), SmallCmd(0x10));
    for (const auto& m : r.sink.Messages()) {
      ASSERT_EQ(m.entries.size(), k.entries);
      for (const auto& e : m.entries) {
        EXPECT_EQ(e.rate, 200000);
        ASSERT_EQ(e.count, 2048);
        for (int i = 0; i < 2048; ++i)
          ASSERT_EQ(e.samples[size_t(i)], ExpectedScopeMv(r.waves, e.channel - 1, i, 200000, true, 1))
              << "channel " << e.channel << " sample " << i;
      }
      EXPECT_EQ(m.entries.back().channel, 2);
    }
  }
}

namespace {

// A source whose lock a test may try from outside.
template <class Source>
struct LockProbe : Source {
  using Source::Source;
  bool SourceLockFree() {
    if (!this->m_lock.try_lock()) return false;
    this->m_lock.unlock();
    return true;
  }
};

// The first two commands of each source's start (the second asks for the
// status) and the one that follows the pause after a "ready" status.
struct PauseCase {
  const char* name;
  bool small;
  size_t queued;  // commands still queued during the pause
  Bytes afterPause, stop;
};

template <class Source>
void StartPausingSource(SourceRig& r, std::unique_ptr<LockProbe<Source>>& s) {
  s = std::make_unique<LockProbe<Source>>(r.dev.get(), &r.sink, &SinkRecorder::Sink);
  s->SetStatusWait(400);
  if constexpr (std::is_same_v<Source, CJlyUsbWave>) {
    s->StartCh1();  // the recorder's channel switch only records the channel
    ASSERT_TRUE(s->Start());
  } else {
    ASSERT_TRUE(s->StartCh1());
  }
  ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStatusPause; }));
}

// While the pause after a "ready" status runs, neither the link lock nor the
// source lock is held (the UI thread and the device's other source are not
// kept waiting) and nothing goes out; when it ends, the sequence goes on
// from the timer thread and blocks arrive.
template <class Source>
void PauseHoldsNoLock(const PauseCase& k) {
  SCOPED_TRACE(k.name);
  SourceRig r(k.small ? SmallDevice() : FullDevice(), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  std::unique_ptr<LockProbe<Source>> s;
  StartPausingSource(r, s);
  EXPECT_TRUE(WaitFor([&] {
    if (!r.dev->LinkLock().try_lock()) return false;
    r.dev->LinkLock().unlock();
    return true;
  }));
  EXPECT_TRUE(s->SourceLockFree());
  EXPECT_EQ(r.data.CommandCount(), 2u);
  EXPECT_EQ(s->QueuedCommands(), k.queued);
  ASSERT_TRUE(r.sink.Wait(1, 10000));
  EXPECT_EQ(r.data.Commands()[2], k.afterPause);
  s->StopCh1();
  if constexpr (std::is_same_v<Source, CJlyUsbWave>) s->Stop();
  ASSERT_TRUE(WaitFor([&] { return s->GetExpectedReply() == UsbReplyStopped; }, 8000));
}

// A source deleted during the pause sends its stop at once (not after the
// rest of its start sequence, whose replies it no longer sees); the pause
// then ends in nothing (no command after the stop, no call into the freed
// source).
template <class Source>
void DeletedDuringThePause(const PauseCase& k) {
  SCOPED_TRACE(k.name);
  SourceRig r(k.small ? SmallDevice() : FullDevice(), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  std::unique_ptr<LockProbe<Source>> s;
  StartPausingSource(r, s);
  s.reset();
  ASSERT_TRUE(WaitFor([&] { return r.data.CommandCount() == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the pause's end
  const auto log = r.data.Commands();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], k.stop);
}

}  // namespace

TEST(UsbSources, TheStatusPauseIsATimedStepThatHoldsNoLock) {
  const PauseCase scope{"oscilloscope", false, 4, RateCmd(2, 10000000), Cmd(2, 16)};
  const PauseCase recorder{"recorder", false, 2, RateCmd(4, 20000), Cmd(4, 16)};
  const PauseCase small{"small device", true, 0, SmallCmd(0x14), SmallCmd(0x10)};
  PauseHoldsNoLock<CSbqUsbWave>(scope);
  PauseHoldsNoLock<CJlyUsbWave>(recorder);
  PauseHoldsNoLock<CSbqUsbWaveOvi>(small);
  DeletedDuringThePause<CSbqUsbWave>(scope);
  DeletedDuringThePause<CJlyUsbWave>(recorder);
  DeletedDuringThePause<CSbqUsbWaveOvi>(small);
}

TEST(UsbSources, DeletingAStoppedSourceWhileTheDeviceStillSendsIsSafe) {
  SourceRig r(FullDevice(2), devsim::DataConfig());
  ASSERT_TRUE(r.Ready());
  for (int round = 0; round < 3; ++round) {
    auto rec = MakeSource<CJlyUsbWave>(r);
    rec->StartCh1();
    ASSERT_TRUE(rec->Start());
    auto scope = MakeSource<CSbqUsbWave>(r);
    ASSERT_TRUE(scope->StartCh1());
    const size_t before = r.sink.Messages().size();
    ASSERT_TRUE(r.sink.Wait(before + 2, 10000));
    scope->Stop();  // a block request is still in flight
    rec->Stop();    // the device streams on until it sees the stop
    scope.reset();
    rec.reset();
    ASSERT_TRUE(WaitFor([&] { return !r.data.Streaming(); }, 5000));
  }
  EXPECT_GE(r.CountCommands(16), 3u);
}

TEST(UsbSources, UnplugMidStreamEndsTheSourcesCleanly) {
  devsim::DataConfig d;
  d.stopMidFrameAfter = 12;  // 2.4 blocks, the last frame breaks off in the middle
  SourceRig r(FullDevice(), d);
  ASSERT_TRUE(r.Ready());
  auto rec = MakeSource<CJlyUsbWave>(r);
  rec->StartCh1();
  ASSERT_TRUE(rec->Start());
  ASSERT_TRUE(r.sink.Wait(2, 10000));
  ASSERT_TRUE(WaitFor([&] { return r.data.DataFrames() == 12 && !r.data.Streaming(); }, 5000));
  r.data.Halt();
  r.pty.CloseMaster();  // unplugged
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(r.sink.Messages().size(), 2u);  // the broken frame gave nothing
  rec->Stop();
  rec.reset();
  r.dev->Close();
  EXPECT_FALSE(r.dev->IsOpen());
}

namespace {

// A pane that owns a source bound to a device and deletes it when the
// manager says the device is going away.
struct SourcePane {
  std::unique_ptr<BasicUsbWave> source;
  std::vector<std::string> removed;
  static void OnRemoved(void* user, const std::string& name) {
    auto* p = static_cast<SourcePane*>(user);
    p->removed.push_back(name);
    if (p->source && p->source->GetDeviceName() == name) p->source.reset();
  }
};

}  // namespace

TEST(UsbSources, UnplugWhileStreamingRunsTheRemovalCallbacksWhichDeleteTheSources) {
  const devsim::Config c = FullDevice(4);
  PtyPair pty;
  devsim::Simulator sim(c);
  devsim::DataDevice data(sim, pty.master, c, devsim::DataConfig());
  ASSERT_TRUE(pty.ok() && sim.Start(pty.master));
  auto d = std::make_unique<FakeUsbDevDetect>();
  FakeUsbDevDetect* detect = d.get();
  UsbDevMng mng(std::move(d));
  mng.openSettleMs = 0;
  mng.deviceFrameGapMs = kTestFrameGapMs;
  mng.deviceWatchMs = kTestWatchMs;
  detect->Add(pty.slave);
  mng.OpenAllDevices();
  ASSERT_TRUE(WaitFor([&] {
    UsbDev* dev = mng.FindByComNumber(pty.number);
    return dev && dev->GetState() == UsbStateReady;
  }, 8000));
  UsbDev* dev = mng.FindByComNumber(pty.number);
  const std::string name = dev->GetDisplayName();

  SinkRecorder sink;
  SourcePane scopePane, recorderPane;
  scopePane.source = std::make_unique<CSbqUsbWave>(dev, &sink, &SinkRecorder::Sink);
  recorderPane.source = std::make_unique<CJlyUsbWave>(dev, &sink, &SinkRecorder::Sink);
  scopePane.source->SetStatusWait(5);
  recorderPane.source->SetStatusWait(5);
  mng.AddRemoveNotice(2, &scopePane, &SourcePane::OnRemoved);
  mng.AddRemoveNotice(4, &recorderPane, &SourcePane::OnRemoved);
  ASSERT_TRUE(scopePane.source->StartCh1());
  recorderPane.source->StartCh1();
  ASSERT_TRUE(recorderPane.source->Start());
  ASSERT_TRUE(sink.Wait(4, 10000));

  data.Halt();
  pty.CloseMaster();  // the cable is pulled mid-stream
  detect->Remove(pty.slave);
  UsbDevBroadcast removal = Notice(pty.slave, "", "");
  mng.OnDeviceChange(devchange::kRemoveComplete, &removal);
  EXPECT_EQ(scopePane.removed, std::vector<std::string>{name});
  EXPECT_EQ(recorderPane.removed, std::vector<std::string>{name});
  EXPECT_FALSE(scopePane.source);
  EXPECT_FALSE(recorderPane.source);
  EXPECT_EQ(mng.DeviceCount(), 0u);
  const size_t delivered = sink.Messages().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(sink.Messages().size(), delivered);
}
