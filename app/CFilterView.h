#pragma once
// The view of the filter-design tab: black, titled "滤波器设计", and never
// the active view (an activation is passed on to the next tab).

#include "framework/View.h"

class CFilterView : public CView {
  Q_OBJECT
 public:
  void OnDraw(QPainter& painter) override;
  // The drawing of this view, shared with the oscilloscope tab's view: the
  // whole area black.
  static void DrawBlack(QPainter& painter, const QRect& area);
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
};
