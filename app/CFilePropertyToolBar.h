#pragma once
// The toolbar inside a docking pane. Its buttons carry command ids; a click
// sends TOOLBAR_COMMAND_MESSAGE (wParam = the id) to the toolbar's owner, and
// the update pass (run when the event loop goes idle, or by OnUpdateCmdUI)
// asks the owner - or the parent when there is no owner - for each button's
// state with TOOLBAR_UPDATE_MESSAGE (wParam = a ToolBarCmdUI*), never the
// main frame; a button nobody updates keeps its state. The toolbar is never offered in the frame's toolbar lists.

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

#include "framework/WinMessage.h"

constexpr int TOOLBAR_COMMAND_MESSAGE = 0x1F01;
constexpr int TOOLBAR_UPDATE_MESSAGE = 0x1F02;

// One button's state in an update pass. The receiver sets handled when it has
// an update handler for the id.
struct ToolBarCmdUI {
  int id = 0;
  bool enabled = true;
  bool checked = false;
  bool handled = false;
  void Enable(bool on = true) {
    enabled = on;
    handled = true;
  }
  void SetCheck(bool on = true) {
    checked = on;
    handled = true;
  }
};

class CClassViewMenuButton;
class QComboBox;

class CFilePropertyToolBar : public QToolBar {
 public:
  explicit CFilePropertyToolBar(QWidget* parent = nullptr);

  // Where commands and update requests go (the parent when none is set).
  void SetOwner(QObject* owner) { m_owner = owner; }
  QObject* GetCommandTarget() const;

  // Adds a button for a command id (text doubles as tool tip).
  QAction* AddButton(int id, const QString& text, const QIcon& icon = QIcon(), bool checkable = false);
  // Separator between button groups.
  void AddSeparator() { addSeparator(); }
  QAction* FindButton(int id) const;
  QWidget* ButtonWidget(int id) const;
  // Puts a drop-down menu button in place of the button with that id.
  bool ReplaceButton(int id, CClassViewMenuButton* button);
  // Shows the button with that id as its text alone; false when there is none.
  bool SetTextButton(int id, const QString& text);
  // Puts a drop-down list, width pixels wide, with the items and the item at
  // selected chosen, in place of the button with that id; choosing an item
  // sends the id as a command (the list's selection end). Null when there is
  // no such button.
  QComboBox* ReplaceWithComboBox(int id, int width, const QStringList& items, int selected);
  // The drop-down list that stands for that id; null when its button is none.
  QComboBox* FindComboBox(int id) const;

  // Asks the target for every button's state and shows it.
  void OnUpdateCmdUI();
  // Sends a command to the target.
  void SendCommand(int id);

  // Never listed among the frame's toolbars.
  bool AllowShowOnList() const { return false; }

 private:
  QPointer<QObject> m_owner;
};
