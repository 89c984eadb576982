/*
 * Exposes the property grid to Qt accessibility as a Tree. GridAccessible lists the grid's visible
 * rows as its children and, while one is open, adds the in-place line edit or combo after them.
 * Each row child comes from the grid's AccessibleRow. A RowAccessible reads its name, value, role
 * and state from the PropertyGridProperty and turns accessibility actions into ActOnRow calls on
 * the grid. Every row query first checks isValid, so a row the grid no longer holds reports empty
 * text, NoRole and an invalid state.
 */
#include "framework/PropertyGridAccessible.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>

#include "framework/AccessibleFactory.h"
#include "framework/PropertyGrid.h"

namespace {

using Action = PropertyGridCtrl::RowAction;

// A row interface with no QObject behind it, since object() returns null. It also serves the
// action interface through interface_cast.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  RowAccessible(PropertyGridCtrl* grid, PropertyGridProperty* row) : m_grid(grid), m_row(row) {}

  // The row pointer is only read once the grid says it still holds it.
  bool isValid() const override { return m_grid && m_grid->Contains(m_row); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    // The parent is the interface the accessibility factory gives for the grid widget.
    return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  // Groups are leaves here too: their shown sub-rows are siblings among the grid's visible rows,
  // not children.
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    switch (t) {
      case QAccessible::Name:
        return m_row->GetName();
      case QAccessible::Value:
        // Check rows leave the value empty because the checked state carries it; groups have no
        // value.
        return m_row->IsGroup() || m_row->HasCheckBox() ? QString() : m_row->FormatProperty();
      case QAccessible::Description:
        return m_row->GetDescription();
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = m_row->GetRect();
    // GetRect is in viewport coordinates and only its corner is mapped. For example, a row at
    // (0,40) in a viewport whose origin is at screen (300,200) reports (300,240) with the same
    // size.
    return QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
  }

  // The order decides mixed rows: a group with a check box is a TreeItem, a list row with a button
  // is a ComboBox, and a row becomes a Button only when it has no value editor.
  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::NoRole;
    if (m_row->IsGroup()) return QAccessible::TreeItem;
    if (m_row->HasCheckBox()) return QAccessible::CheckBox;
    if (m_row->IsList()) return QAccessible::ComboBox;
    if (m_row->HasButton() && !m_row->HasValueEditor()) return QAccessible::Button;
    return QAccessible::Cell;
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.disabled = !m_row->IsEnabled() || !m_grid->isEnabled();
    s.focusable = s.selectable = true;
    s.selected = m_row->IsSelected();
    // A row counts as focused only when it is selected and the grid holds keyboard focus, which
    // matches GridAccessible::focusChild.
    s.focused = s.selected && m_grid->hasFocus();
    const QRect r = m_row->GetRect();
    // The row is offscreen when scrolled wholly out of the viewport. With a viewport 300 high, a
    // row whose top is 300 is offscreen and one whose top is 299 is not.
    s.offscreen = r.bottom() < 0 || r.top() >= m_grid->viewport()->height();
    if (m_row->HasCheckBox()) {
      s.checkable = true;
      s.checked = m_row->GetCheck();
    }
    if (m_row->GetSubItemsCount() > 0) {
      s.expandable = true;
      s.expanded = m_row->IsExpanded();
      s.collapsed = !m_row->IsExpanded();
    }
    if (m_row->IsList()) s.hasPopup = true;
    s.editable = CanEdit();
    // Groups, check rows and list rows are never read-only because they have their own actions.
    // editable and readOnly are never both set, since readOnly needs !CanEdit().
    s.readOnly = !m_row->IsGroup() && !m_row->HasCheckBox() && !CanEdit() && !m_row->IsList();
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // Focus is always offered, and so is folding when the row has sub-items, even on a disabled row.
  // Every other action needs an enabled row.
  QStringList actionNames() const override {
    QStringList names;
    if (!isValid()) return names;
    names << setFocusAction();
    if (m_row->GetSubItemsCount() > 0) names << pressAction();
    if (!m_row->IsEnabled()) return names;
    if (m_row->HasCheckBox()) names << toggleAction();
    if (m_row->IsList()) names << showMenuAction();
    if (CanEdit()) names << PropertyGridEditAction();
    if (m_row->HasButton() && !m_row->IsList()) names << pressAction();
    return names;
  }

  void doAction(const QString& name) override {
    // Only advertised names run, so a disabled row cannot be toggled or edited by naming the
    // action directly.
    if (!isValid() || !actionNames().contains(name)) return;
    if (name == setFocusAction())
      m_grid->ActOnRow(m_row, Action::Select);
    else if (name == toggleAction())
      m_grid->ActOnRow(m_row, Action::Toggle);
    else if (name == showMenuAction())
      m_grid->ActOnRow(m_row, Action::OpenList);
    else if (name == PropertyGridEditAction())
      m_grid->ActOnRow(m_row, Action::Edit);
    else if (name == pressAction())
      m_grid->ActOnRow(m_row, m_row->GetSubItemsCount() > 0 ? Action::Fold : Action::PressButton);
  }

  // No key bindings are reported for any action.
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // In-place text editing needs a value editor on a row that is neither a group nor a list. A spin
  // row counts as editable even when free editing is not allowed.
  bool CanEdit() const {
    return !m_row->IsGroup() && !m_row->IsList() && m_row->HasValueEditor() &&
           (m_row->IsAllowEdit() || m_row->HasSpin());
  }

  // Becomes null when the grid is destroyed. m_row is a raw pointer and is only used after
  // Contains confirms it.
  QPointer<PropertyGridCtrl> m_grid;
  PropertyGridProperty* m_row;
};

// The grid: its shown rows, then the in-place editor while one is open.
class GridAccessible : public QAccessibleWidget {
 public:
  explicit GridAccessible(PropertyGridCtrl* grid) : QAccessibleWidget(grid, QAccessible::Tree) {}

