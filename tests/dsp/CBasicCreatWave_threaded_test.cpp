/*
 * One thread loops Generate on 512-sample blocks while the main thread adds, modifies, rephases,
 * clears and resets waves and changes the rate, with every sample kept within 3000.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "dsp/CBasicCreatWave.h"

// One thread generates while another edits the list, as a sound callback and
// the synthesis dialog do.
TEST(CBasicCreatWaveThreaded, EditWhileGenerating) {
  CBasicCreatWave s;
  s.AddWave(wavekind::Sine, 1000, 1000, 0, 0, wavecombine::Base, 0.5);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> blocks{0};
  std::thread gen([&] {
    std::vector<int32_t> b(512);
    while (!stop.load()) {
      s.Generate(b.data(), 512 * 4);
      for (int32_t v : b) ASSERT_LE(std::abs(v), 3000);
      blocks.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    // Kinds cycle through 1 to 6 and phases through -180 to 179.
    const int32_t id = s.AddWave(1 + i % 6, 1000, 100 + i, i % 360 - 180, 0, wavecombine::Add, 0.3);
    s.SetPhase(id, 45);
    s.ModifyWave(id, wavekind::Triangle, 1000, 200, 0, 0.5);
    s.SetDcOffset(i % 7);
    if (i % 3 == 0) s.Clear();
    if (i % 5 == 0) s.ResetPosition();
    if (i % 11 == 0) s.SetSampleRate(44100 + i % 2 * 3900);
    // Clearing whenever more than two waves remain keeps the list short.
    if (s.GetWaveCount() > 2) s.Clear();
    s.GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  while (blocks.load() < 10) std::this_thread::yield();
  stop = true;
  gen.join();
  EXPECT_GE(blocks.load(), 10);
}
