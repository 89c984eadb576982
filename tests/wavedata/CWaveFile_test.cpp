/*
 * Tests writing and reading PCM WAV files through CWaveFile. The 8-bit stereo part writes each
 * channel separately in chunks and checks the header with sox. It then shows that a stereo read
 * moves both channels' positions and that a channel read afterwards moves only its own. The 16-bit
 * mono part checks out-of-range values, short reads and reads past the channels.
 */
#include "wavedata/CWaveFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnv.h"
#include "WavFixtures.h"
#include "wavedata/AdvWaveFile.h"

TEST(CWaveFile, WritesWhatTheCallerFormatSaysAndReadsItBackInOrder) {
  const std::string dir = testenv::makeTempDir("cwav");
  const std::string p = dir + "/gen.wav";
  CWaveFile w;
  w.format.SetPcm(2, 22050, 8);
  ASSERT_TRUE(w.OpenWrite(p));
  // The export's chunks: each chunk to channel 0, then the same to channel 1.
  std::vector<uint8_t> bytes(700000);
  // Each byte is the low 8 bits of i * 7, so any position can be checked against the source.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  // Chunks start at 0, 256000 and 512000, and the last one is 700000 - 512000 = 188000 samples.
  for (size_t at = 0; at < bytes.size(); at += 256000) {
    const int64_t n = std::min<int64_t>(256000, static_cast<int64_t>(bytes.size() - at));
    ASSERT_TRUE(w.WriteSamples8(0, bytes.data() + at, n));
    ASSERT_TRUE(w.WriteSamples8(1, bytes.data() + at, n));
  }
  // A 16-bit write into an 8-bit format is refused.
  EXPECT_FALSE(w.WriteSamples16(0, nullptr, 0));
  {
    CWaveFile other;
    other.format.SetPcm(1, 8000, 16);
    EXPECT_FALSE(other.OpenWrite(p)) << "the file is held exclusively";
    EXPECT_FALSE(other.OpenRead(p));
  }
  ASSERT_TRUE(w.CloseWrite());

  std::string out;
  // sox reports the samples per channel, so the header must say 700000.
  ASSERT_EQ(testenv::runCommand("sox --i -s '" + p + "'", &out), 0);
  EXPECT_EQ(out, "700000\n");

  CWaveFile r;
  ASSERT_TRUE(r.OpenRead(p));
  EXPECT_EQ(r.GetSampleCount(), 700000);
  EXPECT_EQ(r.format.channels, 2);
  EXPECT_EQ(r.format.samplesPerSec, 22050u);
  std::vector<uint8_t> a(300000), b(300000);
  // A 16-bit read of an 8-bit file returns 0 samples.
  EXPECT_EQ(r.ReadStereo16(10, nullptr, nullptr), 0) << "wrong depth";
  EXPECT_EQ(r.ReadStereo8(300000, a.data(), b.data()), 300000);
  EXPECT_EQ(a[299999], bytes[299999]);
  EXPECT_EQ(b[1], bytes[1]);
  // The stereo read left channel 1 at sample 300000.
  EXPECT_EQ(r.ReadChannel8(1, b.data(), 300000), 300000);
  EXPECT_EQ(b[0], bytes[300000]);
  // Only 700000 - 600000 = 100000 samples remain.
  EXPECT_EQ(r.ReadChannel8(1, b.data(), 300000), 100000);
  EXPECT_EQ(b[99999], bytes[699999]);
  EXPECT_EQ(r.ReadChannel8(1, b.data(), 10), 0);
  EXPECT_EQ(r.ReadChannel8(0, a.data(), 5), 5) << "channel 0 keeps its own position";
  EXPECT_EQ(a[4], bytes[300004]);
  r.CloseRead();

  // 16-bit mono, read with the sequential 16-bit read.
  CWaveFile m;
  m.format.SetPcm(1, 8000, 16);
  // 65537 does not fit 16 bits and is expected back as 1, its low 16 bits.
  const int32_t v[] = {-32768, 32767, 65537, -1};
  ASSERT_TRUE(m.OpenWrite(p));
  ASSERT_TRUE(m.WriteSamples16(0, v, 4));
  ASSERT_TRUE(m.CloseWrite());
  ASSERT_TRUE(m.OpenRead(p));
  int32_t back[8] = {};
  // Asking for 8 samples of a 4-sample file returns 4.
  EXPECT_EQ(m.ReadChannel16(0, back, 8), 4);
  EXPECT_EQ(std::vector<int32_t>(back, back + 4), (std::vector<int32_t>{-32768, 32767, 1, -1}));
  // A mono file has no channel 1.
  EXPECT_EQ(m.ReadChannel16(1, back, 8), 0);
  EXPECT_FALSE(m.OpenRead(p)) << "already open";
}