  int childCount() const override {
    // For example, 5 visible rows with an editor open give 6 children, and the editor is index 5.
    return static_cast<int>(Grid()->VisibleRows().size()) + (Editor() ? 1 : 0);
  }
  QAccessibleInterface* child(int index) const override {
    const auto rows = Grid()->VisibleRows();
    if (index >= 0 && index < static_cast<int>(rows.size()))
      return Grid()->AccessibleRow(rows[static_cast<size_t>(index)]);
    if (index == static_cast<int>(rows.size()) && Editor()) return QAccessible::queryAccessibleInterface(Editor());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const auto rows = Grid()->VisibleRows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (Grid()->AccessibleRow(rows[i]) == child) return static_cast<int>(i);
    // The editor is matched by its QObject, since row interfaces return a null object().
    if (Editor() && child->object() == Editor()) return static_cast<int>(rows.size());
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    if (QWidget* e = Editor(); e && e->hasFocus()) return QAccessible::queryAccessibleInterface(e);
    if (!Grid()->hasFocus() || !Grid()->GetCurSel()) return nullptr;
    return Grid()->AccessibleRow(Grid()->GetCurSel());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // childAt receives screen coordinates; they are mapped into the viewport for HitTest. Only
    // rows are hit-tested, so the editor is never returned here.
    const QPoint p = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
    if (PropertyGridProperty* row = Grid()->HitTest(p)) return Grid()->AccessibleRow(row);
    return nullptr;
  }

 private:
  // widget() is the grid passed to the constructor.
  PropertyGridCtrl* Grid() const { return static_cast<PropertyGridCtrl*>(widget()); }
  QWidget* Editor() const {
    // An open line edit is chosen before the combo.
    if (QLineEdit* e = Grid()->InPlaceEdit()) return e;
    return Grid()->InPlaceCombo();
  }
};

}  // namespace

void InstallPropertyGridAccessibility() { InstallAccessibleFactory<PropertyGridCtrl, GridAccessible>(); }

// doAction and actionNames compare against this same string.
QString PropertyGridEditAction() { return QStringLiteral("Edit"); }

QAccessibleInterface* NewPropertyGridRowAccessible(PropertyGridCtrl* grid, PropertyGridProperty* row) {
  return new RowAccessible(grid, row);
}
