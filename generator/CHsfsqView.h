#pragma once
// The generator's view (tab "函数发生器"). The plot and its commands come
// with the generator's own work.

#include "framework/Document.h"
#include "framework/View.h"

class CHsfsqView : public CView {
  Q_OBJECT
 public:
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("函数发生器"));
  }
};
