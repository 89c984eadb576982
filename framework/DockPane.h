#pragma once
// The base of every docking pane: a QDockWidget whose client area is drawn,
// sized and right-clicked through virtual handlers (OnCreate, OnSize,
// OnPaint, OnContextMenu), that receives window messages (OnWinMessage) and
// offers the hook for the shared pane menu (OnShowControlBarMenu, on a
// right-click of the caption).

#include <QDockWidget>
#include <QRect>

#include "framework/WinMessage.h"

class QPainter;

class DockPane : public QDockWidget {
 public:
  explicit DockPane(QWidget* parent = nullptr);
  ~DockPane() override;

  // Makes the pane's window: caption, parent, id, then OnCreate. False (and
  // the pane stays unusable) when OnCreate returns -1.
  bool Create(const QString& title, QWidget* parent, int id);
  bool IsCreated() const { return m_created; }
  int GetDlgCtrlID() const { return m_id; }
  // The client area, parent of the pane's controls, and its rectangle.
  QWidget* Client() const { return m_client; }
  QRect GetClientRect() const;
  // Runs OnDestroy once (the pane's window is going).
  void DestroyWindow();

 protected:
  virtual int OnCreate() { return 0; }
  virtual void OnSize(int cx, int cy) {}
  // Paints the client area; the default fills it with the pane background.
  virtual void OnPaint(QPainter& painter, const QRect& paintBox);
  // A right-click in the client area; true when the pane swallowed it.
  virtual bool OnContextMenu(const QPoint& globalPos) { return false; }
  // A right-click on the caption: the shared pane menu.
  virtual void OnShowControlBarMenu(const QPoint& globalPos) {}
  // A window message sent or posted to the pane; true when handled.
  virtual bool OnWinMessage(WinMessage& message) { return false; }
  virtual void OnDestroy() {}

  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class ClientArea;
  friend class ClientArea;

  QWidget* m_client;
  int m_id = 0;
  bool m_created = false;
  bool m_destroyed = false;
};
