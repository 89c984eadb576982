// A recorder-like data thread reads and scrolls the X range while the UI
// thread drags and zooms the plot: every range a reader sees is whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <atomic>
#include <cmath>
#include <thread>

#include "plot/AdvMathPlot.h"
#include "plot/AdvPlot.h"
#include "plot/ScaleLadder.h"

namespace {
bool IsLadderSpan(double width) {
  for (double s : ScaleLadder)
    if (std::fabs(width - 10 * s) <= 10 * s * 1e-9) return true;
  return false;
}
}  // namespace

TEST(AdvPlotRanges, DataThreadSeesWholeRangesWhileTheUserDrags) {
  AdvPlot plot;
  plot.resize(880, 480);
  plot.SetXRange(0, 1e7, false, false);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread sink([&] {
    for (int i = 0; i < 4000; ++i) {
      double a = 0, b = 0;
      plot.GetXRange(&a, &b);
      if (!IsLadderSpan(b - a)) torn.fetch_add(1);
      plot.ScrollX((b - a) / 10);
      if (i % 500 == 0) plot.SetXRange(0, 1e7, true, false);
    }
    done = true;
  });
  auto send = [&](QEvent::Type t, int x, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(t, QPointF(x, 200), QPointF(x, 200), b, held, Qt::NoModifier);
    QApplication::sendEvent(&plot, &e);
  };
  // The user keeps dragging and zooming for as long as the data thread runs.
  for (int round = 0; round < 100000 && !done.load(); ++round) {
    send(QEvent::MouseButtonPress, 400, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, 300, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, 400, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 400, Qt::LeftButton, Qt::NoButton);
    plot.ZoomInXCentred(false);
    plot.ZoomOutXCentred(false);
  }
  sink.join();
  EXPECT_EQ(torn.load(), 0);
}

// The analysis view sets a new base range from the calculation thread while
// the user zooms and paints: every range seen belongs to one zoom factor of
// that base range.
TEST(AdvPlotRanges, SpectrumRangeStaysWholeWhileTheCalculationThreadResetsIt) {
  AdvMathPlot plot;
  plot.resize(880, 480);
  plot.SetXRange(0, 24000, false, false);
  std::atomic<bool> done{false};
  std::thread calc([&] {
    for (int i = 0; i < 3000; ++i) plot.SetXRange(0, 24000, false, true);
    done = true;
  });
  int torn = 0;
  for (int round = 0; round < 100000 && !done.load(); ++round) {
    plot.ZoomInXCentred(false);
    plot.ZoomInX(false);
    plot.MoveLeft(1, false);
    const MathXRange r = plot.GetMathXRange();
    const double shown = r.maximum - r.minimum, wanted = r.zoomFactor * (r.baseMaximum - r.baseMinimum);
    // The outer multiples widen each end by less than one division count.
    if (r.baseMinimum != 0 || r.baseMaximum != 24000 || shown < wanted || shown > wanted + 20) ++torn;
    if (round % 50 == 0) {
      QImage frame;
      plot.RenderFrame(&frame);
    }
  }
  calc.join();
  EXPECT_EQ(torn, 0);
}
