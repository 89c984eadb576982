#pragma once
// The plot control as an X-Y plot: every track is a list of (x, y) points,
// x on the bottom axis and y on the left axis, drawn joined in order with a
// small mark at each point that the figure leaves toward the left or
// upward. There is no range selection; the wheel over the plot area zooms
// the left axis about its centre and X at the last click together. The
// cross-hair read-out snaps to the nearest point of the figure at every
// paint. Everything else is AdvPlot.

#include "plot/AdvPlot.h"
#include "plot/AxisFormat.h"
#include "wavedata/plotpoints.h"

class Adv2DPlot : public AdvPlot {
  Q_OBJECT

 public:
  explicit Adv2DPlot(QWidget* parent = nullptr) : AdvPlot(parent) {}

  bool CanSelectRange() const override { return false; }
  void ZoomToSelection(bool) override {}
  void WheelZoomPlot(bool in) override;

  // The read-out lines the last paint drew (empty when it drew none).
  AxisText LastReadoutX() const { return m_readoutX; }
  AxisText LastReadoutY() const { return m_readoutY; }

 protected:
  bool DrawTracks(QPainter& p, QImage& frame, const IRect& plot) override;
  bool DrawTrackReadout(QPainter& p) override;

 private:
  plot2dpoints m_points;  // reused from paint to paint (under the lock)
  AxisText m_readoutX, m_readoutY;
};
