// The sound-card stream over real ALSA (file and null plugins) and over the
// fake backend (xruns, faults, blocked workers, pause).

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "AlsaTestConfig.h"
#include "LogCapture.h"
#include "platform/AudioStream.h"
#include "platform/FakeAudioBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

// Collects captured blocks; Wait returns once enough frames arrived.
struct BlockLog {
  // Guards every field below; OnBlock and OnFault run on the stream's worker thread, so the test
  // thread locks this before reading the vectors.
  std::mutex lock;
  std::condition_variable cv;
  // Frame count of each delivered block, in delivery order; samples holds their interleaved
  // left/right values, two per frame.
  std::vector<int64_t> counts;
  std::vector<int16_t> samples;
  std::vector<int> faults;
  // Checked before each append, so one block may pass the limit; with a limit of 24000 and
  // 4800-frame blocks, five blocks fill it exactly and a sixth is dropped because 24000 is not
  // below 24000.
  int64_t limitFrames = 1 << 30;  // keep no more than this

  // Copies 2 * count int16 values, so it assumes the 16-bit stereo layout of kStereo16; the block
  // count is recorded even when the samples are dropped.
  static void OnBlock(void* self, const void* frames, int64_t count) {
    auto* log = static_cast<BlockLog*>(self);
    std::lock_guard<std::mutex> g(log->lock);
    log->counts.push_back(count);
    if (static_cast<int64_t>(log->samples.size()) / 2 < log->limitFrames) {
      const auto* p = static_cast<const int16_t*>(frames);
      log->samples.insert(log->samples.end(), p, p + 2 * count);
    }
    // Notifies while still holding the lock, so a waiter cannot miss the change between testing
    // its predicate and sleeping.
    log->cv.notify_all();
  }
  static void OnFault(void* self, int err) {
    auto* log = static_cast<BlockLog*>(self);
    std::lock_guard<std::mutex> g(log->lock);
    log->faults.push_back(err);
    log->cv.notify_all();
  }
  // Counts blocks, not frames; the predicate absorbs spurious wakeups, and false means the timeout
  // passed first.
  bool WaitBlocks(size_t n, int ms = 5000) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return counts.size() >= n; });
  }
  bool WaitFault(int ms = 5000) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return !faults.empty(); });
  }
};

// Raw native-order bytes of the samples, two per sample; used to feed the fake device and to
// compare with the playback file.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// 16-bit stereo gives 4 bytes per frame, which is why the byte counts below are frames * 4.
const AudioFormat kStereo16 = AudioFormat::Pcm(48000, 16, 2);

}  // namespace

// Worked values: 2 channels * 16 bits / 8 = 4-byte blockAlign, and 192000 * 4 = 768000 bytes per
// second; mono 8-bit gives 1 and 11025.
TEST(AudioFormatTest, PcmRecordFromRateBitsAndChannels) {
  AudioFormat f = AudioFormat::Pcm(192000, 16, 2);
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_EQ(f.avgBytesPerSec, 768000u);
  AudioFormat m = AudioFormat::Pcm(11025, 8, 1);
  EXPECT_EQ(m.blockAlign, 1);
  EXPECT_EQ(m.avgBytesPerSec, 11025u);
}

TEST(AlsaAudioStream, CaptureDeliversTheFileSamplesInOrderInWholeBlocks) {
  const int64_t block = 4800, blocks = 5;
  alsatest::WriteCaptureFile(block * blocks);
  BlockLog log;
  log.limitFrames = block * blocks;
  AudioStream s;
  ASSERT_EQ(s.Open(AlsaAudioBackend(), "qv_capture", AudioDirection::Capture, kStereo16, block), 0);
  ASSERT_EQ(s.StartCapture(&BlockLog::OnBlock, &BlockLog::OnFault, &log), 0);
  // The fixed-size limit keeps only the file's frames; blocks that arrive after the file's end may
  // still be counted.
  ASSERT_TRUE(log.WaitBlocks(blocks));
  // Closing first stops the worker, so the vectors no longer change while they are inspected.
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  std::lock_guard<std::mutex> g(log.lock);
  EXPECT_TRUE(log.faults.empty());
  // Stops before the last entry, so only the final counted block may be short.
  for (size_t i = 0; i + 1 < log.counts.size(); ++i) EXPECT_EQ(log.counts[i], block) << "block " << i;
  ASSERT_GE(log.samples.size(), size_t(2 * block * blocks));
  std::vector<int16_t> want = alsatest::Frames(block * blocks);
  // Compares just the first block * blocks frames, because later blocks may have pushed samples
  // past the limit.
  EXPECT_TRUE(std::equal(want.begin(), want.end(), log.samples.begin()));
}

