/*
 * A single-column tree that makes every selection change itself, in the manner of a file
 * explorer's multi-selection. The current item is the caret, and firstSelected_ is the anchor from
 * which a Shift range grows. Changes go through SelectItem, CaretMoved, SelectRange and
 * ClearSelection, while selectionCommand returns NoUpdate so that the base view never selects on
 * its own. selectionComplete_ is false during a compound change, so the inner steps emit no
 * selChanged and the caller emits one at the end. A press on an already selected item waits for
 * the release, so that a drag (beginDrag) can start, and collapsing an item deselects everything
 * under it.
 */
#include "app/CTreeCtrlEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <cstdlib>

// Labels are not editable until SetEditLabels, and double clicks are handled in
// mouseDoubleClickEvent, not by the base expansion.
CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(false);
  setDragEnabled(false);
  editTimer_.setSingleShot(true);
  connect(&editTimer_, &QTimer::timeout, this, &CTreeCtrlEx::OnEditTimer);
  connect(this, &QTreeWidget::itemCollapsed, this, &CTreeCtrlEx::OnItemCollapsed);
}

CTreeCtrlEx::~CTreeCtrlEx() = default;

// The caret, anchor and pressed item are kept as persistent indexes, which turn invalid when their
// item is deleted, so this yields null instead of a dangling item.
QTreeWidgetItem* CTreeCtrlEx::ItemOf(const QPersistentModelIndex& index) const {
  return index.isValid() ? itemFromIndex(index) : nullptr;
}

QPersistentModelIndex CTreeCtrlEx::IndexOf(QTreeWidgetItem* item) const {
  return item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
}

// ---------------------------------------------------------------------------
// Visible walk and queries

QTreeWidgetItem* CTreeCtrlEx::GetFirstVisibleItem() const { return topLevelItem(0); }

// itemBelow steps through shown items only and skips the children of collapsed items.
QTreeWidgetItem* CTreeCtrlEx::GetNextVisibleItem(QTreeWidgetItem* item) const {
  return item ? itemBelow(item) : nullptr;
}

QTreeWidgetItem* CTreeCtrlEx::GetPrevVisibleItem(QTreeWidgetItem* item) const {
  return item ? itemAbove(item) : nullptr;
}

bool CTreeCtrlEx::IsSelected(const QTreeWidgetItem* item) const { return item && item->isSelected(); }

void CTreeCtrlEx::SetItemSelected(QTreeWidgetItem* item, bool selected) {
  if (item && item->isSelected() != selected) item->setSelected(selected);
}

QTreeWidgetItem* CTreeCtrlEx::GetAnchorItem() const { return ItemOf(firstSelected_); }

// Walks every shown item, so the cost grows with the number of shown rows and not with the size of
// the selection.
int CTreeCtrlEx::GetSelectedCount() const {
  int count = 0;
  for (QTreeWidgetItem* it = GetFirstVisibleItem(); it; it = GetNextVisibleItem(it))
    if (it->isSelected()) ++count;
  return count;
}

QTreeWidgetItem* CTreeCtrlEx::GetFirstSelectedItem() const {
  for (QTreeWidgetItem* it = GetFirstVisibleItem(); it; it = GetNextVisibleItem(it))
    if (it->isSelected()) return it;
  return nullptr;
}

// Starts after item; a null item yields null.
QTreeWidgetItem* CTreeCtrlEx::GetNextSelectedItem(QTreeWidgetItem* item) const {
  for (QTreeWidgetItem* it = GetNextVisibleItem(item); it; it = GetNextVisibleItem(it))
    if (it->isSelected()) return it;
  return nullptr;
}

void CTreeCtrlEx::ClearSelection() {
  // Hidden items are never selected (collapsing deselects them), so clearing
  // the whole selection clears exactly the visible selected items, in one
  // change instead of one per item.
  if (selectionModel()->hasSelection()) selectionModel()->clearSelection();
}

