#pragma once
// The recorder's view (tab "数据记录仪"). The plot and its commands come
// with the recorder's own work.

#include "framework/Document.h"
#include "framework/View.h"

class CJlyView : public CView {
  Q_OBJECT
 public:
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("数据记录仪"));
  }
};
