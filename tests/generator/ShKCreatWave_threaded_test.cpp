// The generator's sound output: the mixer, the display messages and the
// refill lifecycle on the fake sound card; what plays on a real ALSA device
// (the file plugin) checked with numpy.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "../platform/AlsaTestConfig.h"
#include "TestEnv.h"
#include "generator/HsfMngCenter.h"
#include "generator/ShKCreatWave.h"
#include "platform/FakeAudioBackend.h"
#include "platform/MessageBox.h"

namespace {

using Clock = std::chrono::steady_clock;

// Records the display messages: per message, channel -> samples.
struct DisplaySink {
  struct Message {
    int32_t sequence = 0;
    std::map<int32_t, std::vector<double>> channels;
  };
  std::mutex lock;
  std::vector<Message> messages;

  static bool Sink(void* user, WaveUpdateMsg* msg) {
    auto* self = static_cast<DisplaySink*>(user);
    Message m;
    for (int32_t i = 0; i < msg->count; ++i) {
      const WaveUpdateMsfInfo* e = msg->GetInfoAt(i);
      m.sequence = e->sequence;
      const auto* d = static_cast<const double*>(e->data);
      m.channels[e->channel].assign(d, d + e->count);
    }
    std::lock_guard<std::mutex> g(self->lock);
    self->messages.push_back(std::move(m));
    return true;
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> g(lock);
    return messages;
  }
};

constexpr int64_t kFrames = 16;  // blocks of 16 frames: buffer 64 bytes

// An output on the fake sound card at 48 kHz with 16-frame blocks.
struct FakeOutput {
  FakeAudioBackend fake;
  DisplaySink sink;
  ShKCreatWave out{&sink, &DisplaySink::Sink};
  FakeOutput() {
    out.Device().SetBackend(&fake);
    out.SetSampleRate(48000);
    out.SetBufferSize(kFrames * 4);
  }
  // Lets the device take one more block and waits until it has.
  bool ConsumeBlock() {
    auto d = fake.LastDevice();
    const size_t before = d->Written().size();
    d->Allow(kFrames);
    return d->WaitWritten(before + kFrames * 4, 5000);
  }
};

}  // namespace

TEST(ShKCreatWaveMixer, PlayedAndDisplayedValuesOfEveryModeAndChannelState) {
  struct Row {
    int32_t dc1, dc2;
    OutputMixMode mode1, mode2;
    bool play1, play2;
    int16_t left, right;
  };
  using namespace outputmix;
  const Row rows[] = {
      {1000, -2000, Self, Self, true, true, 1000, -2000},
      {1000, -2000, Add, Self, true, true, -1000, -2000},
      {1000, -2000, Ch1MinusCh2, Self, true, true, 3000, -2000},
      {1000, -2000, Ch2MinusCh1, Self, true, true, -3000, -2000},
      {1000, -2000, Multiply, Self, true, true, -61, -2000},  // 1000 x -2000 / 32767
      {1000, -2000, Self, Add, true, true, 1000, -1000},
      {1000, -2000, Self, Ch1MinusCh2, true, true, 1000, 3000},
      {1000, -2000, Self, Ch2MinusCh1, true, true, 1000, -3000},
      {1000, -2000, Self, Multiply, true, true, 1000, -61},
      // Both mixed: channel 2 from the unmixed channel 1.
      {1000, -2000, Ch1MinusCh2, Ch1MinusCh2, true, true, 3000, 3000},
      {1000, -2000, Add, Multiply, true, true, -1000, -61},
      // Saturation instead of wrap-around.
      {30000, 30000, Add, Self, true, true, 32767, 30000},
      {-30000, 30000, Ch1MinusCh2, Ch2MinusCh1, true, true, -32768, 32767},
      {40000, -40000, Self, Self, true, true, 32767, -32768},
      {32767, 32767, Multiply, Multiply, true, true, 32767, 32767},
      {-32768, -32768, Multiply, Self, true, true, 32767, -32768},
      // A stopped channel is silent and mixes into nothing.
      {1000, -2000, Add, Add, true, false, 1000, 0},
      {1000, -2000, Multiply, Self, true, false, 1000, 0},
      {1000, -2000, Ch2MinusCh1, Ch2MinusCh1, false, true, 0, -2000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dc1 << "," << r.dc2 << " modes " << r.mode1 << "," << r.mode2 << " play "
                                    << r.play1 << r.play2);
    FakeOutput f;
    f.out.Synth(1).SetDcOffset(r.dc1);
    f.out.Synth(2).SetDcOffset(r.dc2);
    if (r.play1) {
      ASSERT_TRUE(f.out.StartCh1());
    }
    if (r.play2) {
      ASSERT_TRUE(f.out.StartCh2());
    }
    f.out.SetMixMode(1, r.mode1);
    f.out.SetMixMode(2, r.mode2);
    std::vector<int16_t> pcm(kFrames * 2, 0x5555);
    f.out.FillBuffer(pcm.data(), kFrames);
    for (int64_t i = 0; i < kFrames; ++i) {
      ASSERT_EQ(pcm[2 * i], r.left);
      ASSERT_EQ(pcm[2 * i + 1], r.right);
    }
    // The display shows what is played, for the playing channels only.
    const auto msgs = f.sink.Messages();
    ASSERT_FALSE(msgs.empty());
    const auto& shown = msgs.back().channels;
    EXPECT_EQ(shown.size(), static_cast<size_t>(r.play1) + static_cast<size_t>(r.play2));
    if (r.play1) {
      EXPECT_EQ(shown.at(1), std::vector<double>(kFrames, r.left));
    }
    if (r.play2) {
      EXPECT_EQ(shown.at(2), std::vector<double>(kFrames, r.right));
    }
  }
}

