/*
 * Draws the filter-design view solid black, titles its document when it is first updated, and
 * passes each activation on to the next MDI child.
 */
#include "app/CFilterView.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "framework/Document.h"
#include "framework/FrameWnd.h"

void CFilterView::OnDraw(QPainter& painter) { DrawBlack(painter, rect()); }

void CFilterView::DrawBlack(QPainter& painter, const QRect& area) {
  QBrush old = painter.brush();
  painter.setBrush(Qt::black);
  painter.drawRect(area);
  painter.setBrush(old);
}

void CFilterView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("滤波器设计"));
}

void CFilterView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  if (!activate) return;
  // Queued: the activation in progress finishes first.
  CMDIChildWnd* child = GetParentFrame();
  QPointer<CMDIFrameWnd> frame = child ? child->GetMDIFrame() : nullptr;
  QPointer<CFilterView> self = this;
  // Both pointers are guarded: if the frame or the view is gone, or another view became active
  // meanwhile, nothing switches.
  QTimer::singleShot(0, frame.data(), [frame, self] {
    if (frame && self && frame->GetActiveView() == self) frame->MDINext();
  });
}
