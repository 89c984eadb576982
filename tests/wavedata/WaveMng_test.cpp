#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestEnv.h"
#include "TrackFixtures.h"
#include "wavedata/TempFileMng.h"
#include "wavedata/Wave2DTrack.h"
#include "wavedata/WaveMng.h"
#include "wavedata/WaveTrack.h"

namespace {

bool Add(WaveMng& m, const std::string& name, bool visible = true, int32_t colour = 0x00FF00) {
  const WaveTrackInfo info(sampletype::Int16, channelcode::First, 48000);
  lineattribute attr;
  attr.visible = visible;
  attr.colour = colour;
  return m.AddWaveTrack(name, -1, 100, &info, &attr, 0.0, 100.0);
}

// The plot's walk over the names, bounded so a loop shows as a failure.
std::vector<std::string> Walk(const WaveMng& m) {
  std::vector<std::string> names;
  for (std::string n = m.GetFirstTrackName(); !n.empty() && names.size() < 50; n = m.GetNextTrackName(n))
    names.push_back(n);
  return names;
}

}  // namespace

TEST(WaveMng, MissingTrackAnswers) {
  WaveMng m(nullptr);
  m.SetCurrentTrackName("X");
  EXPECT_EQ(m.GetTrackLabel("X"), "");
  EXPECT_EQ(m.GetTrackColor("X"), 122);
  EXPECT_EQ(m.GetTrackPenStyle("X"), 0);
  EXPECT_EQ(m.GetTrackLineWidth("X"), 0);
  EXPECT_EQ(m.GetTrackAxis("X"), -1);
  EXPECT_EQ(m.GetTrackParam("X"), 0);
  EXPECT_EQ(m.GetTrackLength("X"), 0);
  double a, b;
  EXPECT_FALSE(m.GetTrackExtent("X", &a, &b));
  EXPECT_FALSE(m.HasTrack("X"));
  const int16_t s = 1;
  EXPECT_FALSE(m.AppendTrackSamples("X", &s, 1));
  EXPECT_FALSE(m.WriteTrackSamples("X", &s, 1));
  EXPECT_FALSE(m.SetLissajousPoints(nullptr, 0));
  plotpoints pp(10);
  lineattribute attr;
  EXPECT_FALSE(m.GetPlotPoints("X", &pp, &attr));
  int32_t col = 0;
  double y = 0;
  EXPECT_FALSE(m.SnapToTrackPoint("X", &col, &y));
  EXPECT_EQ(m.GetNextTrackName("X"), "");
  EXPECT_TRUE(m.RemoveTrack("X"));
  EXPECT_EQ(m.GetCurrentTrackName(), "");
}

TEST(WaveMng, RefusesInvalidGeometry) {
  WaveMng m(nullptr);
  const WaveTrackInfo info(sampletype::Int16);
  const WaveTrackInfo bad(0x30001);
  const lineattribute attr;
  struct Row { int32_t maxBlocks; int64_t len; double span; const WaveTrackInfo* info; bool ok; };
  const Row rows[] = {{-1, 100, 1.0, &info, true},    {1, 1, 1e-9, &info, true},  {-1, 0, 1.0, &info, false},
                      {-1, 100, 0.0, &info, false},   {-1, 100, -1, &info, false}, {-1, 100, INFINITY, &info, false},
                      {-1, 100, NAN, &info, false},   {0, 100, 1.0, &info, false}, {-2, 100, 1.0, &info, false},
                      {-1, 100, 1.0, &bad, false},    {-1, 100, 1.0, nullptr, false}};
  for (const Row& r : rows)
    EXPECT_EQ(m.AddWaveTrack("t", r.maxBlocks, r.len, r.info, &attr, 0.0, r.span), r.ok)
        << r.maxBlocks << " " << r.len << " " << r.span;
  EXPECT_FALSE(m.AddWave2DTrack(0, &info, &attr, 0, 1, 0, 1));
}

