#pragma once
// A document: a command target with a title and the views that show it.
// Created by its template (CMultiDocTemplate), which owns it.

#include <QString>
#include <vector>

#include "framework/CmdTarget.h"

class CView;
class CMultiDocTemplate;

class CDocument : public CCmdTarget {
 public:
  CDocument() = default;
  ~CDocument() override;

  const QString& GetTitle() const { return m_strTitle; }
  // Sets the title; the frames of its views show it (the tab label).
  virtual void SetTitle(const QString& title);

  CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  const std::vector<CView*>& GetViews() const { return m_views; }
  void AddView(CView* view);
  void RemoveView(CView* view);

  // New-document handling; false refuses the new document.
  virtual bool OnNewDocument() { return true; }
  // Closes every frame of its views, then the template deletes the document.
  virtual void OnCloseDocument();

  // Asks every view but the sender to update itself.
  void UpdateAllViews(CView* sender);

  // Own handlers, then the template's.
  bool OnCmdMsg(int id, CCmdUI* pCmdUI) override;

 private:
  friend class CMultiDocTemplate;
  QString m_strTitle;
  CMultiDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_views;
};
