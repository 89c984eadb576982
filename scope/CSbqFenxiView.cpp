#include "scope/CSbqFenxiView.h"

#include <QPainter>

#include "framework/Document.h"

CSbqFenxiView::~CSbqFenxiView() {
  m_bClosing = true;
  NotifyPaneInactive();
}

void CSbqFenxiView::OnInitialUpdate() {
  CSbqBasicView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("分析"));
}

void CSbqFenxiView::CopyStateFrom(const CSbqFenxiView& source) {
  CopyChannelState(source);
  m_nDataSource = source.m_nDataSource;
  NotifyPane();
}

void CSbqFenxiView::FillViewState(AnalysisViewState& state) const {
  CSbqBasicView::FillViewState(state);
  state.dataSource = m_nDataSource;
}

void CSbqFenxiView::OnDraw(QPainter& painter) { painter.fillRect(rect(), Qt::black); }
