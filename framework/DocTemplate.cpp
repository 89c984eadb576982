/*
 * Builds and tracks the documents of one template. OpenDocumentFile asks the three factories for a
 * document, a child frame and a view, links them and hands the frame to an MDI frame. m_docs keeps
 * each document until RemoveDocument deletes it. Document titles come from the '\n'-separated
 * resource string that GetDocString splits, and the destructor closes every document still listed.
 */
#include "framework/DocTemplate.h"

#include <QStringList>
#include <algorithm>

#include "framework/FrameWnd.h"
#include "framework/WinApp.h"
#include "resources/Resources.h"

CMultiDocTemplate::CMultiDocTemplate(int resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId), m_doc(std::move(doc)), m_frame(std::move(frame)), m_view(std::move(view)) {}

CMultiDocTemplate::~CMultiDocTemplate() { CloseAllDocuments(); }

QString CMultiDocTemplate::GetDocString(DocStringIndex index) const {
  QStringList parts = QString::fromStdString(LoadResString(m_nIDResource)).split(QLatin1Char('\n'));
  // An index past the last part yields an empty string: a resource "A\nB" gives "B" for docName
  // (1) and an empty string for fileNewName (2).
  return index < parts.size() ? parts[index] : QString();
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible, CMDIFrameWnd* host) {
  if (!path.isEmpty()) return nullptr;  // no document files
  if (!host) host = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (!host || !m_doc || !m_frame || !m_view) return nullptr;
  CDocument* doc = m_doc();
  if (!doc) return nullptr;
  doc->m_pDocTemplate = this;
  doc->m_strTitle = GetDocString(docName);
  // Listed before OnNewDocument, so RemoveDocument can find and delete the document when it is
  // refused.
  m_docs.push_back(doc);
  if (!doc->OnNewDocument()) {
    RemoveDocument(doc);
    return nullptr;
  }
  CMDIChildWnd* frame = m_frame();
  CView* view = frame ? m_view() : nullptr;
  if (!frame || !view) {
    delete frame;
    RemoveDocument(doc);
    return nullptr;
  }
  frame->SetView(view);
  doc->AddView(view);
  host->MDIAddChild(frame);
  // Runs only after the view has joined its document and the frame has joined the host, so the
  // first update sees both.
  view->OnInitialUpdate();
  frame->OnUpdateFrameTitle();
  if (makeVisible) frame->ActivateFrame();
  return doc;
}

void CMultiDocTemplate::CloseAllDocuments() {
  while (!m_docs.empty()) {
    CDocument* doc = m_docs.back();
    doc->OnCloseDocument();
    RemoveDocument(doc);  // when an override kept it (compares the pointer only)
  }
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
  auto it = std::find(m_docs.begin(), m_docs.end(), doc);
  if (it == m_docs.end()) return;
  m_docs.erase(it);
  doc->m_pDocTemplate = nullptr;
  delete doc;
}
