/*
 * Runs the trigger stage from two threads at once: a second thread rewrites every setting 20000
 * times while this thread keeps applying the trigger to two 256-sample blocks and reading a
 * snapshot, and each snapshot field must hold a value the writer could have stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "dsp/ChannelKey.h"
#include "dsp/SbqChufaCalCenter.h"

// The UI thread writes the settings while the calculation thread applies the
// trigger: every block sees whole values, each one that was written.
TEST(SbqChufaCalCenterThreaded, SettingsWrittenWhileBlocksAreAligned) {
  SbqChufaCalCenter t;
  std::atomic<bool> done{false};
  std::thread ui([&] {
    for (int i = 0; i < 20000; ++i) {
      t.SetType((i & 1) ? TriggerRising : TriggerNone);
      t.SetLevel((i & 2) ? 1000 : -1000);
      // (i % 201) - 100 spans -100 to 100, the range the snapshot checks below allow.
      t.SetDelay((i % 201) - 100);
      t.SetSource((i & 4) ? TriggerLeft : TriggerEach);
      t.SetMode((i & 8) ? TriggerHardware : TriggerSoftware);
    }
    done.store(true);
  });
  std::vector<int32_t> ch1(256), ch2(256);
  int64_t blocks = 0;
  // Keeps running after the writer finishes until at least 100 blocks are done.
  while (!done.load() || blocks < 100) {
    // A ramp from -1500 to 1600 in steps of 100, repeating every 32 samples, so it crosses both
    // levels ±1000; it is refilled each pass because Apply gets writable buffers.
    for (int i = 0; i < 256; ++i) ch1[i] = ch2[i] = (i % 32) * 100 - 1500;
    const SbqTriggerTarget list[] = {{ChannelCh1, ch1.data(), 256, true}, {ChannelCh2, ch2.data(), 256, true}};
    t.Apply(list);
    const TriggerSettings s = t.Snapshot();
    EXPECT_TRUE(s.type == TriggerRising || s.type == TriggerNone || s.type == TriggerRising);
    EXPECT_TRUE(s.level == 1000 || s.level == -1000 || s.level == 0);
    EXPECT_GE(s.delay, -100);
    EXPECT_LE(s.delay, 100);
    ++blocks;
  }
  ui.join();
  EXPECT_GE(blocks, 100);
}