namespace {

// Adds a run of items to a selection as ranges of consecutive siblings.
class RangeBuilder {
 public:
  // Add expects indexes in visible order and merges runs of consecutive rows under one parent.
  // A/2, A/3, A/3/0, A/3/1, A/4 give the ranges A/2–A/3, A/3/0–A/3/1 and A/4.
  explicit RangeBuilder(QItemSelection& selection) : selection_(selection) {}
  // The last open run is added only here, which is why the builder is scoped to a block that ends
  // before the selection is applied.
  ~RangeBuilder() { Flush(); }
  void Add(const QModelIndex& index) {
    if (first_.isValid() && index.parent() == first_.parent() && index.row() == last_.row() + 1) {
      last_ = index;
      return;
    }
    Flush();
    first_ = last_ = index;
  }

 private:
  void Flush() {
    if (first_.isValid()) selection_.select(first_, last_);
    first_ = last_ = QModelIndex();
  }
  QItemSelection& selection_;
  QModelIndex first_, last_;
};

}  // namespace

// The walk stops at whichever end comes first in visible order, then at the other. When from
// equals to, the first hit already ends it; a hidden end is never met, so the function returns
// false.
bool CTreeCtrlEx::SelectRange(QTreeWidgetItem* from, QTreeWidgetItem* to) {
  // Both ends must be visible: with one end hidden the range would run on to
  // the last item and select files the user never chose.
  QTreeWidgetItem* first = nullptr;
  bool otherSeen = false;
  for (QTreeWidgetItem* it = GetFirstVisibleItem(); it; it = GetNextVisibleItem(it)) {
    if (it != from && it != to) continue;
    if (!first) first = it;
    if (it != first || from == to) otherSeen = true;
    if (otherSeen) break;
  }
  if (!first || !otherSeen) return false;
  QTreeWidgetItem* last = (first == from) ? to : from;

  // The caret moves to the clicked or keyed end before the range is built. Its selChanged is
  // suppressed only when the caller has cleared selectionComplete_.
  SelectItem(to);
  // The range becomes the whole selection in one change; every other visible
  // item (and no hidden one is selected) loses its state.
  QItemSelection range;
  {
    RangeBuilder builder(range);
    for (QTreeWidgetItem* it = first; it; it = GetNextVisibleItem(it)) {
      builder.Add(indexFromItem(it));
      if (it == last) break;
    }
  }
  selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
  return true;
}

// setCurrentItem uses NoUpdate so that moving the caret leaves the selection to CaretMoved.
// CaretMoved is called even when the caret stays, so the item still gets selected.
void CTreeCtrlEx::SelectItem(QTreeWidgetItem* item) {
  QTreeWidgetItem* old = currentItem();
  if (item && old != item) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  CaretMoved(old, item);
}

void CTreeCtrlEx::CaretMoved(QTreeWidgetItem* oldCaret, QTreeWidgetItem* newCaret) {
  if (!newCaret) return;
  // Moving the caret deselects the old one, so SelectItem on its own leaves a single selected
  // caret. The Ctrl path in SelectMultiple selects the old caret again afterwards.
  if (oldCaret && oldCaret != newCaret) SetItemSelected(oldCaret, false);
  SetItemSelected(newCaret, true);
  // The tree's own notice; swallowed while one of our selections runs.
  if (oldCaret != newCaret && selectionComplete_) emit selChanged(oldCaret, newCaret);
}

// The base view's presses, moves and keys thus change only the current item, never the selection.
QItemSelectionModel::SelectionFlags CTreeCtrlEx::selectionCommand(const QModelIndex&, const QEvent*) const {
  return QItemSelectionModel::NoUpdate;
}

// ---------------------------------------------------------------------------
// Geometry

