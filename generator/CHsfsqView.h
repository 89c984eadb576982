#pragma once
// The generator's view (tab "函数发生器"): one oscilloscope screen over the
// whole view, drawing the tracks "CH1" (cyan, left axis) and "CH2" (red,
// right axis) of the generator centre, which the output fills after every
// change. It carries the plot commands (zoom, move, tracking, selection,
// drag, save) and answers the plot's right click with popup menu 346.

#include <QString>

#include "framework/View.h"
#include "plot/AdvDsoPlot.h"

class HsfMngCenter;

class CHsfsqView : public CView {
  Q_OBJECT
 public:
  static constexpr int kPlotId = 1000;
  static constexpr int kPopupMenuId = 346;

  // center null: the application's generator centre.
  explicit CHsfsqView(HsfMngCenter* center = nullptr);
  ~CHsfsqView() override;

  void OnInitialUpdate() override;
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

  AdvDsoPlot& Plot() { return *m_plot; }
  HsfMngCenter* Center() const { return m_center; }
  // The plot's units (mV and V while calibrated, none otherwise) and the
  // start-up Y range: -5 V..5 V, or -5000..5000 counts; repaints.
  void ShowUnits(bool calibrated);
  // The plot's right click at (x, y) of the plot: popup menu 346 there
  // (shown from the event loop).
  void OnPlotRButton(int x, int y);

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  AdvDsoPlot* m_plot;
  HsfMngCenter* m_center;
  QString m_statusText;  // the generator never sets it
};
