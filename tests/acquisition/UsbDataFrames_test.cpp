// Command frames, data-frame readers, sample conversions and the
// oscilloscope's choice of the next sample rate.

#include "acquisition/UsbDataFrames.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "UsbFrames.h"
#include "acquisition/CJlyUsbWave.h"
#include "acquisition/CSbqUsbWave.h"
#include "acquisition/CSbqUsbWaveOvi.h"

TEST(UsbCommandFrame, LayoutWithAndWithoutData) {
  UsbSendSlot s;
  ASSERT_TRUE(BuildCommandFrame(2, 0xFF, 18, 0, nullptr, 0, &s));
  EXPECT_EQ(std::vector<uint8_t>(s.data, s.data + s.length), (std::vector<uint8_t>{2, 0xFF, 18, 0, 0, 0, 0, 0}));
  const uint8_t rate[4] = {0x40, 0x42, 0x0F, 0x00};  // 1000000, little-endian
  ASSERT_TRUE(BuildCommandFrame(4, 0xFF, 8, 4, rate, 4, &s));
  EXPECT_EQ(std::vector<uint8_t>(s.data, s.data + s.length),
            (std::vector<uint8_t>{4, 0xFF, 8, 4, 0, 0, 0, 0x40, 0x42, 0x0F, 0x00}));
  ASSERT_TRUE(BuildCommandFrame(2, 0xFF, 20, -2, nullptr, 0, &s));
  EXPECT_EQ(s.data[3], 0xFE);
  EXPECT_EQ(s.data[6], 0xFF);

  std::vector<uint8_t> big(994, 1);
  s.length = 123;
  EXPECT_TRUE(BuildCommandFrame(2, 0xFF, 1, 0, big.data(), 993, &s));
  EXPECT_EQ(s.length, 1000);
  s.length = 123;
  EXPECT_FALSE(BuildCommandFrame(2, 0xFF, 1, 0, big.data(), 994, &s));
  EXPECT_FALSE(BuildCommandFrame(2, 0xFF, 1, 0, big.data(), -1, &s));
  EXPECT_EQ(s.length, 123);

  BuildSmallCommand(0x14, &s);
  EXPECT_EQ(std::vector<uint8_t>(s.data, s.data + s.length), (std::vector<uint8_t>{0xFF, 0x14, 0, 0, 0, 0}));
}

TEST(UsbDataFrames, ReadersRefuseShortHeadersAndNoChannels) {
  std::vector<uint8_t> scope = usbframes::ScopeFrame(8);
  ScopeDataFrame s;
  ASSERT_TRUE(ParseScopeDataFrame(scope.data(), int64_t(scope.size()), &s));
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.gain[1], 200000u);
  EXPECT_EQ(s.offset[1], 400000u);
  EXPECT_EQ(s.blockBytes, 8u);
  EXPECT_EQ(s.availableBytes, 8);
  EXPECT_FALSE(ParseScopeDataFrame(scope.data(), 29, &s));  // header is 30 bytes
  EXPECT_TRUE(ParseScopeDataFrame(scope.data(), 33, &s));
  EXPECT_EQ(s.availableBytes, 3);  // never more than the frame holds
  scope[1] = 0;
  EXPECT_FALSE(ParseScopeDataFrame(scope.data(), int64_t(scope.size()), &s));

  std::vector<uint8_t> rec = usbframes::RecorderFrame(10);
  RecorderDataFrame r;
  ASSERT_TRUE(ParseRecorderDataFrame(rec.data(), int64_t(rec.size()), &r));
  EXPECT_EQ(r.gain[0], 1000u);
  EXPECT_EQ(r.frameBytes, 10u);
  EXPECT_FALSE(ParseRecorderDataFrame(rec.data(), 15, &r));

  std::vector<uint8_t> small = usbframes::SmallFrame({2}, 6);
  SmallDataFrame m;
  ASSERT_TRUE(ParseSmallDataFrame(small.data(), int64_t(small.size()), &m));
  EXPECT_FALSE(m.listed[0]);
  EXPECT_TRUE(m.listed[1]);
  EXPECT_EQ(m.gain[0], 100000u);  // not listed: gain 1
  EXPECT_EQ(m.offset[0], 0u);
  EXPECT_EQ(m.byteOf[1], 0);
  EXPECT_EQ(m.sampleBytes, 6u);
  EXPECT_FALSE(ParseSmallDataFrame(small.data(), 13, &m));  // header is 14 bytes
  const uint8_t none[] = {0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ParseSmallDataFrame(none, 6, &m));
}

