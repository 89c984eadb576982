#pragma once
// A tree with its own multiple selection (plain, Ctrl and Shift clicks, Shift
// with the arrow and page keys), used by the data-file panes.
//
// The selection is the set of items in the selected state; the caret item is
// the tree's current item, its own single selection: moving the caret takes
// the selected state from the old caret and gives it to the new one, as a
// single-selection tree does. Every query walks the visible items only (items
// under a collapsed parent are skipped), and collapsing an item deselects all
// its descendants, so the selection never holds an item the user cannot see.
//
// Mouse and key events go to the viewport as in any QTreeWidget; the tree
// reports to its owner through the signals below.

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QTreeWidget>

class CTreeCtrlEx : public QTreeWidget {
  Q_OBJECT

 public:
  // Where a point lies, as HitTest reports it.
  enum HitFlag : unsigned {
    Nowhere = 0,
    OnItemIcon = 1,
    OnItemLabel = 2,
    OnItemButton = 4,  // the expand/collapse button
    OnItemIndent = 8,
    OnItemRight = 16,  // right of the label
    OnItem = OnItemIcon | OnItemLabel,
  };

  explicit CTreeCtrlEx(QWidget* parent = nullptr);
  ~CTreeCtrlEx() override;

  // Selection queries and commands (visible items only).
  int GetSelectedCount() const;
  QTreeWidgetItem* GetFirstSelectedItem() const;
  QTreeWidgetItem* GetNextSelectedItem(QTreeWidgetItem* item) const;
  // Selects the visible items from one end through the other and deselects
  // every other visible item; the caret moves to `to`. False, changing
  // nothing, unless both ends are visible.
  bool SelectRange(QTreeWidgetItem* from, QTreeWidgetItem* to);
  // Clears the selected state of every item (hidden items never have it).
  void ClearSelection();

  // The caret (current) item, and moving it as a single-selection tree does.
  QTreeWidgetItem* GetCaretItem() const { return currentItem(); }
  void SelectItem(QTreeWidgetItem* item);
  bool IsSelected(const QTreeWidgetItem* item) const;
  void SetItemSelected(QTreeWidgetItem* item, bool selected);
  // The anchor of range selections (null when there is none).
  QTreeWidgetItem* GetAnchorItem() const;

  // Visible-item walk: the first root item, then each next visible item.
  QTreeWidgetItem* GetFirstVisibleItem() const;
  QTreeWidgetItem* GetNextVisibleItem(QTreeWidgetItem* item) const;
  QTreeWidgetItem* GetPrevVisibleItem(QTreeWidgetItem* item) const;

  // The item under a viewport point and where on it the point lies.
  QTreeWidgetItem* HitTest(const QPoint& viewportPoint, unsigned* flags = nullptr) const;
  // The rectangle of an item's label text (viewport coordinates); empty
  // when the item is not shown.
  QRect GetLabelRect(QTreeWidgetItem* item) const;

  // Off by default: a drag start is reported with beginDrag.
  void SetDragDropDisabled(bool disabled) { dragDropDisabled_ = disabled; }
  // Label editing by a second click on the caret item's label (items must be
  // editable). Off by default.
  void SetEditLabels(bool enabled);
  bool EditLabels() const;

 signals:
  // A Ctrl-click is about to change the selection.
  void selChanging(QTreeWidgetItem* newItem, const QPoint& point);
  // The selection changed: at the end of every mouse and Shift+key selection,
  // and when the caret moves outside such an operation. oldItem is the caret
  // before the change (may be null).
  void selChanged(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem);
  // The mouse moved beyond the drag distance with the left button held on an item.
  void beginDrag(QTreeWidgetItem* item, const QPoint& point);
  // Shift+Up or Shift+Down was handled.
  void keyDown(int key);
  // (QTreeWidget's itemClicked: a left button pressed and released on the
  // same item; itemDoubleClicked: a double click on an item.)

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The view's own selection handling never changes item states.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;

 private:
  void SelectMultiple(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers, const QPoint& point);
  void RightButtonDown(const QPoint& point);
  void PageKey(QKeyEvent* event);
  void ArrowKey(QKeyEvent* event);
  void CaretMoved(QTreeWidgetItem* oldCaret, QTreeWidgetItem* newCaret);
  void OnItemCollapsed(QTreeWidgetItem* item);
  void OnEditTimer();
  QTreeWidgetItem* ItemOf(const QPersistentModelIndex& index) const;
  QPersistentModelIndex IndexOf(QTreeWidgetItem* item) const;

  bool selectPending_ = false;
  QPoint clickPoint_;
  QPersistentModelIndex clickedItem_;
  QPersistentModelIndex firstSelected_;
  bool selectionComplete_ = true;
  bool editLabelPending_ = false;
  QTimer editTimer_;
  bool dragDropDisabled_ = false;
};
