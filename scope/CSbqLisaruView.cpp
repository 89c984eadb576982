#include "scope/CSbqLisaruView.h"

#include <QPainter>

#include "framework/Document.h"

CSbqLisaruView::~CSbqLisaruView() {
  m_bClosing = true;
  NotifyPaneInactive();
}

void CSbqLisaruView::OnInitialUpdate() {
  CSbqBasicView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("李萨如图形"));
}

void CSbqLisaruView::CopyStateFrom(const CSbqLisaruView& source) {
  m_bCh1On = source.m_bCh1On;
  m_bCh2On = source.m_bCh2On;
  m_nDigits = source.m_nDigits;
  NotifyPane();
}

void CSbqLisaruView::FillViewState(AnalysisViewState& state) const {
  CSbqBasicView::FillViewState(state);
  state.digits = m_nDigits;
}

void CSbqLisaruView::OnDraw(QPainter& painter) { painter.fillRect(rect(), Qt::black); }