QRect CTreeCtrlEx::GetLabelRect(QTreeWidgetItem* item) const {
  // The label begins after any icon and its margins and spans the text width plus the margins, but
  // never past the cell. With a cell starting at 20, a 16-pixel icon and a margin of 2, the label
  // starts at 40; 50 pixels of text give a right edge of min(cell right, 93).
  if (!item) return {};
  const QModelIndex index = indexFromItem(item, 0);
  const QRect cell = visualRect(index);
  // Yields an empty rectangle when the item has no laid-out cell, for example inside a collapsed
  // parent.
  if (!cell.isValid()) return {};
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  int x = cell.left();
  if (!item->icon(0).isNull()) {
    int iconWidth = iconSize().isValid() ? iconSize().width()
                                         : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    x += iconWidth + 2 * margin;
  }
  const QFontMetrics fm(item->font(0));
  const int width = fm.horizontalAdvance(item->text(0)) + 2 * margin;
  const int right = std::min(cell.right(), x + width - 1);
  return QRect(QPoint(x, cell.top()), QPoint(right, cell.bottom()));
}

// Classifies the point within its row from left to right: indent, expand button, icon, label,
// right of the label. With a cell at 40 and an indentation of 20, an item with children gets
// OnItemButton at x 25 and OnItemIndent at x 10.
QTreeWidgetItem* CTreeCtrlEx::HitTest(const QPoint& point, unsigned* flags) const {
  unsigned where = Nowhere;
  QTreeWidgetItem* item = nullptr;
  const QModelIndex index = indexAt(point);
  if (index.isValid()) {
    // Column 0 is used even when indexAt hit another column.
    item = itemFromIndex(index.siblingAtColumn(0));
    const QRect cell = visualRect(index.siblingAtColumn(0));
    const QRect label = GetLabelRect(item);
    if (point.x() < cell.left()) {
      const bool hasButton = item->childCount() > 0 ||
                             item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
      where = (hasButton && point.x() >= cell.left() - indentation()) ? OnItemButton : OnItemIndent;
    } else if (point.x() < label.left()) {
      where = OnItemIcon;
    } else if (point.x() <= label.right()) {
      where = OnItemLabel;
    } else {
      where = OnItemRight;
    }
  }
  if (flags) *flags = where;
  return item;
}

void CTreeCtrlEx::SetEditLabels(bool enabled) {
  setEditTriggers(enabled ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                          : QAbstractItemView::NoEditTriggers);
}

bool CTreeCtrlEx::EditLabels() const { return editTriggers() & QAbstractItemView::SelectedClicked; }

// ---------------------------------------------------------------------------
// Mouse

void CTreeCtrlEx::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    RightButtonDown(point);
    return;
  }
  // Buttons other than left and right are dropped without reaching the base tree.
  if (event->button() != Qt::LeftButton) return;

  unsigned flags = Nowhere;
  QTreeWidgetItem* item = HitTest(point, &flags);
  const Qt::KeyboardModifiers mods = event->modifiers();
  // A plain press on the label of the current item, with editing on, selects only that item and
  // opens the editor after one double-click interval. A double click in that time clears
  // editLabelPending_, so no editor opens.
  if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier)) && EditLabels() && (flags & OnItemLabel) &&
      item == currentItem()) {
    ClearSelection();
    SelectItem(item);
    editLabelPending_ = true;
    editTimer_.start(QApplication::doubleClickInterval());
    return;
  }
  editLabelPending_ = false;
  if (flags & OnItem) {
    setFocus(Qt::MouseFocusReason);
    clickedItem_ = IndexOf(item);
    // A press on a selected item defers the change to the release, so that dragging a multiple
    // selection keeps all of it.
    if (item->isSelected()) {
      selectPending_ = true;  // the user may be starting a drag
    } else {
      SelectMultiple(item, mods, point);
      selectPending_ = false;
    }
    clickPoint_ = point;
  } else if (flags & OnItemButton) {
    setFocus(Qt::MouseFocusReason);
    item->setExpanded(!item->isExpanded());
  }
}

