/*
 * Keeps documents and views linked both ways. A document holds its views in m_views and each view
 * points back through m_pDocument; AddView, RemoveView and both destructors keep the two sides in
 * step. Closing a document deletes each view's child frame (or the bare view), then lets the
 * template delete the document. Commands flow from view to document to template, and a view finds
 * its frame by walking up its widget parents.
 */
#include <QPainter>
#include <algorithm>

#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/View.h"

// ---- CDocument

CDocument::~CDocument() {
  for (CView* v : m_views) v->m_pDocument = nullptr;
}

void CDocument::SetTitle(const QString& title) {
  m_strTitle = title;
  for (CView* v : m_views)
    if (CMDIChildWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle();
}

void CDocument::AddView(CView* view) {
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  // A view belongs to one document at a time, so it first leaves its previous one.
  if (view->m_pDocument && view->m_pDocument != this) view->m_pDocument->RemoveView(view);
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  view->m_pDocument = nullptr;
}

void CDocument::OnCloseDocument() {
  // Deleting a frame deletes its view, which leaves m_views.
  while (!m_views.empty()) {
    // Each pass unlinks the front view before deleting it, so the loop ends and the view's
    // destructor finds nothing left to remove.
    CView* v = m_views.front();
    CMDIChildWnd* f = v->GetParentFrame();
    RemoveView(v);
    if (f)
      delete f;
    else
      delete v;
  }
  if (m_pDocTemplate)
    m_pDocTemplate->RemoveDocument(this);  // deletes this
  else
    delete this;
}

void CDocument::UpdateAllViews(CView* sender) {
  // Iterates a copy, so views added or removed by an OnUpdate handler don't disturb the loop.
  std::vector<CView*> views = m_views;
  for (CView* v : views)
    if (v != sender) v->OnUpdate(sender);
}

bool CDocument::OnCmdMsg(int id, CCmdUI* pCmdUI) {
  if (HandleOwnCommand(id, pCmdUI)) return true;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, pCmdUI);
}

// ---- CView

CView::CView(QWidget* parent) : QWidget(parent) {}

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
  // Clears the frame's view pointer, so the frame's destructor does not delete this view a second
  // time.
  if (CMDIChildWnd* f = GetParentFrame()) f->ViewDestroyed(this);
}

CMDIChildWnd* CView::GetParentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) return f;
  return nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr); }

void CView::OnUpdate(CView*) { update(); }

bool CView::OnCmdMsg(int id, CCmdUI* pCmdUI) {
  if (HandleOwnCommand(id, pCmdUI)) return true;
  return m_pDocument && m_pDocument->OnCmdMsg(id, pCmdUI);
}

void CView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  OnDraw(p);
}