TEST(AlsaAudioStream, PlaybackWritesExactlyWhatWasPlayed) {
  const int64_t block = 1000;
  // Refill hands out the global frame sequence through next, so the n-th frame played is
  // alsatest::Frames' frame n.
  struct Source {
    int64_t next = 0;
    std::mutex lock;
    std::condition_variable cv;
    static void Refill(void* self, void* frames, int64_t count) {
      auto* src = static_cast<Source*>(self);
      std::lock_guard<std::mutex> g(src->lock);
      auto* p = static_cast<int16_t*>(frames);
      for (int64_t i = 0; i < count; ++i, ++src->next) {
        p[2 * i] = alsatest::Left(src->next);
        p[2 * i + 1] = alsatest::Right(src->next);
      }
      src->cv.notify_all();
    }
  } src;
  // Sets ALSA_CONFIG_PATH before the device is opened; the capture test got it through
  // WriteCaptureFile.
  alsatest::Folder();  // selects the test configuration
  AudioStream s;
  ASSERT_EQ(s.Open(AlsaAudioBackend(), "qv_playback", AudioDirection::Playback, kStereo16, block), 0);
  ASSERT_EQ(s.StartPlayback(&Source::Refill, nullptr, &src), 0);
  {
    std::unique_lock<std::mutex> g(src.lock);
    // Reads next under the same lock that Refill holds while advancing it.
    ASSERT_TRUE(src.cv.wait_for(g, std::chrono::seconds(5), [&] { return src.next >= 20 * block; }));
  }
  s.Close();
  std::vector<uint8_t> got = alsatest::ReadFile(alsatest::PlaybackFile());
  ASSERT_GE(got.size(), size_t(20 * block * 4));
  // The file must hold whole 4-byte frames; the comparison then checks that the written frames are
  // a prefix of the played sequence.
  ASSERT_EQ(got.size() % 4, 0u);
  // Every frame in the file is the played frame at its position.
  std::vector<uint8_t> want = Bytes(alsatest::Frames(static_cast<int64_t>(got.size() / 4)));
  EXPECT_TRUE(got == want);
}

TEST(AlsaAudioStream, FormatQueryAndOpenFailuresReportTheSystemsText) {
  AudioBackend& alsa = AlsaAudioBackend();
  alsatest::Folder();
  // QueryFormat returns 0 for an accepted format and a negative code otherwise; the 12-bit case is
  // expected to be refused.
  EXPECT_EQ(alsa.QueryFormat("null", AudioDirection::Playback, kStereo16), 0);
  EXPECT_EQ(alsa.QueryFormat("null", AudioDirection::Capture, AudioFormat::Pcm(192000, 16, 2)), 0);
  EXPECT_LT(alsa.QueryFormat("null", AudioDirection::Capture, AudioFormat::Pcm(48000, 12, 2)), 0);
  int err = alsa.QueryFormat("qv_no_such_device", AudioDirection::Capture, kStereo16);
  EXPECT_LT(err, 0);
  EXPECT_FALSE(alsa.ErrorText(err).empty());
  EXPECT_TRUE(alsa.ErrorText(0).empty());
  AudioStream s;
  // A failed Open leaves the stream closed, and Close on a closed stream is then a no-op.
  EXPECT_LT(s.Open(alsa, "qv_no_such_device", AudioDirection::Capture, kStereo16, 1000), 0);
  EXPECT_FALSE(s.IsOpen());
  s.Close();  // harmless when closed
}