void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QTreeWidgetItem* pressed = ItemOf(clickedItem_);
  if (selectPending_) {
    // The deferred selection uses the modifiers held at release time.
    if (pressed) SelectMultiple(pressed, event->modifiers(), event->position().toPoint());
    selectPending_ = false;
  }
  clickedItem_ = QPersistentModelIndex();
  // A click: pressed and released on the same item (no drag in between).
  unsigned flags = Nowhere;
  // clickedItem_ is cleared once a drag starts, so a press that turned into a drag emits no
  // itemClicked.
  if (pressed && HitTest(event->position().toPoint(), &flags) == pressed && (flags & OnItem))
    emit itemClicked(pressed, 0);
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* event) {
  // Moves without the left button go to the base tree.
  if (!(event->buttons() & Qt::LeftButton)) {
    QTreeWidget::mouseMoveEvent(event);
    return;
  }
  QTreeWidgetItem* item = ItemOf(clickedItem_);
  if (!item) return;
  const QPoint point = event->position().toPoint();
  const int distance = QApplication::startDragDistance();
  // Once the cursor moves more than startDragDistance on either axis, the pending selection is
  // dropped and beginDrag is emitted once. Clearing clickedItem_ makes later moves and the release
  // do nothing. dragDropDisabled_ suppresses only the signal.
  if (std::abs(point.x() - clickPoint_.x()) > distance || std::abs(point.y() - clickPoint_.y()) > distance) {
    selectPending_ = false;
    if (!dragDropDisabled_) emit beginDrag(item, point);
    clickedItem_ = QPersistentModelIndex();
  }
}

// A double click cancels a pending label edit and never reaches the base tree. An item expands or
// collapses only when it has children, after itemDoubleClicked has been emitted.
void CTreeCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
  editLabelPending_ = false;
  if (event->button() != Qt::LeftButton) return;
  unsigned flags = Nowhere;
  QTreeWidgetItem* item = HitTest(event->position().toPoint(), &flags);
  if (flags & OnItem) {
    emit itemDoubleClicked(item, 0);
    if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
  } else if (flags & OnItemButton) {
    item->setExpanded(!item->isExpanded());
  }
}

void CTreeCtrlEx::SelectMultiple(QTreeWidgetItem* item, Qt::KeyboardModifiers mods, const QPoint& point) {
  // The inner SelectItem and SelectRange calls emit nothing while this is false; one selChanged
  // follows at the end, from the old caret to the clicked item.
  selectionComplete_ = false;
  QTreeWidgetItem* oldCaret = currentItem();

  if (mods & Qt::ShiftModifier) {
    // Without an anchor (never set, or its item deleted), the old caret, or else the clicked item,
    // becomes the anchor.
    if (!GetAnchorItem()) firstSelected_ = IndexOf(oldCaret ? oldCaret : item);
    SelectRange(GetAnchorItem(), item);
  } else if (mods & Qt::ControlModifier) {
    // Ctrl toggles the item. With caret A selected, Ctrl-clicking B makes SelectItem deselect A
    // and select B, and the last line of this branch selects A again, giving {A, B}. Ctrl-clicking
    // a selected item only deselects it and leaves the caret where it was.
    const bool itemWasSelected = item->isSelected();
    const bool caretWasSelected = IsSelected(oldCaret);
    emit selChanging(item, point);
    if (itemWasSelected) {
      SetItemSelected(item, false);
    } else {
      SelectItem(item);
    }
    if (caretWasSelected && oldCaret != item) SetItemSelected(oldCaret, true);
    if (!GetAnchorItem()) firstSelected_ = IndexOf(item);
  } else {
    // A plain click leaves the item as the only selected one and as the new anchor.
    ClearSelection();
    SelectItem(item);
    firstSelected_ = IndexOf(item);
  }

  selectionComplete_ = true;
  emit selChanged(oldCaret, item);
}