TEST(WaveMng, NamesAreUniqueAndTheWalkEnds) {
  WaveMng m(nullptr);
  ASSERT_TRUE(Add(m, "A", true, 1));
  ASSERT_TRUE(Add(m, "B"));
  ASSERT_TRUE(Add(m, "A", true, 2));  // replaces the first A
  EXPECT_EQ(Walk(m), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(m.TrackNames(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(m.GetTrackColor("A"), 2);
  EXPECT_TRUE(m.RemoveTrack("A"));
  EXPECT_FALSE(m.HasTrack("A"));
  EXPECT_EQ(Walk(m), (std::vector<std::string>{"B"}));
  const WaveTrackInfo info;
  const lineattribute attr;
  ASSERT_TRUE(m.AddWave2DTrack(4, &info, &attr, 0, 1, 0, 1));
  ASSERT_TRUE(m.AddWave2DTrack(4, &info, &attr, 0, 1, 0, 1));
  EXPECT_EQ(Walk(m), (std::vector<std::string>{"B", Wave2DTrack::kName}));
  const double pairs[8] = {};
  EXPECT_TRUE(m.SetLissajousPoints(pairs, 4));
  EXPECT_FALSE(m.SetLissajousPoints(pairs, 5));  // more pairs than the track holds
  m.RemoveAllTracks();
  EXPECT_TRUE(Walk(m).empty());
}

TEST(WaveMng, VisibleTrackCycling) {
  WaveMng m(nullptr);
  ASSERT_TRUE(Add(m, "A"));
  ASSERT_TRUE(Add(m, "B", false));
  EXPECT_EQ(m.GetNextVisibleTrackName(), "A");  // empty current name: the first visible
  m.SetCurrentTrackName("A");
  EXPECT_EQ(m.GetNextVisibleTrackName(), "");  // the only visible track is current
  ASSERT_TRUE(Add(m, "C"));
  ASSERT_TRUE(Add(m, "D"));
  EXPECT_EQ(m.GetNextVisibleTrackName(), "C");
  m.SelectPreviousVisibleTrack();  // from the first to the last, skipping nothing visible
  EXPECT_EQ(m.GetCurrentTrackName(), "D");
  m.SelectPreviousVisibleTrack();
  EXPECT_EQ(m.GetCurrentTrackName(), "C");
  m.SelectPreviousVisibleTrack();  // B is invisible
  EXPECT_EQ(m.GetCurrentTrackName(), "A");
  m.SetCurrentTrackName("nobody");
  m.SelectPreviousVisibleTrack();
  EXPECT_EQ(m.GetCurrentTrackName(), "nobody");
  EXPECT_EQ(m.GetNextVisibleTrackName(), "");
}

TEST(WaveMng, DrawingCopiesAttributesAndSnaps) {
  WaveMng m(nullptr);
  ASSERT_TRUE(Add(m, "CH1", true, 0xFFFF00));
  std::vector<int16_t> s(1000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i);
  ASSERT_TRUE(m.AppendTrackSamples("CH1", s.data(), 1000));
  EXPECT_EQ(m.GetTrackLength("CH1"), 1000);
  double start, length;
  ASSERT_TRUE(m.GetTrackExtent("CH1", &start, &length));
  EXPECT_EQ(length, 1000.0);
  plotpoints pp(100);
  pp.xmin = 0;
  pp.xmax = 1000;
  lineattribute attr;
  ASSERT_TRUE(m.GetPlotPoints("CH1", &pp, &attr));
  m.RemoveTrack("CH1");
  EXPECT_EQ(attr.colour, 0xFFFF00);  // a copy, valid after the track is gone
  EXPECT_EQ(pp.len, 100);
  EXPECT_EQ(pp.maxs[99], 999);
}

// A long append is stored piece by piece, each under its own hold of the
// lock: the track ends up as one call to the track would leave it.
TEST(WaveMng, LongAppendInPiecesStoresWhatOneCallWould) {
  constexpr int64_t kBlock = 70001, kCount = 3 * WaveMng::kAppendPiece + 5;
  std::vector<int16_t> s(static_cast<size_t>(kCount));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 7919) % 30011 - 15000);
  const WaveTrackInfo info(sampletype::Int16, channelcode::First, 48000);
  const lineattribute attr;
  WaveMng m(nullptr);
  ASSERT_TRUE(m.AddWaveTrack("CH1", -1, kBlock, &info, &attr, 0.0, 1.0));
  ASSERT_TRUE(m.AppendTrackSamples("CH1", s.data(), kCount));
  WaveTrack whole("CH1", -1, kBlock, info, attr, 0.0, 1.0, nullptr);
  ASSERT_TRUE(whole.AppendSamples(s.data(), kCount));
  EXPECT_EQ(m.GetTrackLength("CH1"), whole.BlockLen() * whole.BlockCount());
  // Raw columns around each piece's end, and the whole track.
  const double blocks = static_cast<double>(whole.BlockCount());
  for (const auto& [lo, hi] : {std::pair<double, double>{0.9, 1.0}, {1.85, 1.9}, {2.8, 2.82}, {0, blocks}}) {
    plotpoints a(400), b(400);
    a.xmin = b.xmin = lo, a.xmax = b.xmax = hi;
    lineattribute out;
    ASSERT_TRUE(m.GetPlotPoints("CH1", &a, &out));
    ASSERT_TRUE(whole.GetPlotPoints(&b, &out));
    ASSERT_EQ(a.len, b.len) << lo;
    for (int32_t e = 0; e < a.len; ++e) {
      ASSERT_EQ(a.columns[e], b.columns[e]) << lo << " " << e;
      ASSERT_EQ(a.mins[e], b.mins[e]) << lo << " " << e;
      ASSERT_EQ(a.maxs[e], b.maxs[e]) << lo << " " << e;
    }
  }
}

// A file-backed track appended in pieces writes each block's summary file
// once, after the last piece: every file, the last block's too, holds the
// whole summary, byte for byte what one call to the track writes.
TEST(WaveMng, LongAppendToAFileBackedTrackLeavesEverySummaryFileComplete) {
  constexpr int64_t kBlock = 70001, kCount = 3 * WaveMng::kAppendPiece + 5;
  std::vector<int16_t> s(static_cast<size_t>(kCount));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 7919) % 30011 - 15000);
  const std::string dir = testenv::makeTempDir("pieces");
  TempFileMng temp(dir);
  const WaveTrackInfo info("k.wav", dir + "/k.wav", sampletype::Int16, channelcode::First, 48000);
  const lineattribute attr;
  WaveMng m(&temp);
  ASSERT_TRUE(m.AddWaveTrack("CH1", -1, kBlock, &info, &attr, 0.0, 1.0));
  // Two appends, the second completing the block the first left open.
  ASSERT_TRUE(m.AppendTrackSamples("CH1", s.data(), kCount - 1000));
  ASSERT_TRUE(m.AppendTrackSamples("CH1", s.data() + kCount - 1000, 1000));
  // The same key: the registry's track made summary files 0..2, this one 3..5.
  WaveTrack whole("W", -1, kBlock, info, attr, 0.0, 1.0, &temp);
  ASSERT_TRUE(whole.AppendSamples(s.data(), kCount));
  ASSERT_EQ(whole.BlockCount(), 3);
  const std::string first = whole.Blocks()[0]->Info().summaryPath;
  ASSERT_TRUE(first.ends_with("/3.sm")) << first;
  const std::string folder = first.substr(0, first.size() - 4);
  for (size_t b = 0; b < 3; ++b) {
    const std::vector<uint8_t> one = trackfx::ReadFile(whole.Blocks()[b]->Info().summaryPath);
    ASSERT_EQ(one, whole.Blocks()[b]->GetSummary().Image()) << "block " << b;
    EXPECT_EQ(trackfx::ReadFile(folder + std::to_string(b) + ".sm"), one) << "block " << b;
  }
}
