/*
 * These tests drive the plot from several threads. The first calls Invalidate 2000 times from
 * another thread; nothing may paint on that thread, and the queued requests must merge into at
 * most two repaints on the UI thread. The second has one thread write axis ranges and read-outs
 * under the plot's recursive lock and another add and remove a track, while the UI thread renders
 * 30 frames. Every one of those frames must succeed. PumpUntil runs the event loop so that queued
 * repaints can happen.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

#include "PlotFixture.h"

using namespace plotfx;

namespace {

// Runs the event loop until pred() holds or the time is up.
template <typename Pred>
bool PumpUntil(Pred pred, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return pred();
}

}  // namespace

TEST(AdvPlotThreads, InvalidationFromOtherThreadsIsQueuedAndMerged) {
  WaveMng mng(nullptr);
  TestPlot plot;
  plot.SetWaveMng(&mng);
  plot.resize(400, 300);
  plot.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
  ASSERT_TRUE(PumpUntil([&] { return plot.frames > 0; }));
  // The predicate never holds, so this pumps for the full 50 ms and lets late paints land before
  // frames is reset.
  PumpUntil([] { return false; }, 50);
  plot.frames = 0;
  std::thread t([&] {
    for (int i = 0; i < 2000; ++i) plot.Invalidate();
  });
  t.join();
  EXPECT_EQ(plot.frames, 0);  // nothing painted on the other thread
  ASSERT_TRUE(PumpUntil([&] { return plot.frames > 0; }));
  PumpUntil([] { return false; }, 50);
  // 2000 invalidations may give one or two paints, but no more.
  EXPECT_LE(plot.frames, 2);  // merged into one repaint
}

TEST(AdvPlotThreads, DataThreadsWriteRangesAndTextsWhileThePlotPaints) {
  WaveMng mng(nullptr);
  TestPlot plot;
  plot.SetWaveMng(&mng);
  plot.resize(640, 400);
  ASSERT_TRUE(AddTrack(mng, "CH1", 0xFFFF00, -1, Ramp(4000, -400, 0.2)));
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i) {
      {
        // As a view does on the calculation thread: ranges and texts under
        // the plot's lock, the setters taking it again.
        std::lock_guard<std::recursive_mutex> g(plot.Lock());
        YAxisInfo& l = plot.LeftAxis();
        // NiceRange derives the minimum, maximum and ladder index from the raw bounds; the bounds
        // vary with i so each pass writes a new range.
        AdvPlot::NiceRange(&l.minimum, &l.maximum, &l.ladderIndex, l.divisions, -400 - i % 50, 400 + i % 70);
        YAxisInfo& r = plot.RightAxis();
        AdvPlot::NiceRange(&r.minimum, &r.maximum, &r.ladderIndex, r.divisions, -1, 1 + i % 5);
        plot.XAxis().minimum = 0, plot.XAxis().maximum = 4000 + i % 100;
        plot.SetReadoutTopLeft("CH1 " + std::to_string(i), true);
      }
      plot.Invalidate();
      writes.fetch_add(1);
    }
  });
  std::thread tracks([&] {
    for (int i = 0; !stop.load(); ++i) {
      // CH2 is added on even passes and removed on odd ones, so the paints see the track list
      // change.
      if (i % 2 == 0)
        AddTrack(mng, "CH2", 0x00FF00, 1, Constant(2000, i % 3));
      else
        mng.RemoveTrack("CH2");
    }
  });
  int painted = 0;
  for (int k = 0; k < 30; ++k) {
    QImage img;
    if (plot.RenderFrame(&img)) ++painted;
    QCoreApplication::processEvents();
  }
  PumpUntil([&] { return writes.load() > 10; });
  stop = true;
  writer.join();
  tracks.join();
  QCoreApplication::processEvents();
  // Each of the 30 renders must succeed while both threads are writing.
  EXPECT_EQ(painted, 30);
  EXPECT_GT(writes.load(), 10);
}
