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
  m_bCh1On = source.m_bCh1On;
  m_bCh2On = source.m_bCh2On;
  m_bFilterOn = source.m_bFilterOn;
  m_pCh1Filter = source.m_pCh1Filter;
  m_pCh2Filter = source.m_pCh2Filter;
  m_pCombinedFilter = source.m_pCombinedFilter;
  m_nDataSource = source.m_nDataSource;
  NotifyPane();
}

void CSbqFenxiView::FillViewState(AnalysisViewState& state) const {
  CSbqBasicView::FillViewState(state);
  state.dataSource = m_nDataSource;
}

void CSbqFenxiView::OnDraw(QPainter& painter) { painter.fillRect(rect(), Qt::black); }