TEST(UsbDataFrames, SampleConversions) {
  EXPECT_EQ(RawSample(0x80, true), -128);
  EXPECT_EQ(RawSample(0x80, false), 128);
  EXPECT_EQ(ScopeSampleMv(10, 1.0, 0.0, 1), 10000);
  EXPECT_EQ(ScopeSampleMv(-3, 0.5, 0.25, 1), -1750);
  EXPECT_EQ(ScopeSampleMv(10, 1.0, 0.0, 10), 100000);
  EXPECT_EQ(ScopeSampleMv(127, 4294967295 / 100000.0, 0.0, 10), INT32_MAX);  // saturates
  EXPECT_EQ(ScopeSampleMv(-128, 4294967295 / 100000.0, 0.0, 10), INT32_MIN);
  EXPECT_EQ(RecorderSampleMv(0, 1.0), -512);
  EXPECT_EQ(RecorderSampleMv(128, 1.0), 2);
  EXPECT_EQ(RecorderSampleMv(0, 0.5), -1024);
  EXPECT_FALSE(RecorderGainUsable(0));
}

TEST(CSbqUsbWave, NextRateFollowsTheMeasuredFrequency) {
  const std::vector<uint32_t> rates = {1000, 10000, 100000, 1000000};
  struct Case {
    bool fixed;
    uint32_t f, p, current, expected;
  } cases[] = {
      {false, 1005, 1000, 10000, 10000},      // change within 1 %: the rate stays
      {false, 1200, 1000, 10000, 1000000},    // lowest rate of at least 100 x 1200
      {false, 50, 1000, 1000000, 10000},      // falling frequency
      {false, 20000, 1000, 1000, 1000000},    // no rate that high: the highest
      {true, 1200, 1000, 10000, 1234},        // fixed: the user rate
      {false, 1000, 1000, 100000, 100000},    // steady
  };
  for (const Case& c : cases) {
    int32_t scan = 3;
    EXPECT_EQ(CSbqUsbWave::NextRate(rates, c.fixed, 1234, c.f, c.p, c.current, &scan), c.expected) << c.f;
    EXPECT_EQ(scan, 3);
  }
  // No signal: the table is walked down from the scan index and wraps to the top.
  int32_t scan = 3;
  std::vector<uint32_t> walk;
  for (int i = 0; i < 6; ++i) walk.push_back(CSbqUsbWave::NextRate(rates, false, 0, 0, 0, 1000000, &scan));
  EXPECT_EQ(walk, (std::vector<uint32_t>{1000000, 100000, 10000, 1000, 1000000, 100000}));
}

TEST(BasicUsbWave, SourcesWithoutADeviceDescribeNothingAndNeverStart) {
  CSbqUsbWave scope(nullptr, nullptr, nullptr);
  CSbqUsbWaveOvi small(nullptr, nullptr, nullptr);
  CJlyUsbWave recorder(nullptr, nullptr, nullptr);
  BasicUsbWave* all[] = {&scope, &small, &recorder};
  for (BasicUsbWave* s : all) {
    EXPECT_FALSE(s->Start());
    EXPECT_FALSE(s->IsRunning());
    EXPECT_EQ(s->GetMaxSampleRate(), 0);
    EXPECT_EQ(s->GetChannelCount(), 0);
    EXPECT_TRUE(s->GetDeviceName().empty());
    EXPECT_FALSE(s->SendNextCommand());  // empty queue
    s->QueueStop(2);
    EXPECT_TRUE(s->SendNextCommand());   // dropped: no link
    EXPECT_EQ(s->GetExpectedReply(), UsbReplyStopAck);
  }
  EXPECT_FALSE(scope.StartCh1());  // the first channel on starts the source
  EXPECT_FALSE(scope.IsCh1On());
  EXPECT_FALSE(small.StartCh2());
  EXPECT_FALSE(small.IsCh2On());
  EXPECT_TRUE(recorder.StartCh1());  // the recorder's channels are flags only
  EXPECT_EQ(recorder.GetSampleRate(), CJlyUsbWave::kRateBeforeStart);
  EXPECT_EQ(recorder.GetBlockLength(), 50000);
}

namespace {

// The sources' frame handling without a device: sends are dropped, the
// expected reply shows what the source makes of each frame.
template <class Source>
struct Probe : Source {
  Probe() : Source(nullptr, nullptr, nullptr) { this->SetStatusWait(0); }
  void Frame(std::vector<uint8_t> f) { this->OnFrame(f.data(), int64_t(f.size())); }
  void Expect(uint32_t replyClass) {
    this->QueueCommand(0, nullptr, replyClass, 2, 1, 0);
    this->SendNextCommand();
  }
};

}  // namespace

