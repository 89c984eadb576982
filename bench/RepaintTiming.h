#pragma once
// What the recorder's benchmarks share: the timing of a plot's full zoom-out
// repaint.
//
// TimeZoomOutRepaints paints the plot's whole X range 0..total, each paint
// at a slightly other window so that no column comes from a cache, and
// measures each paint in processor time of the painting thread. The first
// paints of a process load fonts and settle the allocator's large-block
// handling; they are painted first and not counted.

#include <time.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "RatioReporter.h"
#include "plot/AdvPlot.h"

struct RepaintTimes {
  double medianMs = NAN, meanMs = NAN, worstMs = NAN;
  int width = 0, height = 0;  // of the frame painted
};

inline RepaintTimes TimeZoomOutRepaints(AdvPlot* plot, double total, int paints = 30) {
  RepaintTimes t;
  QImage frame;
  for (int i = 0; i < 5; ++i) {
    plot->SetXRange(0, total * (0.5 + 0.01 * i), false, false);
    plot->RenderFrame(&frame);
  }
  std::vector<double> ms;
  for (int i = 0; i < paints; ++i) {
    plot->SetXRange(0, total * (1.0 + 0.01 * i), false, false);
    const double c0 = benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID);
    if (!plot->RenderFrame(&frame)) break;
    ms.push_back((benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID) - c0) * 1e3);
  }
  if (ms.empty()) return t;
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  t.medianMs = ms[ms.size() / 2];
  t.meanMs = sum / static_cast<double>(ms.size());
  t.worstMs = ms.back();
  t.width = frame.width(), t.height = frame.height();
  return t;
}