TEST(ShKCreatWaveDisplay, OneMessageAfterEachChangeCarryingOnlyThePlayingChannels) {
  FakeOutput f;
  f.out.AddWave(1, wavekind::Sine, 1000, 1000, 0, 0, wavecombine::Base, 0.5);
  f.out.AddWave(2, wavekind::Sine, 2000, 500, 0, 0, wavecombine::Base, 0.5);
  ASSERT_TRUE(f.out.StartCh1());
  // The first block is filled at the start, on this thread: message 1.
  auto msgs = f.sink.Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].sequence, 1);
  EXPECT_EQ(msgs[0].channels.count(1), 1u);
  EXPECT_EQ(msgs[0].channels.count(2), 0u);
  // Without a change, blocks play but nothing is shown; one generate per consumed block.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.ConsumeBlock());
  EXPECT_EQ(f.sink.Messages().size(), 1u);
  EXPECT_EQ(f.out.BlocksFilled(), 3);
  // A change is shown with the next block, once.
  f.out.ModifyWave(1, 0, wavekind::Sine, 1000, 2000, 0, 0.5);
  ASSERT_TRUE(f.ConsumeBlock());
  ASSERT_TRUE(f.ConsumeBlock());
  ASSERT_TRUE(f.ConsumeBlock());
  msgs = f.sink.Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].sequence, 2);
  EXPECT_EQ(f.out.BlocksFilled(), 6);
  // CH2 joins: both channels; CH2 stops: CH1 alone again (its mix may change).
  ASSERT_TRUE(f.out.StartCh2());
  ASSERT_TRUE(f.ConsumeBlock());
  ASSERT_TRUE(f.ConsumeBlock());
  EXPECT_TRUE(f.out.StopChannel(2));
  EXPECT_FALSE(f.out.IsStopped());
  ASSERT_TRUE(f.ConsumeBlock());
  msgs = f.sink.Messages();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[2].channels.size(), 2u);
  EXPECT_EQ(msgs[3].channels.size(), 1u);
  EXPECT_EQ(msgs[3].channels.count(1), 1u);
  // The last channel closes the device; the next start begins at sequence 1 again.
  EXPECT_TRUE(f.out.StopChannel(1));
  EXPECT_TRUE(f.out.IsStopped());
  EXPECT_TRUE(f.fake.LastDevice()->IsClosed());
  ASSERT_TRUE(f.out.StartCh2());
  msgs = f.sink.Messages();
  EXPECT_EQ(msgs.back().sequence, 1);
  EXPECT_EQ(msgs.back().channels.count(2), 1u);
}

