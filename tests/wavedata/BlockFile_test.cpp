/*
 * Tests BlockFile, which holds a block of samples of a given SampleType either in memory or as
 * File storage with a WAV source and a ".sm" summary file, together with its summary of min/max
 * records. MemInfo and FileInfo build the BlockFileInfo passed to the constructor. Tests then
 * Write samples at an offset and read raw samples or summary records back. A summary is a 19-byte
 * header, then one 16-byte record per 65536 samples, then 256 times as many records of 256 samples
 * each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

#include "TestEnv.h"
#include "TrackFixtures.h"
#include "wavedata/BlockFile.h"

namespace {

BlockFileInfo MemInfo(int64_t len, SampleType type) {
  BlockFileInfo bi;
  bi.kind = storagekind::Memory;
  bi.blockLen = len;
  bi.sampleType = type;
  return bi;
}

BlockFileInfo FileInfo(int64_t len, SampleType type, const std::string& wav, const std::string& sm,
                       ChannelCode code = channelcode::Single, int64_t wavOffset = 0) {
  BlockFileInfo bi;
  bi.kind = storagekind::File;
  bi.blockLen = len;
  bi.sampleType = type;
  bi.wavPath = wav;
  bi.summaryPath = sm;
  bi.channelCode = code;
  bi.wavOffset = wavOffset;
  return bi;
}

}  // namespace

TEST(Summary, GeometryAndFileSizeTable) {
  struct Row { int64_t len, frames64K, frames256, bytes; };
  // Size is 19 + 16 × (frames64K + frames256), e.g. 65537 samples need 2 + 512 records: 19 + 16 ×
  // 514 = 8243. frames256 is always 256 per 64K record, so even a 1-sample block gets 256 of them.
  const Row rows[] = {{1, 1, 256, 4131},      {256, 1, 256, 4131},   {10000, 1, 256, 4131},
                      {65536, 1, 256, 4131},  {65537, 2, 512, 8243}, {1048576, 16, 4096, 65811}};
  const std::string dir = testenv::makeTempDir("geo");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.len);
    const SummaryInfo g(r.len);
    EXPECT_EQ(g.frames64K, r.frames64K);
    EXPECT_EQ(g.frames256, r.frames256);
    EXPECT_EQ(g.offset256, 19 + 16 * r.frames64K);
    EXPECT_EQ(g.totalBytes, r.bytes);
    const std::string sm = dir + "/" + std::to_string(r.len) + ".sm";
    BlockFile block(FileInfo(r.len, sampletype::Int16, "", sm));
    std::vector<int16_t> s(static_cast<size_t>(std::min<int64_t>(r.len, 300)), 7);
    // At most 300 samples are written, yet the ".sm" file is already full size after this first
    // write.
    ASSERT_TRUE(block.Write(s.data(), 0, static_cast<int64_t>(s.size())));
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(sm)), r.bytes);
    if (r.len > 1) {
      // Rewriting one sample inside the block leaves the file size unchanged.
      ASSERT_TRUE(block.Write(s.data(), 1, 1));
      EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(sm)), r.bytes);
    }
  }
}

TEST(Summary, GoldenBytesOfHundredSamples) {
  // 1000..1099 at 0: record 0 and the 65536-sample record are (1000, 1099);
  // the empty records after the data never pull the range down to 0.
  const std::string sm = testenv::makeTempDir("gold") + "/0.sm";
  BlockFile block(FileInfo(10000, sampletype::Float64, "", sm));
  std::vector<double> s(100);
  for (int i = 0; i < 100; ++i) s[static_cast<size_t>(i)] = 1000 + i;
  ASSERT_TRUE(block.Write(s.data(), 0, 100));
  // Everything except the header text and the two records touched by the data stays zero.
  std::vector<uint8_t> want(4131, 0);
  std::memcpy(want.data(), "PelVoranthBlockFile", 19);
  // Each record holds two doubles, the minimum and then the maximum.
  const double range[2] = {1000.0, 1099.0};
  std::memcpy(want.data() + 19, range, 16);       // 65536-sample record 0
  std::memcpy(want.data() + 19 + 16, range, 16);  // 256-sample record 0
  EXPECT_EQ(trackfx::ReadFile(sm), want);
  EXPECT_EQ(block.GetSummary().Image(), want);
  EXPECT_EQ(block.GetSummary().BlockMin(), 1000.0);
  EXPECT_EQ(block.GetSummary().BlockMax(), 1099.0);
}

TEST(Summary, SplitWritesGiveTheSameSummaryAsOneWrite) {
  // A fixed seed keeps all 30 rounds repeatable. Lengths reach 140000, so up to three 64K records
  // are in play.
  std::mt19937 rng(5);
  const std::string dir = testenv::makeTempDir("split");
  for (int round = 0; round < 30; ++round) {
    const int64_t len = std::uniform_int_distribution<int64_t>(1, 140000)(rng);
    const int64_t count = std::uniform_int_distribution<int64_t>(1, len)(rng);
    std::vector<int32_t> s(static_cast<size_t>(count));
    for (auto& v : s) v = std::uniform_int_distribution<int32_t>(-100000, 100000)(rng);
    std::vector<int64_t> cuts{0, count};
    const int pieces = std::uniform_int_distribution<int>(0, 6)(rng);
    // Cuts may repeat, giving empty pieces. The pieces are written in order and together cover
    // exactly [0, count).
    for (int i = 0; i < pieces; ++i) cuts.push_back(std::uniform_int_distribution<int64_t>(0, count)(rng));
    std::sort(cuts.begin(), cuts.end());
    for (StorageKind kind : {storagekind::Memory, storagekind::File}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind);
      const std::string base = dir + "/" + std::to_string(round) + "-" + std::to_string(kind);
      BlockFileInfo one = kind == storagekind::Memory ? MemInfo(len, sampletype::Int32Live)
                                                      : FileInfo(len, sampletype::Int32Live, "", base + "a.sm");
      BlockFileInfo split = one;
      split.summaryPath = kind == storagekind::Memory ? "" : base + "b.sm";
      BlockFile a(one), b(split);
      ASSERT_TRUE(a.Write(s.data(), 0, count));
      for (size_t i = 0; i + 1 < cuts.size(); ++i)
        ASSERT_TRUE(b.Write(s.data() + cuts[i], cuts[i], cuts[i + 1] - cuts[i]));
      EXPECT_EQ(a.GetSummary().Image(), b.GetSummary().Image());
      if (kind == storagekind::File) {
        EXPECT_EQ(trackfx::ReadFile(base + "a.sm"), trackfx::ReadFile(base + "b.sm"));
      }
    }
  }
}

TEST(BlockFile, SummaryReadsStopAtTheData) {
  BlockFile block(MemInfo(70000, sampletype::Int16));
  std::vector<int16_t> s(600, 3);
  // 600 samples fill 256-sample records 0 (0–255), 1 (256–511) and 2 (512–599).
  ASSERT_TRUE(block.Write(s.data(), 0, 600));  // records 0..2 hold data
  double out[2 * 8];
  int64_t n = 8;
  // Asking for 8 records from record 1 gives 2, because block reads stop at the last record
  // holding data.
  EXPECT_TRUE(block.Read256(out, 1, &n));
  EXPECT_EQ(n, 2);
  n = 8;
  EXPECT_TRUE(block.Read256(out, 3, &n));
  EXPECT_EQ(n, 0);
  n = 8;
  EXPECT_TRUE(block.Read64K(out, 0, &n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0], 3.0);
  // The summary itself reads the whole level, empty records as (0, 0).
  n = 600;
  // A 70000-sample block has 2 × 256 = 512 records, so from record 510 only 2 remain; they are
  // empty and read as (0, 0).
  EXPECT_TRUE(block.GetSummary().Read256(out, 510, &n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(out[0], 0.0);
}

TEST(EmsPhysicsBlockFile, ConvertsEveryTypeAndRefusesUnknown) {
  struct Row { SampleType type; std::vector<uint8_t> bytes; double want; };
  auto bytesOf = [](auto v) {
    std::vector<uint8_t> b(sizeof(v));
    std::memcpy(b.data(), &v, sizeof(v));
    return b;
  };
  const Row rows[] = {
      {sampletype::Int8, bytesOf(int8_t{-128}), -128.0},
      {sampletype::Int16, bytesOf(int16_t{-32768}), -32768.0},
      {sampletype::Int32, bytesOf(std::numeric_limits<int32_t>::min()), -2147483648.0},
      {sampletype::Int32Live, bytesOf(int32_t{2147483647}), 2147483647.0},
      {sampletype::Float32, bytesOf(-0.5f), -0.5},
      {sampletype::Float64, bytesOf(1e300), 1e300},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    BlockFile block(MemInfo(4, r.type));
    // Write takes raw bytes of the block's sample type; this writes one sample at index 2 of a
    // 4-sample block.
    ASSERT_TRUE(block.Write(r.bytes.data(), 2, 1));
    double out[4] = {9, 9, 9, 9};
    int64_t n = 4;
    // Reads stop at the fill, the end of the highest write (3 here), not at the block length of 4;
    // so from 2 you get 1 sample and from 0 you get 3.
    EXPECT_TRUE(block.ReadSamples(out, 2, &n));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], r.want);
    n = 4;
    EXPECT_TRUE(block.ReadSamples(out, 0, &n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(out[0], 0.0);  // never-written samples read as 0, not garbage
  }
  // A type value matching no sampletype entry: both writing and reading fail, and the read reports
  // 0 samples.
  BlockFile bad(MemInfo(4, 0x30001));
  const int32_t v = 1;
  EXPECT_FALSE(bad.Write(&v, 0, 1));
  double out[1];
  int64_t n = 1;
  EXPECT_FALSE(bad.ReadSamples(out, 0, &n));
  EXPECT_EQ(n, 0);
}

TEST(HdPhysicsBlockFile, ReadsTheRightChannelUpToTheFill) {
  const std::string dir = testenv::makeTempDir("hd");
  std::vector<int32_t> a(100), b(100);
  for (int i = 0; i < 100; ++i) a[static_cast<size_t>(i)] = i, b[static_cast<size_t>(i)] = -i;
  ASSERT_TRUE(trackfx::WriteWav16(dir + "/s.wav", a, b));
  ASSERT_TRUE(trackfx::WriteWav16(dir + "/m.wav", b, {}));
  struct Row { const char* file; ChannelCode code; double sign; };
  const Row rows[] = {{"/s.wav", channelcode::Single, 1}, {"/s.wav", channelcode::First, 1},
                      {"/s.wav", channelcode::Second, -1}, {"/s.wav", channelcode::Combined, -1},
                      {"/m.wav", channelcode::Second, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.file << " " << r.code);
    // wavOffset 40 makes sample 0 of the block frame 40 of the WAV. Single and First read the left
    // channel (+i); Second and Combined give -i on the stereo file, and Second on the mono file
    // reads its only channel.
    BlockFile block(FileInfo(50, sampletype::Int16, dir + r.file, dir + "/x.sm", r.code, 40));
    ASSERT_TRUE(block.Write(a.data() + 40, 0, 30));  // fill 30: frames 40..69
    std::vector<double> out(50, 99);
    int64_t n = 50;
    EXPECT_TRUE(block.ReadSamples(out.data(), 5, &n));
    // From sample 5 with a fill of 30 there are 25 left. The first is frame 45 and the last is
    // frame 69.
    ASSERT_EQ(n, 25);  // limited to the fill, not the 60 frames the file holds
    EXPECT_EQ(out[0], r.sign * 45);
    EXPECT_EQ(out[24], r.sign * 69);
  }
}

TEST(HdPhysicsBlockFile, DeletedFilesReadAsEmpty) {
  const std::string dir = testenv::makeTempDir("gone");
  std::vector<int32_t> a(1000, 5);
  ASSERT_TRUE(trackfx::WriteWav16(dir + "/g.wav", a, {}));
  BlockFile block(FileInfo(1000, sampletype::Int16, dir + "/g.wav", dir + "/g.sm"));
  ASSERT_TRUE(block.Write(a.data(), 0, 1000));
  std::filesystem::remove(dir + "/g.wav");
  std::filesystem::remove(dir + "/g.sm");
  std::vector<double> out(1000);
  int64_t n = 1000;
  // With the WAV gone the sample read fails and reports 0.
  EXPECT_FALSE(block.ReadSamples(out.data(), 0, &n));
  EXPECT_EQ(n, 0);
  // The summary is held in memory: a lost ".sm" file changes no read.
  double rec[2];
  n = 1;
  EXPECT_TRUE(block.Read256(rec, 0, &n));
  EXPECT_EQ(n, 1);
  // Record 0's maximum, all samples being 5.
  EXPECT_EQ(rec[1], 5.0);
  // A summary file that cannot be written makes the write report false, and
  // the samples are still counted.
  BlockFile lost(FileInfo(1000, sampletype::Int16, dir + "/g.wav", dir + "/no/such/dir/x.sm"));
  // The summary file cannot be created, so Write returns false, but the fill still moves on by the
  // 10 samples.
  EXPECT_FALSE(lost.Write(a.data(), 0, 10));
  EXPECT_EQ(lost.Info().fill, 10);
}