void CTreeCtrlEx::RightButtonDown(const QPoint& point) {
  unsigned flags = Nowhere;
  QTreeWidgetItem* item = HitTest(point, &flags);
  // A right click off the items clears the selection. On an item it moves the selection there only
  // when fewer than two items are selected; a larger selection stays, even when the item is
  // outside it.
  if (!(flags & OnItem)) {
    ClearSelection();
  } else if (GetSelectedCount() < 2) {
    SelectItem(item);
  }
  // The context menu follows as its own event, for the whole selection.
}

void CTreeCtrlEx::OnEditTimer() {
  if (editLabelPending_) {
    // The editor opens on whatever item is current when the timer fires.
    if (QTreeWidgetItem* caret = currentItem()) editItem(caret, 0);
  }
  editLabelPending_ = false;
}

// ---------------------------------------------------------------------------
// Keys

void CTreeCtrlEx::keyPressEvent(QKeyEvent* event) {
  // These four keys are handled entirely here and never reach the base tree.
  switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      PageKey(event);
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      ArrowKey(event);
      return;
    default:
      break;
  }
  // Other keys as the tree handles them. A move of the caret by Home, End,
  // Left or Right ends a multiple selection as the plain arrows do.
  QTreeWidgetItem* before = currentItem();
  // MoveHome is only a starting value; the action is read only for Home and End.
  CursorAction action = MoveHome;
  bool move = true;
  switch (event->key()) {
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    case Qt::Key_Left:
    case Qt::Key_Right: break;
    default: move = false; break;
  }
  if (move) {
    // Home, End, Left and Right are consumed here. Shift is not looked at, so they always move to
    // a single selection.
    event->accept();
    QTreeWidgetItem* item = nullptr;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
      // Left collapses an open item or goes to the parent; Right opens a
      // closed item or goes to its first child.
      QTreeWidgetItem* caret = currentItem();
      if (!caret) {
        item = GetFirstVisibleItem();
      } else if (event->key() == Qt::Key_Left) {
        // A Left press on an open item with children closes it and leaves the caret there; on a
        // closed item or a leaf it goes to the parent (none for a root).
        if (caret->isExpanded() && caret->childCount() > 0) caret->setExpanded(false);
        else item = caret->parent();
      } else if (caret->childCount() > 0) {
        if (!caret->isExpanded()) caret->setExpanded(true);
        else item = caret->child(0);
      }
    } else {
      const QModelIndex target = moveCursor(action, Qt::NoModifier);
      item = target.isValid() ? itemFromIndex(target) : nullptr;
    }
    if (item && item != currentItem()) {
      // Moving onto another item replaces a multiple selection with that one item and makes it the
      // anchor.
      if (GetSelectedCount() > 1) ClearSelection();
      SelectItem(item);
      firstSelected_ = IndexOf(item);
    }
    return;
  }
  // Other keys go to the base tree, which can only move the current item (selectionCommand), so
  // the new caret is selected here.
  QTreeWidget::keyPressEvent(event);
  QTreeWidgetItem* after = currentItem();
  if (after != before) CaretMoved(before, after);
}

void CTreeCtrlEx::PageKey(QKeyEvent* event) {
  const CursorAction action = event->key() == Qt::Key_PageUp ? MovePageUp : MovePageDown;
  QTreeWidgetItem* oldCaret = currentItem();
  event->accept();
  // Without Shift, a page move acts as a plain arrow: a single selection on the new caret, with
  // the anchor following it.
  if (!(event->modifiers() & Qt::ShiftModifier)) {
    if (GetSelectedCount() > 1) ClearSelection();
    const QModelIndex target = moveCursor(action, Qt::NoModifier);
    if (target.isValid()) SelectItem(itemFromIndex(target));
    firstSelected_ = IndexOf(currentItem());
    return;
  }
  // With Shift, the anchor, if missing, comes from the caret before the move; the caret pages, and
  // the range from anchor to caret replaces the selection, with one selChanged.
  if (!GetAnchorItem()) firstSelected_ = IndexOf(oldCaret);
  selectionComplete_ = false;
  const QModelIndex target = moveCursor(action, Qt::NoModifier);
  if (target.isValid()) SelectItem(itemFromIndex(target));
  SelectRange(GetAnchorItem(), currentItem());
  selectionComplete_ = true;
  emit selChanged(oldCaret, currentItem());
}