TEST(BasicUsbWave, StatusRepliesGoOnOnlyWhenTheyAreWellFormed) {
  Probe<CSbqUsbWave> p;
  p.Expect(UsbReplyStatus);
  p.QueueCommand(0, nullptr, UsbReplyData, 2, 2, 0);
  p.Frame({2, 0xFE, 1});  // second byte not 0xFF
  p.Frame({4, 0xFF, 1});  // another function's id
  p.Frame({2, 0xFF});     // too short
  EXPECT_EQ(p.GetExpectedReply(), UsbReplyStatus);
  p.Frame({2, 0xFF, 1});
  EXPECT_EQ(p.GetExpectedReply(), UsbReplyData);
  EXPECT_EQ(p.QueuedCommands(), 0u);

  // Refusals halt: later frames are ignored.
  for (uint8_t code : {uint8_t(16), uint8_t(32)}) {
    p.Expect(UsbReplyStatus);
    p.QueueCommand(0, nullptr, UsbReplyData, 2, 2, 0);
    p.Frame({2, 0xFF, code});
    EXPECT_EQ(p.GetExpectedReply(), UsbReplyNone);
    p.Frame({2, 0xFF, 1});
    EXPECT_EQ(p.GetExpectedReply(), UsbReplyNone);
    EXPECT_EQ(p.QueuedCommands(), 1u);
    p.ClearCommands();
  }

  // Any reply advances past the set-up commands.
  for (uint32_t c : {64u, 1024u, 4096u, 0x4000u, 0x10000u}) {
    p.Expect(c);
    p.QueueCommand(0, nullptr, UsbReplyData, 2, 2, 0);
    p.Frame({0x77});
    EXPECT_EQ(p.GetExpectedReply(), UsbReplyData) << c;
  }
}

TEST(BasicUsbWave, StopAcknowledgementsByFunction) {
  Probe<CSbqUsbWave> scope;
  scope.Expect(UsbReplyStopAck);
  scope.Frame({2, 0xFF, 16});
  EXPECT_EQ(scope.GetExpectedReply(), UsbReplyStopAck);
  scope.Frame({2, 0xFF, 1});
  EXPECT_EQ(scope.GetExpectedReply(), UsbReplyStopped);
  scope.Frame({2, 0xFF, 1});
  EXPECT_EQ(scope.GetExpectedReply(), UsbReplyStopped);

  Probe<CJlyUsbWave> recorder;
  recorder.Expect(UsbReplyStopAck);
  recorder.Frame({4, 0xFF, 16});  // still stopping
  EXPECT_EQ(recorder.GetExpectedReply(), UsbReplyStopAck);
  recorder.Frame({4, 2, 1, 2, 0, 0});  // a frame still under way: the stop goes again
  EXPECT_EQ(recorder.GetExpectedReply(), UsbReplyStopAck);
  recorder.Frame({4, 0xFF, 1});
  EXPECT_EQ(recorder.GetExpectedReply(), UsbReplyStopped);

  Probe<CSbqUsbWaveOvi> small;
  small.Expect(UsbReplySmallStatus);
  small.Frame({0xFF, 0xFF, 0x10, 0, 0, 0});  // refused
  EXPECT_EQ(small.GetExpectedReply(), UsbReplyNone);
  small.Expect(UsbReplyStopAck);
  small.Frame({0xFF, 0x02, 0, 0, 0, 0});
  EXPECT_EQ(small.GetExpectedReply(), UsbReplyStopAck);
  small.Frame({0xFF, 0x01, 0, 0, 0, 0});
  EXPECT_EQ(small.GetExpectedReply(), UsbReplyStopped);
}

TEST(CSbqUsbWave, TriggerAndCalibrationCommands) {
  Probe<CSbqUsbWave> p;
  p.SetTriggerLevel(5);
  p.SetTriggerDelay(50);
  p.SetTriggerSource(4);  // not running: stored only
  EXPECT_EQ(p.QueuedCommands(), 0u);
  EXPECT_EQ(p.GetTriggerSource(), 4);
  p.SetTriggerMode(2);  // software
  EXPECT_EQ(p.GetTriggerCondition(), 1);
  p.SetTriggerMode(1);  // hardware: condition 2, mode command; the source goes with it only while running
  EXPECT_EQ(p.GetTriggerCondition(), 2);
  p.SetCalibration(true);
  EXPECT_EQ(p.QueuedCommands(), 3u);
  EXPECT_TRUE(p.CanAutoDetect());
  EXPECT_FALSE(p.CanSetTriggerLevel());
  EXPECT_FALSE(p.CanSetTriggerDelay());
}

TEST(CSbqUsbWave, AFrameGivesABlockWhenItHoldsAllTheDepthKeeps) {
  EXPECT_TRUE(CSbqUsbWave::FrameHoldsBlock(1024, 1024, 1024));   // L = T
  EXPECT_FALSE(CSbqUsbWave::FrameHoldsBlock(1023, 1024, 1024));  // L < T
  EXPECT_TRUE(CSbqUsbWave::FrameHoldsBlock(1024, 4096, 1024));   // block longer than the depth
  EXPECT_FALSE(CSbqUsbWave::FrameHoldsBlock(512, 4096, 1024));
  EXPECT_TRUE(CSbqUsbWave::FrameHoldsBlock(512, 512, 1024));     // short block, zero-filled
}
