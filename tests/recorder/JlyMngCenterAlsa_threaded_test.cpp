// Recording through real ALSA: the file plugin reads a sox-made two-channel
// signal as the sound card's input, as fast as it is taken. The record file
// (decoded by sox) and the tracks hold the input sample for sample.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../platform/AlsaTestConfig.h"
#include "RecorderRig.h"

namespace {

// A sox-made raw S16_LE stereo signal: white noise left, pink noise right.
std::vector<int16_t> MakeInput(uint32_t rate, int seconds) {
  const std::string raw = alsatest::CaptureFile();
  const std::string cmd = "sox -R -n -r " + std::to_string(rate) + " -c 2 -b 16 -e signed-integer -t raw '" + raw +
                          "' synth " + std::to_string(seconds) + " whitenoise pinknoise 2>/dev/null";
  if (testenv::runCommand(cmd) != 0) return {};
  const std::vector<uint8_t> b = alsatest::ReadFile(raw);
  std::vector<int16_t> v(b.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return v;
}

}  // namespace

TEST(JlyMngCenterAlsa, TheRecordFileAndTheTracksHoldTheWholeInput) {
  ASSERT_TRUE(testenv::haveProgram("sox"));
  alsatest::Folder();
  struct Case {
    uint32_t rate;
    int seconds;
  } cases[] = {{48000, 60}, {192000, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::vector<int16_t> input = MakeInput(c.rate, c.seconds);
    const int64_t frames = static_cast<int64_t>(input.size()) / 2;
    ASSERT_EQ(frames, int64_t{c.rate} * c.seconds);
    RecorderRig r(c.rate / 4, "qv_capture", c.rate);
    ASSERT_TRUE(r.Start(true, true));
    // Past the end of its input the plugin gives stale frames: stop once the
    // input is in, and compare the part the input covers.
    ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1", c.rate) >= frames; }, 120000));
    r.centre.StopRecord();
    const rectest::SoxFile f = rectest::ReadWithSox(r.centre.m_recordMng.GetPath());
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.rate, c.rate);
    ASSERT_EQ(f.channels, 2);
    ASSERT_GE(f.Frames(), frames);
    EXPECT_EQ(f.Frames(), r.TrackFrames("CH1", c.rate));
    for (int64_t i = 0; i < 2 * frames; ++i) ASSERT_EQ(f.samples[i], input[i]) << "sample " << i;
    auto left = [&](int64_t i) { return static_cast<double>(input[2 * i]); };
    auto right = [&](int64_t i) { return static_cast<double>(input[2 * i + 1]); };
    for (int64_t at : {int64_t{0}, frames / 3, frames - 1000}) {
      EXPECT_TRUE(r.TrackHolds("CH1", at, 500, left, c.rate)) << at;
      EXPECT_TRUE(r.TrackHolds("CH2", at, 500, right, c.rate)) << at;
    }
    EXPECT_EQ(r.centre.DroppedBlocks(), 0);
  }
}