void CTreeCtrlEx::ArrowKey(QKeyEvent* event) {
  const bool up = event->key() == Qt::Key_Up;
  QTreeWidgetItem* caret = currentItem();
  QTreeWidgetItem* target = caret ? (up ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret))
                                  : GetFirstVisibleItem();
  event->accept();
  if (!(event->modifiers() & Qt::ShiftModifier)) {
    if (GetSelectedCount() > 1) ClearSelection();
    if (target) SelectItem(target);
    firstSelected_ = IndexOf(currentItem());
    return;
  }
  if (target) {
    if (!GetAnchorItem()) firstSelected_ = IndexOf(caret ? caret : target);
    selectionComplete_ = false;
    const bool targetWasSelected = target->isSelected();
    SelectItem(target);
    // Stepping back into the selection needs no rebuild. With anchor 1, caret 3 and rows 1–3
    // selected, Shift+Up selects 2 and CaretMoved deselects 3, leaving 1–2. Growing, as Shift+Down
    // onto row 4 does, rebuilds the range 1–4.
    if (!targetWasSelected || !IsSelected(caret)) SelectRange(GetAnchorItem(), target);
    selectionComplete_ = true;
    emit selChanged(caret, target);
  }
  // Reached only with Shift, because the plain path returns earlier.
  emit keyDown(event->key());
}

// ---------------------------------------------------------------------------
// Focus and collapsing

void CTreeCtrlEx::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  // Repaints every row so that each highlight is drawn again for the new focus state.
  viewport()->update();
}

void CTreeCtrlEx::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  viewport()->update();
}

// Runs on itemCollapsed.
void CTreeCtrlEx::OnItemCollapsed(QTreeWidgetItem* item) {
  QTreeWidgetItem* caret = currentItem();
  bool caretInside = false;
  // Only a caret strictly below the collapsed item counts; the collapsed item itself does not.
  for (QTreeWidgetItem* p = caret ? caret->parent() : nullptr; p; p = p->parent())
    if (p == item) caretInside = true;
  const bool caretWasSelected = caretInside && caret->isSelected();

  // Every descendant, shown or not, in one change: the children of each
  // item below the collapsed one form one range.
  QItemSelection hidden;
  std::vector<QTreeWidgetItem*> stack{item};
  while (!stack.empty()) {
    QTreeWidgetItem* it = stack.back();
    stack.pop_back();
    const int n = it->childCount();
    if (n == 0) continue;
    // The children of each parent are consecutive rows, so each parent adds one range. Only
    // children that have children of their own are pushed, and hidden grandchildren are deselected
    // as well.
    hidden.select(indexFromItem(it->child(0)), indexFromItem(it->child(n - 1)));
    for (int i = n - 1; i >= 0; --i)
      if (it->child(i)->childCount() > 0) stack.push_back(it->child(i));
  }
  if (!hidden.isEmpty()) selectionModel()->select(hidden, QItemSelectionModel::Deselect);

  // A hidden caret or anchor moves up to the collapsed item.
  QTreeWidgetItem* anchor = GetAnchorItem();
  // An anchor below the collapsed item moves up to it.
  for (QTreeWidgetItem* p = anchor ? anchor->parent() : nullptr; p; p = p->parent())
    if (p == item) firstSelected_ = IndexOf(item);
  if (caretInside) {
    // The caret moves with NoUpdate, then takes over the selected state the hidden caret had.
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    if (caretWasSelected) SetItemSelected(item, true);
    if (selectionComplete_) emit selChanged(caret, item);
  }
}
