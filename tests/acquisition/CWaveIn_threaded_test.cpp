// The sound-card capture source over real ALSA (the file plugin reading known
// samples) and over the fake backend (channels, refusals, stops, overruns).

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "../platform/AlsaTestConfig.h"
#include "SinkRecorder.h"
#include "acquisition/CWaveIn.h"
#include "platform/FakeAudioBackend.h"
#include "platform/MessageBox.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each frame is 4 bytes: two interleaved int16 samples, left then right. Frames(first + count)
// yields 2·(first + count) values, and the copy starts at value 2·first. For example, first=100
// and count=100 give 400 bytes starting at value 200.
std::vector<uint8_t> FrameBytes(int64_t first, int64_t count) {
  std::vector<int16_t> all = alsatest::Frames(first + count);
  std::vector<uint8_t> b(static_cast<size_t>(count) * 4);
  std::memcpy(b.data(), all.data() + 2 * first, b.size());
  return b;
}

// A capture source on the fake backend with blocks of `frames` frames.
struct FakeCapture {
  FakeAudioBackend fake;
  SinkRecorder sink;
  CWaveIn in{&sink, &SinkRecorder::Sink};
  explicit FakeCapture(uint32_t frames) {
    in.m_bufferBytes = frames * 4;
    in.m_device.SetBackend(&fake);
  }
  // LastDevice is the device opened most recently, so Feed must come after a successful Start.
  void Feed(int64_t first, int64_t count) {
    std::vector<uint8_t> b = FrameBytes(first, count);
    fake.LastDevice()->Feed(b.data(), b.size());
  }
};

}  // namespace

// 8192 frames of 4 bytes give the 32768 buffer bytes set below. Each message must carry its frames
// from frame m·8192. For example, message 2 at index 5 is frame 16389, with left samples on CH1
// and right on CH2.
TEST(CWaveInAlsa, DeliversTheFileSamplesOnBothChannelsInBlocksOfBufferBytesOverFour) {
  // The file plugin has no clock: blocks arrive as fast as they are read, and
  // CH2 joins some block after CH1. The file holds enough blocks for both.
  const int64_t block = 8192, blocks = 64;  // buffer bytes 32768
  alsatest::WriteCaptureFile(block * blocks);
  SinkRecorder sink;
  sink.keepSamples = block;
  sink.keepMessages = blocks;
  CWaveIn in(&sink, &SinkRecorder::Sink);
  in.m_bufferBytes = 32768;
  in.m_device.SetName("qv_capture");
  ASSERT_TRUE(in.StartCh1());
  ASSERT_TRUE(in.StartCh2());
  ASSERT_TRUE(sink.Wait(blocks));
  in.StopCh1();
  in.StopCh2();
  EXPECT_FALSE(in.IsOpen());
  std::vector<SinkRecorder::Message> msgs = sink.Messages();
  int both = 0;
  for (size_t m = 0; m < msgs.size(); ++m) {
    const auto& entries = msgs[m].entries;
    ASSERT_GE(entries.size(), 1u);
    // Once CH2 has appeared, every later message must carry both channels.
    if (both) {
      ASSERT_EQ(entries.size(), 2u) << "CH2 stays on once it joined";
    }
    both += entries.size() == 2;
    for (const auto& e : entries) {
      EXPECT_EQ(e.sequence, static_cast<int32_t>(m + 1));
      EXPECT_EQ(e.count, block);
      EXPECT_EQ(e.sampleType, 0x4000A);
      EXPECT_EQ(e.rate, 48000);
      for (int64_t i = 0; i < block; ++i) {
        int64_t f = static_cast<int64_t>(m) * block + i;
        ASSERT_EQ(e.samples[i], e.channel == 1 ? alsatest::Left(f) : alsatest::Right(f))
            << "channel " << e.channel << " block " << m << " frame " << i;
      }
    }
    // When both channels are present, CH1 is always the first entry.
    EXPECT_EQ(entries[0].channel, 1);
  }
  // At least three messages must carry both channels, so the join is more than a single block.
  EXPECT_GE(both, 3);
}

