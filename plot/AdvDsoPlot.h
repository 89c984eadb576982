#pragma once
// The plot control as an oscilloscope screen: X in nanoseconds on a time
// base of whole ladder steps (1 ns per division at the finest), Y in mV or V
// (units on) or plain numbers, every axis captioned with its scale per
// division ("…/格"), plain labels in the axis's unit, Y zooms between the
// ladder indices 15 and 57, and the cross-hair read-out with units at every
// paint. Everything else is AdvPlot.

#include "plot/AdvPlot.h"
#include "plot/DsoScale.h"

class AdvDsoPlot : public AdvPlot {
  Q_OBJECT

 public:
  static constexpr LadderBounds kYZoomBounds{15, 57};
  static constexpr LadderBounds kXZoomBounds{30, 65};

  explicit AdvDsoPlot(QWidget* parent = nullptr) : AdvPlot(parent) {}

  void SetUnits(bool on);
  bool GetUnits() const { return m_units; }

  void SetXRange(double minimum, double maximum, bool snapUp, bool redraw) override;

  // The read-out lines the last paint drew (empty when it drew none).
  std::string LastReadoutX() const { return m_readoutX; }
  std::string LastReadoutY() const { return m_readoutY; }

 protected:
  LadderBounds XZoomBounds() const override { return kXZoomBounds; }
  LadderBounds YZoomBounds() const override { return kYZoomBounds; }
  // The axes label in the screen's units: plain numbers, captioned per division.
  AxisLabelScale YLabelScale(YAxisInfo& axis) override;
  AxisLabelScale XLabelScale(XAxisInfo& axis) override;
  bool DrawTrackReadout(QPainter& p) override;

 private:
  bool m_units = false;
  std::string m_readoutX, m_readoutY;
};
