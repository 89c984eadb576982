#pragma once
// The plot control of spectra and correlations: an X axis of frequencies or
// lags that is not on the scale ladder. The view sets a base range, whose
// ends go to whole multiples of the division count; the X zooms halve or
// double a zoom factor between 1/32 and 32 of it, moves go by one division,
// and the X labels and read-out are plain numbers. The Y axes, the traces
// and the mouse are AdvPlot's.

#include "plot/AdvPlot.h"
#include "plot/AxisFormat.h"
#include "plot/MathRanges.h"

class AdvMathPlot : public AdvPlot {
  Q_OBJECT

 public:
  explicit AdvMathPlot(QWidget* parent = nullptr) : AdvPlot(parent) {}

  // The snap flag is not used: the ends go to their outer multiples and the
  // zoom factor to 1. Takes the lock; may be called from a data thread.
  void SetXRange(double minimum, double maximum, bool snapUp, bool redraw) override;
  void MoveLeft(int32_t count, bool redraw) override;
  void MoveRight(int32_t count, bool redraw) override;
  void ZoomToSelection(bool redraw) override;
  void ZoomInX(bool redraw) override;
  void ZoomOutX(bool redraw) override;
  void ZoomInXAtPoint(bool redraw) override;
  void ZoomOutXAtPoint(bool redraw) override;
  void ZoomInXCentred(bool redraw) override;
  void ZoomOutXCentred(bool redraw) override;

  // The X range with its zoom factor and base range, read under the lock.
  MathXRange GetMathXRange();

  // The read-out lines the last paint drew (empty when it drew none).
  AxisText LastReadoutX() const { return m_readoutX; }
  AxisText LastReadoutY() const { return m_readoutY; }

 protected:
  AxisLabelScale XLabelScale(XAxisInfo& axis) override;
  bool DrawTrackReadout(QPainter& p) override;

 private:
  MathXRange MathRangeLocked();
  void StoreMathRange(const MathXRange& r);
  // Runs one change of the X range under the lock; invalidates the whole
  // window when it changed something and redraw is set.
  template <class F>
  void ChangeX(bool redraw, F&& change);

  AxisText m_readoutX, m_readoutY;
};
