#pragma once
// A toolbar button with a drop-down menu: clicking its face sends its command,
// the arrow opens the menu, whose items send their own command ids (the
// action's data) through the toolbar. Default: no command (-1), no menu, no
// image.

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "app/CFilePropertyToolBar.h"

class CClassViewMenuButton : public QToolButton {
  Q_OBJECT

 public:
  CClassViewMenuButton();
  CClassViewMenuButton(int id, QMenu* menu, const QIcon& image);

  int GetCommandId() const { return m_id; }
  void SetCommandId(int id) { m_id = id; }
  // The menu is not owned (the pane keeps its menus).
  void SetMenu(QMenu* menu);
  QMenu* GetMenu() const { return m_popup; }
  void SetImage(const QIcon& image);
  void AttachToolBar(CFilePropertyToolBar* bar) { m_bar = bar; }

 private:
  void Fire(int id);

  int m_id = -1;
  QPointer<QMenu> m_popup;
  QPointer<CFilePropertyToolBar> m_bar;
};