TEST(CWaveInFake, SecondChannelJoinsTheRunningDeviceAndStoppingOneKeepsTheOther) {
  RecordingMessageBoxHandler boxes;
  FakeCapture c(100);
  ASSERT_TRUE(c.in.StartCh1());
  c.Feed(0, 100);
  ASSERT_TRUE(c.sink.Wait(1));
  ASSERT_TRUE(c.in.StartCh2());
  // Starting CH2 uses the device CH1 already opened: the open count stays at 1.
  EXPECT_EQ(c.fake.OpenCount(), 1);  // not reopened
  c.Feed(100, 100);
  ASSERT_TRUE(c.sink.Wait(2));
  c.in.StopCh1();
  EXPECT_TRUE(c.in.IsOpen());
  c.Feed(200, 100);
  ASSERT_TRUE(c.sink.Wait(3));
  c.in.StopCh2();
  EXPECT_FALSE(c.in.IsOpen());
  EXPECT_TRUE(c.fake.LastDevice()->IsClosed());
  auto msgs = c.sink.Messages();
  ASSERT_EQ(msgs.size(), 3u);
  ASSERT_EQ(msgs[0].entries.size(), 1u);
  EXPECT_EQ(msgs[0].entries[0].channel, 1);
  ASSERT_EQ(msgs[1].entries.size(), 2u);
  // CH2's first sample is the right channel of frame 100, the first frame fed after it joined.
  EXPECT_EQ(msgs[1].entries[1].samples[0], alsatest::Right(100));
  ASSERT_EQ(msgs[2].entries.size(), 1u);
  EXPECT_EQ(msgs[2].entries[0].channel, 2);
  // The last block holds only CH2, with frames 200 to 299, so its sample 99 is Right(299).
  EXPECT_EQ(msgs[2].entries[0].samples[99], alsatest::Right(299));
  // Sequence numbers count messages, 1 to 3, and not per channel.
  for (size_t i = 0; i < msgs.size(); ++i) EXPECT_EQ(msgs[i].entries[0].sequence, static_cast<int32_t>(i + 1));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(CWaveInFake, StopHandsOnThePartFilledBlockAndTheNextOpenCountsFromOne) {
  FakeCapture c(100);
  ASSERT_TRUE(c.in.StartCh2());
  c.Feed(0, 130);
  // Waiting until the fake is drained makes sure all 130 frames were read before Stop. Stop must
  // then hand on a partial block of 30 after the full one of 100.
  ASSERT_TRUE(c.fake.LastDevice()->WaitDrained(5000));
  c.in.StopCh2();
  c.in.StopAll();  // a second stop does nothing
  auto msgs = c.sink.Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].entries[0].count, 100);
  EXPECT_EQ(msgs[1].entries[0].count, 30);
  EXPECT_EQ(msgs[1].entries[0].samples[29], alsatest::Right(129));
  EXPECT_FALSE(c.in.IsCh2On());

  ASSERT_TRUE(c.in.StartCh1());
  // Starting after a full stop opens the device again, and sequence numbers restart at 1 in the
  // sink's third message.
  EXPECT_EQ(c.fake.OpenCount(), 2);
  c.Feed(0, 100);
  ASSERT_TRUE(c.sink.Wait(3));
  EXPECT_EQ(c.sink.Messages()[2].entries[0].sequence, 1);
  c.in.StopCh1();
}

TEST(CWaveInFake, RefusalsShowTheirMessageAndLeaveTheChannelOff) {
  struct Case {
    const char* what;
    uint32_t bits, channels;
    int openError;
    // The expected text for a case is the fixed format message, or the backend's text for
    // openError when box is empty.
    std::string box;  // empty: the system's text for openError
  } cases[] = {
      {"8-bit", 8, 2, 0, "格式不支持！"},
      {"mono", 16, 1, 0, "格式不支持！"},
      {"device refuses the format", 16, 2, -EINVAL, ""},
      {"device busy", 16, 2, -EBUSY, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RecordingMessageBoxHandler boxes;
    FakeCapture c(100);
    c.in.m_bitsPerSample = k.bits;
    c.in.m_channels = k.channels;
    int err = k.openError;
    // The fake answers every format check with the case's error. Zero means the backend accepts,
    // yet 8-bit and mono are still refused.
    c.fake.check = [err](const std::string&, AudioDirection, const AudioFormat&) { return err; };
    EXPECT_FALSE(c.in.StartCh1());
    EXPECT_FALSE(c.in.IsCh1On());
    EXPECT_FALSE(c.in.IsOpen());
    std::string want = k.box.empty() ? c.fake.ErrorText(k.openError) : k.box;
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{want});
    // Only device refusals also leave their text in GetErrorText.
    if (k.box.empty()) {
      EXPECT_EQ(c.in.GetErrorText(), want);
    }
  }
}

TEST(CWaveInFake, OverrunIsCountedAndCaptureGoesOn) {
  FakeCapture c(100);
  ASSERT_TRUE(c.in.StartCh1());
  c.Feed(0, 60);
  // An overrun after 60 frames sends those 60 on as a short block. The next block then starts at
  // frame 60 with sequence 2, and the overrun count is 1.
  c.fake.LastDevice()->FeedError(-EPIPE);
  c.Feed(60, 100);
  ASSERT_TRUE(c.sink.Wait(2));
  EXPECT_EQ(c.in.GetOverrunCount(), 1);
  auto msgs = c.sink.Messages();
  EXPECT_EQ(msgs[0].entries[0].count, 60);
  EXPECT_EQ(msgs[1].entries[0].count, 100);
  EXPECT_EQ(msgs[1].entries[0].samples[0], alsatest::Left(60));
  EXPECT_EQ(msgs[1].entries[0].sequence, 2);
  c.in.StopCh1();
}

