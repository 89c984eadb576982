// The generator view draws what plays and follows a change that the refill
// thread hands to the display.

#include <gtest/gtest.h>

#include <chrono>

#include "GeneratorViewRig.h"

TEST(CHsfsqViewPlaying, DrawsTheCh1SineInCyanAndFollowsAFrequencyChange) {
  GeneratorViewRig rig;
  const QRgb cyan = qRgb(0, 255, 255), red = qRgb(255, 0, 0);
  EXPECT_EQ(rig.Crossings(rig.Render(), cyan), 0);
  rig.centre.AddWave(1, wavekind::Sine, 800, 1000, 0, 0, 0.5);  // 0.8 V, 1 kHz
  ASSERT_TRUE(rig.centre.StartCH1());
  // 10 ms across the screen: ten periods, twenty crossings; nothing in red.
  QImage img = rig.Render();
  EXPECT_NEAR(rig.Crossings(img, cyan), 20, 1);
  EXPECT_EQ(rig.Crossings(img, red), 0);
  // The change reaches the track on the refill thread; the repaint is queued
  // to this thread.
  rig.centre.ModifyWave(1, 0, wavekind::Sine, 800, 2000, 0, 0.5);
  auto dev = rig.fake.LastDevice();
  dev->Allow(2 * 24000);
  ASSERT_TRUE(dev->WaitWritten(2 * 24000 * 4, 5000));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until &&
         (rig.Plot().LastFrame().isNull() || rig.Crossings(rig.Plot().LastFrame(), cyan) < 39))
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_NEAR(rig.Crossings(rig.Plot().LastFrame(), cyan), 40, 1);
  rig.centre.StopCH1();
  EXPECT_EQ(rig.Crossings(rig.Render(), cyan), 0);  // the track went with the channel
}
