/*
 * Sends command ids through the attached toolbar: a click on the face sends the button's own id,
 * and a chosen menu action sends its data.
 */
#include "app/CClassViewMenuButton.h"

#include "app/CFilePropertyToolBar.h"

CClassViewMenuButton::CClassViewMenuButton() {
  setPopupMode(QToolButton::MenuButtonPopup);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(this, &QToolButton::clicked, this, [this] { Fire(m_id); });
}

CClassViewMenuButton::CClassViewMenuButton(int id, QMenu* menu, const QIcon& image) : CClassViewMenuButton() {
  m_id = id;
  SetMenu(menu);
  SetImage(image);
}

void CClassViewMenuButton::SetMenu(QMenu* menu) {
  // Drops the old menu's connection so its items stop firing through this button.
  if (m_popup) disconnect(m_popup, nullptr, this, nullptr);
  m_popup = menu;
  setMenu(menu);
  if (menu)
    connect(menu, &QMenu::triggered, this, [this](QAction* a) {
      if (a->data().isValid()) Fire(a->data().toInt());
    });
}

void CClassViewMenuButton::SetImage(const QIcon& image) { setIcon(image); }

void CClassViewMenuButton::Fire(int id) {
  // The default id -1, or a missing toolbar, sends nothing.
  if (id >= 0 && m_bar) m_bar->SendCommand(id);
}
