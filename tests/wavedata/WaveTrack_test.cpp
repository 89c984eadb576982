/*
 * Tests WaveTrack's block layout for appends and ring rewrites, and checks its min/max point lists
 * against a brute-force oracle and against a freshly built track. It also covers level thresholds,
 * refused windows, file-backed tracks, extent and clear, plotpoints snapping, and Wave2DTrack
 * points. Most tracks come from trackfx::MakeMemoryTrack. Query and Oracle turn a window into
 * comparable Answers. File-backed tracks point at WAV files written by trackfx::WriteWav16, and
 * some use a TempFileMng for summary files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "TestEnv.h"
#include "TrackFixtures.h"
#include "wavedata/TempFileMng.h"
#include "wavedata/Wave2DTrack.h"
#include "wavedata/WaveTrack.h"

using trackfx::Answer;
using trackfx::Query;

namespace {

// Consecutive values make each sample distinct, so a sample in the wrong block or at the wrong
// offset shows up.
std::vector<double> Ramp(int64_t n, double from) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = from + static_cast<double>(i);
  return v;
}

// Reads back each block's filled samples for the oracle. A negative fill is clamped to an empty
// vector, and n passes the count in and receives the count read.
std::vector<std::vector<double>> Contents(const WaveTrack& t) {
  std::vector<std::vector<double>> out;
  for (const auto& b : t.Blocks()) {
    std::vector<double> v(static_cast<size_t>(std::max<int64_t>(0, b->Info().fill)));
    int64_t n = static_cast<int64_t>(v.size());
    b->ReadSamples(v.data(), 0, &n);
    out.push_back(v);
  }
  return out;
}

}  // namespace

TEST(WaveTrack, WritePathTable) {
  struct Row {
    int32_t maxBlocks;
    int64_t len, existing, append;
    bool ringRewrite;  // write at position 0 instead of appending
    int repeats;
    std::vector<int64_t> fills, offsets;
  };
  // For example, row one appends 5000 then 15000 samples with block length 10000, giving two full
  // blocks at offsets 0 and 10000. Row three fills one block exactly with 30+70 and opens no
  // second block. The last row rewrites 50 samples three times into a two-block ring and expects
  // two half-filled blocks, both at offset 0.
  const Row rows[] = {
      {-1, 10000, 5000, 15000, false, 1, {10000, 10000}, {0, 10000}},
      {-1, 100, 0, 200, false, 1, {100, 100}, {0, 100}},
      {-1, 100, 30, 70, false, 1, {100}, {0}},
      {1, 10000, 0, 10000, true, 3, {10000}, {0}},
      {3, 100, 0, 300, true, 1, {100, 100, 100}, {0, 100, 200}},
      {3, 100, 0, 300, true, 2, {100, 100, 100}, {0, 100, 200}},
      {2, 100, 0, 50, true, 3, {50, 50}, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.maxBlocks << " " << r.len << " " << r.existing << " " << r.append);
    WaveTrack t = trackfx::MakeMemoryTrack(r.maxBlocks, r.len);
    const auto pre = Ramp(r.existing, 0);
    ASSERT_TRUE(t.AppendSamples(pre.data(), r.existing));
    const auto s = Ramp(r.append, 1000);
    for (int i = 0; i < r.repeats; ++i)
      ASSERT_TRUE(r.ringRewrite ? t.WriteSamples(s.data(), 0, r.append) : t.AppendSamples(s.data(), r.append));
    ASSERT_EQ(t.BlockCount(), static_cast<int64_t>(r.fills.size()));
    for (size_t i = 0; i < r.fills.size(); ++i) {
      EXPECT_EQ(t.Blocks()[i]->Info().fill, r.fills[i]) << i;
      EXPECT_EQ(t.Blocks()[i]->Info().wavOffset, r.offsets[i]) << i;
    }
  }
}

TEST(WaveTrack, PointListMatchesBruteForceAtEveryLevel) {
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    // One round in three uses short blocks of 1..700 samples. The others use 5000..150000, so some
    // blocks are longer than the 65536 level.
    const int64_t len = std::uniform_int_distribution<int64_t>(1, 3)(rng) == 1
                            ? std::uniform_int_distribution<int64_t>(1, 700)(rng)
                            : std::uniform_int_distribution<int64_t>(5000, 150000)(rng);
    WaveTrack t = trackfx::MakeMemoryTrack(-1, len);
    const int64_t total = std::uniform_int_distribution<int64_t>(1, 250000)(rng);
    std::vector<double> s(static_cast<size_t>(total));
    for (auto& v : s) v = std::uniform_int_distribution<int>(1, 1 << 20)(rng);  // never 0
    for (int64_t done = 0; done < total;) {
      // Random append sizes split blocks at arbitrary points.
      const int64_t n = std::min(total - done, std::uniform_int_distribution<int64_t>(1, 90000)(rng));
      ASSERT_TRUE(t.AppendSamples(s.data() + done, n));
      done += n;
    }
    const auto blocks = Contents(t);
    // The end is counted in whole blocks, not samples, matching what the oracle is given.
    const double end = static_cast<double>(t.BlockCount() * len);
    for (int q = 0; q < 15; ++q) {
      const int32_t width = std::uniform_int_distribution<int32_t>(1, 800)(rng);
      // Windows from a few samples per pixel to far more than the track.
      const double span = std::exp(std::uniform_real_distribution<double>(std::log(5.0), std::log(end * 3))(rng));
      // A window may start up to half a span before 0.
      const double xmin = std::uniform_real_distribution<double>(-span * 0.5, end)(rng);
      SCOPED_TRACE(testing::Message() << "round " << round << " len " << len << " xmin " << xmin
                                      << " span " << span << " width " << width);
      const Answer got = Query(t, xmin, xmin + span, width);
      const Answer want = trackfx::Oracle(blocks, len, xmin, xmin + span, width);
      // A refused window ends the comparison for that query.
      ASSERT_EQ(got.ok, want.ok);
      if (!got.ok) continue;
      EXPECT_EQ(got.spp, want.spp);
      ASSERT_EQ(got.columns, want.columns);
      EXPECT_EQ(got.mins, want.mins);
      EXPECT_EQ(got.maxs, want.maxs);
      for (double m : got.mins) EXPECT_GT(m, 0.0);  // no padding inside any record
    }
  }
}

TEST(WaveTrack, CachedAnswerEqualsAFreshOne) {
  // One track answers every query and keeps its cache; for each query a
  // fresh track is rebuilt from the same writes and asked once.
  std::mt19937 rng(23);
  for (int round = 0; round < 6; ++round) {
    // Odd rounds use a 4-block ring of 3000-sample blocks, where rewrites at 0 replace data. Even
    // rounds only append.
    const bool ring = round % 2 == 1;
    const int64_t len = ring ? 3000 : std::uniform_int_distribution<int64_t>(200, 70000)(rng);
    const int32_t maxBlocks = ring ? 4 : -1;
    struct Op { bool rewrite; std::vector<double> s; };
    std::vector<Op> ops;
    WaveTrack cached = trackfx::MakeMemoryTrack(maxBlocks, len);
    double xmin = 0, span = 2000;
    const int32_t width = 300;
    for (int step = 0; step < 60; ++step) {
      const int what = std::uniform_int_distribution<int>(0, 5)(rng);
      if (what <= 1 || ops.empty()) {
        Op op;
        op.rewrite = ring && what == 1;
        // A rewrite can be up to two blocks long.
        op.s.resize(static_cast<size_t>(std::uniform_int_distribution<int64_t>(1, op.rewrite ? 2 * len : 9000)(rng)));
        for (auto& v : op.s) v = std::uniform_int_distribution<int>(-500, 500)(rng);
        if (op.rewrite) cached.WriteSamples(op.s.data(), 0, static_cast<int64_t>(op.s.size()));
        else cached.AppendSamples(op.s.data(), static_cast<int64_t>(op.s.size()));
        ops.push_back(std::move(op));
      } else if (what == 2) {
        xmin += span * std::uniform_real_distribution<double>(-0.3, 0.3)(rng);  // fractional pans
      } else if (what == 3) {
        // One column is span/width samples, so this pans by whole columns.
        xmin += span / width * std::uniform_int_distribution<int>(-3, 3)(rng);  // whole columns
      } else if (what == 4) {
        span *= std::uniform_real_distribution<double>(0.2, 8)(rng);  // zooms
      } else {
        double start = 0, length = 0;
        cached.GetExtent(&start, &length);
        // Puts the window's end a tenth of a span past the data's end.
        xmin = start + length - span * 0.9;  // follow the end of the data
      }
      // The fresh track replays every write so far, so it has no cache from earlier queries.
      WaveTrack fresh = trackfx::MakeMemoryTrack(maxBlocks, len);
      for (const Op& op : ops) {
        if (op.rewrite) fresh.WriteSamples(op.s.data(), 0, static_cast<int64_t>(op.s.size()));
        else fresh.AppendSamples(op.s.data(), static_cast<int64_t>(op.s.size()));
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " xmin " << xmin << " span " << span);
      const Answer a = Query(cached, xmin, xmin + span, width);
      ASSERT_EQ(a, Query(fresh, xmin, xmin + span, width));
      // Asking again without a change must give the same answer from the cache.
      ASSERT_EQ(a, Query(cached, xmin, xmin + span, width));  // an unchanged repaint
    }
  }
}

TEST(WaveTrack, LevelThresholds) {
  struct Row { double spp; int64_t level; };
  // Below 256 samples per pixel, raw samples are used (level 1). From 256 up to just under 65536
  // the level is 256, and from 65536 on it is 65536. For example, 1000 gives 256.
  for (const Row& r : {Row{255.9, 1}, Row{256, 256}, Row{1000, 256}, Row{65535.9, 256}, Row{65536, 65536}})
    EXPECT_EQ(WaveTrack::LevelFor(r.spp), r.level) << r.spp;
}

TEST(WaveTrack, RefusedWindows) {
  WaveTrack t = trackfx::MakeMemoryTrack(-1, 100);
  // A track with no blocks refuses every window.
  EXPECT_FALSE(Query(t, 0, 10, 10).ok);  // no blocks yet
  const auto s = Ramp(250, 0);
  ASSERT_TRUE(t.AppendSamples(s.data(), 250));
  struct Row { double xmin, xmax; int32_t width; bool ok; };
  // 250 samples in 100-sample blocks cover 0..300. A window is refused if it only touches an end,
  // is empty or reversed, has zero width, or contains NaN. It is accepted if it overlaps the data
  // by any amount, even 1e-300.
  const Row rows[] = {{-50, 0, 10, false},  {300, 400, 10, false}, {10, 10, 10, false},
                      {20, 10, 10, false},  {0, 100, 0, false},    {-50, 0.5, 10, true},
                      {299, 400, 10, true}, {0, NAN, 10, false},   {0, 1e-300, 10, true}};
  for (const Row& r : rows) EXPECT_EQ(Query(t, r.xmin, r.xmax, r.width).ok, r.ok) << r.xmin << " " << r.xmax;
  // Windows far wider or narrower than the data stay within the width.
  for (double span : {1e-3, 0.7, 3.0, 1e6, 1e12}) {
    // Far wider or narrower windows must still return columns within 0..63.
    const Answer a = Query(t, 120 - span / 3, 120 + span, 64);
    ASSERT_TRUE(a.ok);
    EXPECT_LE(a.columns.size(), 64u);
    for (int32_t c : a.columns) EXPECT_TRUE(c >= 0 && c < 64) << c;
  }
  // An invisible track refuses every window.
  t.Attr().visible = false;
  EXPECT_FALSE(Query(t, 0, 100, 10).ok);
}

TEST(WaveTrack, TwoWritesBetweenPaintsBothShow) {
  WaveTrack t = trackfx::MakeMemoryTrack(-1, 1000);
  const auto a = Ramp(500, 0);
  ASSERT_TRUE(t.AppendSamples(a.data(), 500));
  ASSERT_TRUE(Query(t, 0, 1000, 1000).ok);
  const std::vector<double> b(100, -7), c(100, 9);
  ASSERT_TRUE(t.AppendSamples(b.data(), 100));
  ASSERT_TRUE(t.AppendSamples(c.data(), 100));
  const Answer got = Query(t, 0, 1000, 1000);
  // 700 samples at one per pixel give 700 columns. Column 550 lies in the -7 run (500..599) and
  // column 650 in the 9 run (600..699).
  ASSERT_EQ(got.columns.size(), 700u);
  EXPECT_EQ(got.mins[550], -7);
  EXPECT_EQ(got.mins[650], 9);
}

TEST(WaveTrack, UnchangedRepaintOfAFileBackedTrackReadsNothing) {
  const std::string dir = testenv::makeTempDir("repaint");
  std::vector<int32_t> s(300000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int32_t>(i % 1000);
  const std::string wav = dir + "/r.wav";
  ASSERT_TRUE(trackfx::WriteWav16(wav, s, {}));
  TempFileMng temp(dir);
  // 300000 samples in 65536-sample blocks make four full blocks and one partial block.
  WaveTrack t("r", -1, 65536, WaveTrackInfo("r.wav", wav, sampletype::Int32Live, channelcode::First, 48000),
              lineattribute(), 0.0, 65536.0, &temp);
  ASSERT_TRUE(t.AppendSamples(s.data(), static_cast<int64_t>(s.size())));
  ASSERT_EQ(t.BlockCount(), 5);
  for (const auto& b : t.Blocks()) {
    // Every summary file has the same size, the partial last block's included.
    ASSERT_EQ(std::filesystem::file_size(b->Info().summaryPath), 4131u);
    // Deleting the files shows that paints read summaries from memory.
    std::filesystem::remove(b->Info().summaryPath);  // summaries are read from memory only
  }
  const int64_t opens = HdPhysicsBlockFile::OpenCount();
  // At 3000 samples per pixel the window uses the 256 level, which reads nothing from disk.
  const Answer wide = Query(t, 0, 300000, 100);  // summaries only
  ASSERT_TRUE(wide.ok);
  EXPECT_EQ(HdPhysicsBlockFile::OpenCount(), opens);
  // At 1.25 samples per pixel the window uses raw samples, which are opened from the WAV file.
  const Answer raw = Query(t, 1000, 1500, 400);  // raw samples from the WAV file
  ASSERT_TRUE(raw.ok);
  EXPECT_GT(HdPhysicsBlockFile::OpenCount(), opens);
  EXPECT_EQ(raw.mins[0], 1000 % 1000);
  // With the WAV file gone, the repeated raw window must come from the cache and open nothing.
  std::filesystem::remove(wav);
  const int64_t before = HdPhysicsBlockFile::OpenCount();
  EXPECT_EQ(Query(t, 1000, 1500, 400), raw);
  EXPECT_EQ(HdPhysicsBlockFile::OpenCount(), before);
  EXPECT_EQ(Query(t, 0, 300000, 100), wide);  // summaries stay in memory
  // A new raw window reads the missing file as empty, without failing.
  const Answer gone = Query(t, 2000, 2500, 400);
  EXPECT_TRUE(gone.ok);
  EXPECT_TRUE(gone.columns.empty());
}

TEST(WaveTrack, ExtentAndClear) {
  // Each 100-sample block spans 1e9.
  WaveTrack t("e", -1, 100, WaveTrackInfo(sampletype::Int16), lineattribute(), 0.0, 1e9, nullptr);
  std::vector<int16_t> s(250, 1);
  ASSERT_TRUE(t.AppendSamples(s.data(), 250));
  double start = -1, length = -1;
  ASSERT_TRUE(t.GetExtent(&start, &length));
  EXPECT_EQ(start, 0.0);
  // The extent follows the filled samples, not whole blocks: 250 samples × 1e9/100 = 2.5e9.
  EXPECT_DOUBLE_EQ(length, 2.5e9);
  t.Clear();
  EXPECT_EQ(t.BlockCount(), 0);
  EXPECT_FALSE(Query(t, 0, 1e9, 10).ok);
  ASSERT_TRUE(t.AppendSamples(s.data(), 50));
  // After Clear, offsets start again at 0.
  EXPECT_EQ(t.Blocks()[0]->Info().wavOffset, 0);
}

TEST(plotpoints, SnapTable) {
  plotpoints pp(8);
  pp.len = 3;
  pp.columns = {10, 14, 20, -1, -1, -1, -1, -1};
  pp.mins = {1, -5, 0, 0, 0, 0, 0, 0};
  pp.maxs = {3, 5, 0, 0, 0, 0, 0, 0};
  struct Row { int32_t x; double y; bool ok; int32_t col; double yOut; };
  // The column nearest x wins, and the later column wins a tie: x=12 sits between 10 and 14 and
  // picks 14. y then snaps to the nearer of min and max, with max winning a tie: y=0 gives 5 and
  // y=2 gives 3. An x outside the first to last column fails and leaves both values unchanged.
  const Row rows[] = {{11, 2.5, true, 10, 3}, {12, 0, true, 14, 5}, {12, -1, true, 14, -5},
                      {10, 2, true, 10, 3},   {9, 0, false, 9, 0},  {21, 0, false, 21, 0}};
  for (const Row& r : rows) {
    int32_t c = r.x;
    double y = r.y;
    EXPECT_EQ(pp.SnapToPoint(&c, &y), r.ok) << r.x;
    EXPECT_EQ(c, r.col) << r.x;
    EXPECT_EQ(y, r.yOut) << r.x;
  }
  // With a single point the snap fails, even at that point's column.
  pp.len = 1;
  int32_t c = 10;
  double y = 0;
  EXPECT_FALSE(pp.SnapToPoint(&c, &y));
}

TEST(Wave2DTrack, PointsSnapAndBounds) {
  // The track holds 3 points within x -1..1 and y -2..2.
  Wave2DTrack t(3, WaveTrackInfo(), lineattribute(), -1, 1, -2, 2);
  plot2dpoints pp;
  pp.xmin = -0.5, pp.xmax = 4, pp.ymin = -2, pp.ymax = 2, pp.widthPixels = 10, pp.heightPixels = 20;
  EXPECT_FALSE(t.GetPlot2DPoints(&pp, nullptr));  // no points yet
  const double pairs[] = {1, 1, -1, -1, 0, 3};
  // A start of 1 plus 3 pairs would need points 1..3.
  EXPECT_FALSE(t.SetPoints(pairs, 1, 3));  // would run past the 3 points
  // Only points 0 and 1 are set. Point 2 keeps its initial (0, 0).
  ASSERT_TRUE(t.SetPoints(pairs, 0, 2));
  lineattribute attr;
  ASSERT_TRUE(t.GetPlot2DPoints(&pp, &attr));
  ASSERT_EQ(pp.count, 3);
  EXPECT_EQ(pp.pairs[4], 0.0);  // never set: zero, not garbage
  EXPECT_DOUBLE_EQ(pp.unitsPerPixel, 1.5 * 4 / 200);
  double x = 0, y = 0;  // (1, 1) and (-1, -1) tie with (0, 0) for |dx| + |dy| = 2 ...
  ASSERT_TRUE(t.SnapTo2DPoint(&x, &y));
  EXPECT_EQ(x, 0.0);  // ... but the unset (0, 0) is nearer
  x = 0.1, y = 0.1;
  // This track has no unset point, so (1, 1) and (-1, -1) tie at distance 2 from the origin.
  Wave2DTrack u(2, WaveTrackInfo(), lineattribute(), -1, 1, -2, 2);
  ASSERT_TRUE(u.SetPoints(pairs, 0, 2));
  x = 0, y = 0;
  ASSERT_TRUE(u.SnapTo2DPoint(&x, &y));
  EXPECT_EQ(x, 1.0);  // the first pair of a tie
}

TEST(WaveTrack, FileBackedAnswersEqualMemoryAnswers) {
  // Raw windows across many blocks read the WAV file in runs; the answers
  // must equal those of a memory track with the same samples.
  const std::string dir = testenv::makeTempDir("same");
  // 57600 samples fill exactly 12 blocks of 4800.
  std::vector<int32_t> s(57600);
  std::mt19937 rng(3);
  for (auto& v : s) v = std::uniform_int_distribution<int32_t>(-30000, 30000)(rng);
  const std::string wav = dir + "/s.wav";
  ASSERT_TRUE(trackfx::WriteWav16(wav, s, {}));
  WaveTrack file("f", -1, 4800, WaveTrackInfo("s.wav", wav, sampletype::Int32Live, channelcode::First, 48000),
                 lineattribute(), 0.0, 4800.0, nullptr);
  WaveTrack mem("m", -1, 4800, WaveTrackInfo(sampletype::Int32Live), lineattribute(), 0.0, 4800.0, nullptr);
  for (size_t i = 0; i < s.size(); i += 4800) {
    file.AppendSamples(s.data() + i, 4800);
    mem.AppendSamples(s.data() + i, 4800);
  }
  for (double xmin : {-100.0, 0.0, 4799.5, 20000.3, 55000.0, 57590.0})
    for (double span : {50.0, 3000.0, 30000.0, 200000.0}) {
      SCOPED_TRACE(testing::Message() << xmin << " " << span);
      const Answer a = Query(mem, xmin, xmin + span, 257);
      EXPECT_EQ(Query(file, xmin, xmin + span, 257), a);
      // A window is answered exactly when it ends after 0.
      EXPECT_EQ(a.ok, xmin + span > 0);
    }
}

TEST(WaveTrack, RingRewritesDrawNewSummaryNames) {
  const std::string dir = testenv::makeTempDir("ring");
  std::vector<int32_t> s(10000, 4);
  const std::string wav = dir + "/r.wav";
  ASSERT_TRUE(trackfx::WriteWav16(wav, s, {}));
  TempFileMng temp(dir);
  // With one block allowed, every rewrite at 0 replaces block 0.
  WaveTrack file("f", 1, 10000, WaveTrackInfo("r.wav", wav, sampletype::Int32Live, channelcode::First, 48000),
                 lineattribute(), 0.0, 1.0, &temp);
  WaveTrack mem("m", 1, 10000, WaveTrackInfo(sampletype::Int32Live), lineattribute(), 0.0, 1.0, &temp);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(file.WriteSamples(s.data(), 0, 10000));
    ASSERT_TRUE(mem.WriteSamples(s.data(), 0, 10000));
    ASSERT_EQ(file.BlockCount(), 1);
    names.push_back(file.Blocks()[0]->Info().summaryPath);
    // A memory track gets no summary file, even when it is given a TempFileMng.
    EXPECT_EQ(mem.Blocks()[0]->Info().summaryPath, "");
    EXPECT_TRUE(std::filesystem::exists(names.back()));
  }
  // Each rewrite must write its summary under a new name.
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
}
