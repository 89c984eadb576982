/*
 * Buttons are QActions whose data holds a command id, and that id is how buttons are found,
 * replaced, clicked and updated. A click goes to SendCommand, which tries the target's command
 * handlers before falling back to TOOLBAR_COMMAND_MESSAGE. Each time the thread's event loop is
 * about to block, a visible toolbar runs OnUpdateCmdUI, which asks the same target for each
 * button's state in the same two ways.
 */
#include "app/CFilePropertyToolBar.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include "app/CClassViewMenuButton.h"
#include "framework/CmdTarget.h"
#include "framework/CommandIcons.h"

CFilePropertyToolBar::CFilePropertyToolBar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  toggleViewAction()->setVisible(false);
  setIconSize(kToolBarIconSize);
  // This hooks the dispatcher of the toolbar's own thread; a hidden toolbar skips the pass and is
  // refreshed the next time the loop idles while it is visible.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (isVisible()) OnUpdateCmdUI();
    });
}

QObject* CFilePropertyToolBar::GetCommandTarget() const {
  // m_owner is a QPointer, so it reads null once the owner is destroyed, and commands then go to
  // the parent.
  if (m_owner) return m_owner;
  return parent();
}

QAction* CFilePropertyToolBar::AddButton(int id, const QString& text, const QIcon& icon, bool checkable) {
  QAction* a = addAction(icon, text);
  a->setData(id);
  a->setToolTip(text);
  // Without an icon of its own, the button takes the image registered for its command.
  if (icon.isNull()) SetCommandImage(a, id);
  a->setCheckable(checkable);
  connect(a, &QAction::triggered, this, [this, id] { SendCommand(id); });
  return a;
}

QAction* CFilePropertyToolBar::FindButton(int id) const {
  for (QAction* a : actions())
    if (a->data().isValid() && a->data().toInt() == id) return a;
  return nullptr;
}

QWidget* CFilePropertyToolBar::ButtonWidget(int id) const {
  QAction* a = FindButton(id);
  return a ? widgetForAction(a) : nullptr;
}

bool CFilePropertyToolBar::ReplaceButton(int id, CClassViewMenuButton* button) {
  QAction* old = FindButton(id);
  if (!old || !button) return false;
  button->AttachToolBar(this);
  // The button keeps the replaced button's text (its tool tip and the name
  // accessibility tools read) and, without an image of its own, its picture.
  if (button->text().isEmpty()) button->setText(old->text());
  if (button->toolTip().isEmpty()) button->setToolTip(old->toolTip());
  if (button->icon().isNull()) button->setIcon(old->icon());
  button->setIconSize(iconSize());
  // The widget is inserted before the old action and takes over its id so that FindButton finds
  // it; the old action is then removed and deleted on a later event-loop pass.
  QAction* placed = insertWidget(old, button);
  placed->setData(id);
  removeAction(old);
  old->deleteLater();
  return true;
}

void CFilePropertyToolBar::SendCommand(int id) {
  // A target with command handlers takes the command through them; any
  // other target gets it as a message.
  QObject* target = GetCommandTarget();
  if (auto* t = dynamic_cast<CCmdTarget*>(target); t && t->OnCmdMsg(id, nullptr)) return;
  SendWinMessage(target, TOOLBAR_COMMAND_MESSAGE, id);
}

void CFilePropertyToolBar::OnUpdateCmdUI() {
  QObject* target = GetCommandTarget();
  for (QAction* a : actions()) {
    // Separators and any other actions without an id are not updated.
    if (!a->data().isValid()) continue;
    ToolBarCmdUI ui;
    ui.id = a->data().toInt();
    ui.enabled = a->isEnabled();
    ui.checked = a->isChecked();
    if (auto* t = dynamic_cast<CCmdTarget*>(target)) {
      // A handler sees the button's current state and may change it; its result is copied back
      // only when it returns true.
      CCmdUI cui(ui.id);
      cui.m_enabled = ui.enabled;
      cui.m_checked = ui.checked;
      if (t->OnCmdMsg(ui.id, &cui)) {
        ui.enabled = cui.m_enabled;
        ui.checked = cui.m_checked;
        ui.handled = true;
      }
    }
    // ui is a local, so the receiver has to fill it during this call.
    if (!ui.handled) SendWinMessage(target, TOOLBAR_UPDATE_MESSAGE, reinterpret_cast<WPARAM>(&ui));
    // A button whose target has no update handler keeps its state.
    if (!ui.handled) continue;
    const bool enabled = ui.enabled;
    if (a->isEnabled() != enabled) a->setEnabled(enabled);
    if (a->isCheckable() && a->isChecked() != ui.checked) a->setChecked(ui.checked);
    // A replacing drop-down button's widget follows its action's enabled state.
    if (auto* b = qobject_cast<CClassViewMenuButton*>(widgetForAction(a))) b->setEnabled(enabled);
  }
}
