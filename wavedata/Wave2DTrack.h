#pragma once
// The X-Y figure of a display ("李萨如图形"): a fixed number of (x, y) pairs,
// all handed to the plot (no decimation).

#include <cstdint>
#include <vector>

#include "wavedata/AbsWaveTrack.h"

class Wave2DTrack : public AbsWaveTrack {
 public:
  static constexpr const char* kName = "李萨如图形";

  // pointCount >= 1 pairs, all (0, 0) until set.
  Wave2DTrack(int64_t pointCount, const WaveTrackInfo& info, const lineattribute& attr, double xmin,
              double xmax, double ymin, double ymax);

  // (xmin, xmax - xmin) of the figure.
  bool GetExtent(double* start, double* length) const override;
  // Copies count pairs to positions start...; false (nothing changed) when
  // they would not fit.
  bool SetPoints(const double* pairs, int64_t start, int64_t count) override;
  bool SnapTo2DPoint(double* x, double* y) const override;
  bool GetPlot2DPoints(plot2dpoints* points, lineattribute* attrOut) override;

 private:
  double m_xmin, m_xmax, m_ymin, m_ymax;
  std::vector<double> m_pairs;
};