TEST(FakeAudioStream, OverrunIsCountedAndHandsOnThePartFilledBlock) {
  LogCapture capture("audio");
  FakeAudioBackend fake;
  BlockLog log;
  AudioStream s;
  ASSERT_EQ(s.Open(fake, "default", AudioDirection::Capture, kStereo16, 100), 0);
  ASSERT_EQ(s.StartCapture(&BlockLog::OnBlock, &BlockLog::OnFault, &log), 0);
  auto dev = fake.LastDevice();
  std::vector<int16_t> frames = alsatest::Frames(250);
  std::vector<uint8_t> bytes = Bytes(frames);
  // With 100-frame blocks, 150 frames give one full block and leave 50 frames pending.
  dev->Feed(bytes.data(), 150 * 4);  // one block and a half
  dev->FeedError(-EPIPE);            // then the device overran
  dev->Feed(bytes.data() + 150 * 4, 100 * 4);
  // Expected blocks are 100, 50 and 100: the overrun hands on the pending 50 frames, the device is
  // started again, and all 250 frames arrive with none lost.
  ASSERT_TRUE(log.WaitBlocks(3));
  EXPECT_EQ(s.XrunCount(), 1);
  s.Close();
  std::lock_guard<std::mutex> g(log.lock);
  EXPECT_EQ(log.counts, (std::vector<int64_t>{100, 50, 100}));
  EXPECT_EQ(log.samples, frames);
  EXPECT_EQ(dev->StartCount(), 2);  // started again after the overrun
  EXPECT_TRUE(log.faults.empty());
  EXPECT_EQ(LogCapture::Lines(), std::vector<std::string>{"audio: capture: overrun (xrun 1); recovered"});
}

TEST(FakeAudioStream, StopWhileTheWorkerWaitsReturnsAtOnceAndHandsOnThePartialBlock) {
  FakeAudioBackend fake;
  BlockLog log;
  AudioStream s;
  // The 300 fed frames stay below the 1000-frame block, so the worker keeps waiting with a partial
  // block.
  ASSERT_EQ(s.Open(fake, "default", AudioDirection::Capture, kStereo16, 1000), 0);
  ASSERT_EQ(s.StartCapture(&BlockLog::OnBlock, &BlockLog::OnFault, &log), 0);
  auto dev = fake.LastDevice();
  std::vector<uint8_t> bytes = Bytes(alsatest::Frames(300));
  dev->Feed(bytes.data(), bytes.size());
  // Waits until the fake has handed every byte to the worker, so the partial block is complete
  // before Close.
  ASSERT_TRUE(dev->WaitDrained(5000));
  auto t0 = Clock::now();
  s.Close();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
  EXPECT_TRUE(dev->IsClosed());
  EXPECT_GE(dev->DropCount(), 1);
  std::lock_guard<std::mutex> g(log.lock);
  // Close passes the 300 waiting frames on as one short block instead of discarding them.
  EXPECT_EQ(log.counts, (std::vector<int64_t>{300}));
}

TEST(FakeAudioStream, FatalErrorEndsTheWorkerAndIsReported) {
  FakeAudioBackend fake;
  BlockLog log;
  AudioStream s;
  ASSERT_EQ(s.Open(fake, "default", AudioDirection::Capture, kStereo16, 10), 0);
  ASSERT_EQ(s.StartCapture(&BlockLog::OnBlock, &BlockLog::OnFault, &log), 0);
  // Unlike -EPIPE, this code is not recovered: the worker ends and the code reaches OnFault and
  // LastError.
  fake.LastDevice()->FeedError(-ENODEV);
  ASSERT_TRUE(log.WaitFault());
  EXPECT_EQ(s.LastError(), -ENODEV);
  s.Close();
  EXPECT_EQ(log.faults, (std::vector<int>{-ENODEV}));
}