TEST(ShKCreatWaveLifecycle, StopsWhileTheDeviceIsFullRecoversUnderrunsAndReportsOpenFailures) {
  {
    // The device never takes a frame: the refill thread waits in poll, and
    // the stop still ends it at once (a hang here fails by the time-out).
    FakeOutput f;
    ASSERT_TRUE(f.out.StartCh1());
    const auto t0 = Clock::now();
    EXPECT_TRUE(f.out.StopChannel(1));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_TRUE(f.fake.LastDevice()->IsClosed());
    EXPECT_EQ(f.fake.LastDevice()->DropCount(), 1);
  }
  {
    // An underrun is counted and the output goes on.
    FakeOutput f;
    ASSERT_TRUE(f.out.StartCh1());
    f.fake.LastDevice()->WriteError(-EPIPE);
    ASSERT_TRUE(f.ConsumeBlock());
    EXPECT_EQ(f.out.UnderrunCount(), 1);
    ASSERT_TRUE(f.ConsumeBlock());
  }
  {
    // The device refuses to open: its text, the channel is off, no thread.
    RecordingMessageBoxHandler boxes;
    FakeOutput f;
    f.fake.check = [](const std::string&, AudioDirection, const AudioFormat&) { return -EBUSY; };
    EXPECT_FALSE(f.out.StartCh1());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{f.fake.ErrorText(-EBUSY)});
    EXPECT_FALSE(f.out.IsPlaying(1));
    EXPECT_TRUE(f.out.IsStopped());
    EXPECT_EQ(f.fake.OpenCount(), 0);
    f.fake.check = nullptr;
    EXPECT_TRUE(f.out.StartCh1());
    EXPECT_EQ(f.fake.OpenCount(), 1);
  }
}

TEST(HsfMngCenterLifecycle, ChannelsShareOneDeviceAndTheCentreGoesCleanlyWhilePlaying) {
  FakeAudioBackend fake;
  std::mutex lock;
  std::vector<std::string> calls;  // "query 96000" / "open 44100"
  fake.check = [&](const std::string&, AudioDirection, const AudioFormat& f) {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(std::to_string(f.samplesPerSec));
    return 0;
  };
  auto* centre = new HsfMngCenter(nullptr, nullptr);
  centre->Output().Device().SetBackend(&fake);
  centre->AddWave(1, wavekind::Sine, 500, 1000, 0, 0, 0.5);
  centre->AddWave(2, wavekind::Rectangle, 300, 250, 0, 0, 0.5);
  ASSERT_TRUE(centre->StartCH1());  // query, open
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(fake.LastDevice()->blockFrames(), 24000);  // a quarter of a second at 96 kHz
  ASSERT_TRUE(centre->StartCH2());  // neither query nor open
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(centre->Tracks().HasTrack("CH1") && centre->Tracks().HasTrack("CH2"));
  centre->StopCH1();
  EXPECT_FALSE(fake.LastDevice()->IsClosed());
  EXPECT_FALSE(centre->Tracks().HasTrack("CH1"));
  centre->StopCH2();
  EXPECT_TRUE(fake.LastDevice()->IsClosed());
  ASSERT_TRUE(centre->SetSampleRate(44100));
  ASSERT_TRUE(centre->StartCH1());  // opens again at the new rate
  EXPECT_EQ(calls, (std::vector<std::string>{"96000", "96000", "44100", "44100"}));
  EXPECT_FALSE(centre->SetSampleRate(48000));  // refused while playing
  // The device takes everything: the refill thread runs flat out while the
  // centre is destroyed.
  ASSERT_TRUE(centre->StartCH2());
  fake.LastDevice()->Allow(int64_t{1} << 20);
  ASSERT_TRUE(fake.LastDevice()->WaitWritten(11025 * 4 * 3, 5000));
  delete centre;
  EXPECT_TRUE(fake.LastDevice()->IsClosed());
}