TEST(CWaveInFake, DeviceLossIsReportedWithTheSystemsText) {
  RecordingMessageBoxHandler boxes;
  FakeCapture c(100);
  ASSERT_TRUE(c.in.StartCh1());
  c.fake.LastDevice()->FeedError(-ENODEV);
  // The loss is reported from the capture side and not from a call made here, so the test polls
  // for the message box for up to 5 s.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (boxes.Texts().empty() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.fake.ErrorText(-ENODEV)});
  c.in.StopCh1();
  EXPECT_FALSE(c.in.IsOpen());
}

TEST(CWaveInFake, StopWhileTheSinkIsBusyWaitsOnlyForThatSinkCall) {
  FakeCapture c(50);
  // A sink delay of 300 ms against the 2 s limit below shows that Stop waits for the running sink
  // call only, and not for the whole backlog.
  c.sink.delay = std::chrono::milliseconds(300);
  ASSERT_TRUE(c.in.StartCh1());
  ASSERT_TRUE(c.in.StartCh2());
  c.Feed(0, 50);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the sink is now inside its delay
  auto t0 = Clock::now();
  c.in.StopCh1();
  c.in.StopCh2();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2000));
  EXPECT_FALSE(c.in.IsOpen());
  // Only the block already inside the sink is delivered. Nothing follows it after the stop.
  EXPECT_EQ(c.sink.Messages().size(), 1u);
}

TEST(CWaveInFake, PauseAndResumeWhileCapturing) {
  FakeCapture c(10);
  // Pause is refused while nothing is capturing.
  EXPECT_FALSE(c.in.Pause());  // not capturing
  ASSERT_TRUE(c.in.StartCh1());
  EXPECT_TRUE(c.in.Pause());
  EXPECT_TRUE(c.in.IsPaused());
  EXPECT_TRUE(c.in.Resume());
  EXPECT_FALSE(c.in.IsPaused());
  c.Feed(0, 10);
  ASSERT_TRUE(c.sink.Wait(1));
  c.in.StopCh1();
}

TEST(CWaveDeviceTest, NamedDeviceAndTheDirectionOfTheFormatQuery) {
  FakeAudioBackend fake;
  CWaveDevice dev;
  dev.SetBackend(&fake);
  EXPECT_EQ(dev.GetName(), "default");
  dev.SetName("hw:1,0");
  fake.check = [](const std::string& name, AudioDirection, const AudioFormat& f) {
    return name == "hw:1,0" && f.samplesPerSec <= 96000 ? 0 : -EINVAL;
  };
  EXPECT_TRUE(dev.IsFormatSupported(AudioFormat::Pcm(96000, 16, 2)));
  // IsFormatSupported without a direction queries Playback. Capture has to be asked for
  // explicitly.
  EXPECT_EQ(fake.LastQueryDirection(), AudioDirection::Playback);
  EXPECT_FALSE(dev.IsFormatSupported(AudioFormat::Pcm(192000, 16, 2), AudioDirection::Capture));
  EXPECT_EQ(fake.LastQueryDirection(), AudioDirection::Capture);
  // An empty name falls back to "default".
  dev.SetName("");
  EXPECT_EQ(dev.GetName(), "default");

  SinkRecorder sink;
  CWaveIn in(&sink, &SinkRecorder::Sink);
  in.m_device.SetBackend(&fake);
  in.m_device.SetName("hw:1,0");
  in.m_sampleRate = 44100;
  CWaveFormat f = in.GetFormat();
  EXPECT_EQ(ToAudioFormat(f), AudioFormat::Pcm(44100, 16, 2));
  // 44100 frames/s × 4 bytes = 176400 bytes/s, and a block align of 4 is one 16-bit stereo frame.
  EXPECT_EQ(f.avgBytesPerSec, 176400u);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_TRUE(in.m_device.IsFormatSupported(f, AudioDirection::Capture));
  ASSERT_TRUE(in.StartCh1());
  EXPECT_EQ(fake.LastDeviceName(), "hw:1,0");
  EXPECT_EQ(fake.LastDevice()->direction(), AudioDirection::Capture);
  // The capture device is opened for capture, with block frames equal to buffer bytes over four.
  // Here the expected value comes from 96000 bytes, since m_bufferBytes is not set.
  EXPECT_EQ(fake.LastDevice()->blockFrames(), 96000 / 4);
  in.StopCh1();
}