TEST(FakeAudioStream, RefusedOpenLeavesTheStreamClosed) {
  FakeAudioBackend fake;
  fake.check = [](const std::string&, AudioDirection, const AudioFormat& f) {
    return f.samplesPerSec == 200000 ? -EINVAL : 0;
  };
  AudioStream s;
  EXPECT_EQ(s.Open(fake, "default", AudioDirection::Capture, AudioFormat::Pcm(200000, 16, 2), 100), -EINVAL);
  EXPECT_FALSE(s.IsOpen());
  // The check rejects the format before any device is opened; a block size of 0 is refused in the
  // same way.
  EXPECT_EQ(fake.OpenCount(), 0);
  EXPECT_EQ(s.Open(fake, "default", AudioDirection::Capture, kStereo16, 0), -EINVAL);
}

TEST(FakeAudioStream, PlaybackPrefillsOnTheCallerThenRefillsAsTheDeviceTakesBlocks) {
  FakeAudioBackend fake;
  struct Source {
    std::atomic<int> fills{0};
    std::thread::id firstThread;
    static void Refill(void* self, void* frames, int64_t count) {
      auto* src = static_cast<Source*>(self);
      // Each fill writes its own call index, so in the written data frame f holds f / 10 when
      // 10-frame blocks arrive in call order, none repeated or skipped.
      int n = src->fills++;
      if (n == 0) src->firstThread = std::this_thread::get_id();
      auto* p = static_cast<int16_t*>(frames);
      for (int64_t i = 0; i < 2 * count; ++i) p[i] = static_cast<int16_t>(n);
    }
  } src;
  AudioStream s;
  ASSERT_EQ(s.Open(fake, "default", AudioDirection::Playback, kStereo16, 10), 0);
  auto dev = fake.LastDevice();
  dev->Allow(20);
  // Two blocks are prefilled (80 bytes) on the calling thread before StartPlayback returns, as
  // firstThread and Written show.
  ASSERT_EQ(s.StartPlayback(&Source::Refill, nullptr, &src, 2), 0);
  EXPECT_EQ(src.firstThread, std::this_thread::get_id());
  EXPECT_EQ(dev->Written().size(), 80u);
  dev->WriteError(-EPIPE);  // an underrun
  dev->Allow(30);
  // The allowances add up to 50 frames, 200 bytes; the underrun between them counts as one xrun.
  ASSERT_TRUE(dev->WaitWritten(200, 5000));
  s.Close();
  std::vector<uint8_t> w = dev->Written();
  ASSERT_EQ(w.size(), 200u);
  for (size_t f = 0; f < 50; ++f) {
    int16_t l;
    std::memcpy(&l, w.data() + 4 * f, 2);
    EXPECT_EQ(l, static_cast<int16_t>(f / 10)) << "frame " << f;
  }
  EXPECT_EQ(s.XrunCount(), 1);
}

TEST(FakeAudioStream, PauseDropsTheDeviceAndResumeStartsItAgain) {
  FakeAudioBackend fake;
  BlockLog log;
  AudioStream s;
  // Pause on a stream that was never opened returns false.
  EXPECT_FALSE(s.Pause());
  ASSERT_EQ(s.Open(fake, "default", AudioDirection::Capture, kStereo16, 10), 0);
  ASSERT_EQ(s.StartCapture(&BlockLog::OnBlock, &BlockLog::OnFault, &log), 0);
  auto dev = fake.LastDevice();
  std::vector<uint8_t> bytes = Bytes(alsatest::Frames(10));
  ASSERT_TRUE(s.Pause());
  EXPECT_TRUE(s.IsPaused());
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (dev->DropCount() < 1 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(dev->DropCount(), 1);
  ASSERT_TRUE(s.Resume());
  dev->Feed(bytes.data(), bytes.size());
  ASSERT_TRUE(log.WaitBlocks(1));
  // The second start comes from Resume, and the 10 frames fed afterwards make one block.
  EXPECT_EQ(dev->StartCount(), 2);
  s.Close();
}