TEST(HsfMngCenterAlsa, PlaysTheAskedFrequenciesPeaksAndShapeOnARealDevice) {
  // CH1: sine 1 kHz at 500 mV calibrated (32767 counts = 1000 mV); CH2:
  // square 250 Hz at 300 mV. The file plugin has no clock, so the test stops
  // on a frame count.
  const std::string file = alsatest::PlaybackFile();
  std::remove(file.c_str());
  constexpr int64_t kRate = 96000;
  {
    HsfMngCenter centre(nullptr, nullptr);
    ASSERT_TRUE(centre.IsCalibrationOn());
    centre.Output().Device().SetName("qv_playback");
    centre.AddWave(1, wavekind::Sine, 500, 1000, 0, 0, 0.5);
    centre.AddWave(2, wavekind::Rectangle, 300, 250, 0, 0, 0.5);
    ASSERT_TRUE(centre.StartCH1());
    ASSERT_TRUE(centre.StartCH2());
    // At least four seconds of sound (the plugin takes it at once).
    const auto until = Clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while ((std::filesystem::file_size(file, ec) < static_cast<uintmax_t>(kRate * 4 * 4) || ec) &&
           Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    centre.StopCH1();
    centre.StopCH2();
  }
  std::vector<uint8_t> bytes = alsatest::ReadFile(file);
  const int64_t frames = static_cast<int64_t>(bytes.size() / 4);
  std::vector<int16_t> all(static_cast<size_t>(frames) * 2);
  std::memcpy(all.data(), bytes.data(), all.size() * 2);
  // CH1 starts alone; the one second from the block in which CH2 joined.
  int64_t first = 0;
  while (first < frames && all[2 * first + 1] == 0) ++first;
  ASSERT_EQ(first % 24000, 0) << "CH2 joins at a block boundary";
  ASSERT_LE(first + kRate, frames);
  const std::vector<int16_t> pcm(all.begin() + 2 * first, all.begin() + 2 * (first + kRate));

  // numpy: per channel the FFT peak frequency of the 1 s window and the peak.
  const std::string raw = testenv::makeTempDir("gen") + "/second.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  }
  const std::string script =
      "import numpy as np,sys\n"
      "x=np.fromfile(sys.argv[1],dtype='<i2').reshape(-1,2).astype(float)\n"
      "for c in (0,1):\n"
      "  s=np.abs(np.fft.rfft(x[:,c]-x[:,c].mean()))\n"
      "  f=np.fft.rfftfreq(len(x),1.0/96000)\n"
      "  print(f[np.argmax(s)], int(np.abs(x[:,c]).max()))\n";
  std::string output;
  ASSERT_EQ(testenv::runCommand("/usr/bin/python3 -c \"" + script + "\" " + raw, &output), 0) << output;
  std::istringstream in(output);
  double f1 = 0, f2 = 0;
  int peak1 = 0, peak2 = 0;
  in >> f1 >> peak1 >> f2 >> peak2;
  EXPECT_NEAR(f1, 1000.0, 1.0);
  EXPECT_NEAR(f2, 250.0, 1.0);
  EXPECT_NEAR(peak1, 16384, 1);  // 500 mV x 32767 / 1000, rounded
  EXPECT_EQ(peak2, 9830);        // 300 mV x 32767 / 1000, rounded

  // The square: two levels only, and each period half high, half low.
  std::map<int16_t, int64_t> levels;
  for (int64_t i = 0; i < kRate; ++i) ++levels[pcm[2 * i + 1]];
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels.begin()->first, -9830);
  EXPECT_EQ(levels.rbegin()->first, 9830);
  int64_t run = 0;
  int runs = 0;
  for (int64_t i = 1; i < kRate; ++i) {
    ++run;
    if (pcm[2 * i + 1] != pcm[2 * i - 1]) {
      if (runs > 0) {
        EXPECT_NEAR(run, 192, 1) << "run " << runs;  // 384 samples a period
      }
      ++runs;
      run = 0;
    }
  }
  EXPECT_GE(runs, 2 * 250 - 2);
}
