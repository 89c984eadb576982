#pragma once
// A document template: a string resource id plus the factories of its
// document, child frame and view. Opening a document builds the trio and
// places the frame in an MDI frame (the application's main window unless
// another is given). The template owns its documents.
//
//   auto* t = new CMultiDocTemplate(130, NewObject<CVelmDoc>, NewObject<CHsfChildFrame>,
//                                   NewObject<CHsfsqView>);
//   app->AddDocTemplate(t);
//   t->OpenDocumentFile({});                  // a new document, shown
//   CHsfsqView* v = t->FindFirstView<CHsfsqView>();

#include <QString>
#include <functional>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/Document.h"
#include "framework/View.h"

class CMDIChildWnd;
class CMDIFrameWnd;

// A factory function for any default-constructible class.
template <class T>
T* NewObject() {
  return new T();
}

class CMultiDocTemplate : public CCmdTarget {
 public:
  using DocFactory = std::function<CDocument*()>;
  using FrameFactory = std::function<CMDIChildWnd*()>;
  using ViewFactory = std::function<CView*()>;

  // The indexes of the '\n'-separated document strings of the resource.
  enum DocStringIndex { windowTitle = 0, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  CMultiDocTemplate(int resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
  ~CMultiDocTemplate() override;

  int GetResourceId() const { return m_nIDResource; }
  QString GetDocString(DocStringIndex index) const;

  // Opens a new document (path empty; there are no document files, so a path
  // fails) and returns it, null on failure. makeVisible activates its frame
  // through CMDIChildWnd::ActivateFrame. host null = the application's main window.
  CDocument* OpenDocumentFile(const QString& path, bool makeVisible = true, CMDIFrameWnd* host = nullptr);

  // The documents in the order they were opened.
  const std::vector<CDocument*>& GetDocuments() const { return m_docs; }
  // The first view of class V over the documents (in order) and their views.
  template <class V>
  V* FindFirstView() const {
    for (CDocument* d : m_docs)
      for (CView* v : d->GetViews())
        if (auto* w = dynamic_cast<V*>(v)) return w;
    return nullptr;
  }

  // Closes every document (frames and views included).
  void CloseAllDocuments();
  // Takes the document out of the list and deletes it.
  void RemoveDocument(CDocument* doc);

 private:
  int m_nIDResource;
  DocFactory m_doc;
  FrameFactory m_frame;
  ViewFactory m_view;
  std::vector<CDocument*> m_docs;
};
