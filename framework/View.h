#pragma once
// A view: a widget that shows a document inside a child frame.

#include <QWidget>

#include "framework/CmdTarget.h"

class CDocument;
class CMDIChildWnd;
class QPainter;

class CView : public QWidget, public CCmdTarget {
  Q_OBJECT
 public:
  explicit CView(QWidget* parent = nullptr);
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // The child frame that holds the view (null before it is placed).
  CMDIChildWnd* GetParentFrame() const;

  // Called once by the template after the trio is built: OnUpdate by default.
  virtual void OnInitialUpdate();
  // The document changed; the default repaints.
  virtual void OnUpdate(CView* sender);
  // The view became (activate) or stopped being the active view of its frame.
  virtual void OnActivateView(bool activate, CView* activated, CView* deactivated) {}
  // Paints the view; called from paintEvent.
  virtual void OnDraw(QPainter& painter) {}

  // Own handlers, then the document's.
  bool OnCmdMsg(int id, CCmdUI* pCmdUI) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};
