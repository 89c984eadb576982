#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "wavedata/WaveMng.h"

// A data thread rebuilds, rewrites and appends to "CH1"/"CH2" while a
// painter walks snapshots of the names and asks for point lists; every call
// is atomic, no walk reaches a deleted track and every answer is sane.
TEST(WaveMngThreaded, PainterAndDataThread) {
  WaveMng m(nullptr);
  std::atomic<bool> done{false};
  std::thread data([&] {
    std::vector<int32_t> s(4800);
    const WaveTrackInfo info(sampletype::Int32Live, channelcode::First, 48000);
    const lineattribute attr;
    for (int round = 0; round < 300; ++round) {
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int32_t>((i + static_cast<size_t>(round)) % 997);
      const char* name = round % 2 ? "CH1" : "CH2";
      if (round % 25 == 0) {
        m.RemoveTrack(name);
        m.AddWaveTrack(name, round % 50 == 0 ? 1 : -1, 4800, &info, &attr, 0.0, 4800.0);
      }
      if (!m.AppendTrackSamples(name, s.data(), 4800)) m.AddWaveTrack(name, -1, 4800, &info, &attr, 0.0, 4800.0);
      m.WriteTrackSamples(round % 2 ? "CH2" : "CH1", s.data(), 100);
    }
    done = true;
  });
  int paints = 0;
  while (!done || paints < 20) {
    for (const std::string& name : m.TrackNames()) {
      plotpoints pp(640);
      pp.xmin = paints * 37.5;
      pp.xmax = pp.xmin + 300000;
      lineattribute attr;
      if (m.GetPlotPoints(name, &pp, &attr)) {
        ASSERT_LE(pp.len, 640);
        for (int i = 0; i < pp.len; ++i) ASSERT_LE(pp.mins[static_cast<size_t>(i)], pp.maxs[static_cast<size_t>(i)]);
      }
      int32_t col = 320;
      double y = 0;
      m.SnapToTrackPoint(name, &col, &y);
      (void)m.GetTrackColor(name);
    }
    ++paints;
  }
  data.join();
  EXPECT_GT(paints, 0);
}
