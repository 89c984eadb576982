#pragma once
// The placeholder view of the oscilloscope tab (tab "数字存储示波器"); the
// oscilloscope itself lives in its own frame. Its client area is black, drawn
// as the filter-design tab's view draws its own.

#include "app/CFilterView.h"
#include "framework/Document.h"
#include "framework/View.h"

class CSbqView : public CView {
 public:
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("数字存储示波器"));
  }
  void OnDraw(QPainter& painter) override { CFilterView::DrawBlack(painter, rect()); }
};
