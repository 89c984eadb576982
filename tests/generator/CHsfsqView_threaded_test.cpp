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

// CH2 is drawn in red against the right axis: with the left axis changed,
// the red sine keeps the place and height the right axis gives it. Its
// track says it is the second channel.
TEST(CHsfsqViewPlaying, DrawsTheCh2SineInRedAgainstTheRightAxis) {
  GeneratorViewRig rig;
  const QRgb cyan = qRgb(0, 255, 255), red = qRgb(255, 0, 0);
  rig.centre.AddWave(2, wavekind::Sine, 800, 1000, 0, 0, 0.5);  // 0.8 V, 1 kHz
  ASSERT_TRUE(rig.centre.StartCH2());
  EXPECT_EQ(rig.centre.Tracks().GetTrackColor("CH2"), 0x0000FF);
  EXPECT_EQ(rig.centre.Tracks().GetTrackAxis("CH2"), 1);
  EXPECT_EQ(rig.centre.Tracks().GetTrackChannelCode("CH2"), 4);
  EXPECT_EQ(rig.centre.Tracks().GetTrackChannelCode("CH1"), 0) << "CH1 does not play";
  rig.Plot().LeftAxis().minimum = -1000.0;
  rig.Plot().LeftAxis().maximum = 1000.0;
  const QImage img = rig.Render();
  const int inset = 12;  // the frame and its ticks are red too
  EXPECT_NEAR(rig.Crossings(img, red, inset), 20, 1);
  EXPECT_EQ(rig.Crossings(img, cyan), 0);
  // The red trace spans 1.6 V of the right axis's 10 V, about its middle.
  const IRect r = rig.Plot().PlotRect();
  int top = r.bottom, bottom = r.top;
  for (int y = r.top + inset; y < r.bottom - inset; ++y)
    for (int x = r.left + inset; x < r.right - inset; ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (red & 0xFFFFFF)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GT(bottom, top);
  const double height = r.bottom - r.top;
  EXPECT_NEAR((bottom - top) / height, 0.16, 0.02);
  EXPECT_NEAR((top + bottom) / 2.0, (r.top + r.bottom) / 2.0, 0.02 * height);
  rig.centre.StopCH2();
  EXPECT_EQ(rig.Crossings(rig.Render(), red, inset), 0);
}
