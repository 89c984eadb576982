/*
 * A flat QTreeWidget list with optional striped colours and its own header sorting. While
 * colouring is on, the delegate asks OnGetCellBkColor and OnGetCellTextColor for every cell. A
 * header click sorts through SortItems, which orders rows with OnCompareItems and sets the header
 * indicator that the colours read.
 */
#include "app/CClrListCtrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/CStringToInt.h"

class CClrListCtrl::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(CClrListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_list->IsColouring()) return;
    option->backgroundBrush = m_list->OnGetCellBkColor(index.row(), index.column());
    const QColor text = m_list->OnGetCellTextColor(index.row(), index.column());
    option->palette.setColor(QPalette::Text, text);
    // Selected cells keep the row's text colour instead of the highlight text colour.
    option->palette.setColor(QPalette::HighlightedText, text);
  }

 private:
  CClrListCtrl* m_list;
};

CClrListCtrl::CClrListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  // Qt's own sorting stays off, so rows move only in SortItems.
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  // There is no sorted column at first, so no column is marked until the first sort.
  header()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The header has already turned its indicator (ascending on a new column).
    SortItems(column, header()->sortIndicatorOrder());
  });
  setItemDelegate(new Delegate(this));
}

void CClrListCtrl::SetColouring(bool on) {
  m_bColor = on;
  viewport()->update();
}

void CClrListCtrl::EnableMarkSortedColumn(bool mark) {
  m_markSorted = mark;
  viewport()->update();
}

int CClrListCtrl::GetSortColumn() const { return header()->sortIndicatorSection(); }

int CClrListCtrl::AddRow(const QStringList& texts) {
  auto* item = new QTreeWidgetItem(texts);
  addTopLevelItem(item);
  return indexOfTopLevelItem(item);
}

QColor CClrListCtrl::OnGetCellTextColor(int row, int) const {
  if (!m_bColor) return palette().color(QPalette::Text);
  return row % 2 == 0 ? QColor(128, 37, 0) : QColor(0, 0, 0);
}

QColor CClrListCtrl::OnGetCellBkColor(int row, int column) const {
  if (!m_bColor) return palette().color(QPalette::Base);
  const bool even = row % 2 == 0;
  if (m_markSorted && column == GetSortColumn() && column >= 0)
    return even ? QColor(233, 221, 229) : QColor(176, 218, 234);
  return even ? QColor(253, 241, 249) : QColor(196, 238, 254);
}

int CClrListCtrl::OnCompareItems(const QString& a, const QString& b, int column) const {
  if (column == 0) {
    // Column 0 compares by the integers CStringToInt gives; every other column compares as text
    // without case.
    const int x = CStringToInt(a);
    const int y = CStringToInt(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return QString::compare(a, b, Qt::CaseInsensitive);
}

void CClrListCtrl::SortItems(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  QTreeWidgetItem* current = currentItem();
  const QList<QTreeWidgetItem*> selected = selectedItems();
  QList<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items << takeTopLevelItem(0);
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const int r = OnCompareItems(a->text(column), b->text(column), column);
    // The sort is stable and the test is strict in both directions, so rows with equal keys keep
    // their previous order either way.
    return order == Qt::AscendingOrder ? r < 0 : r > 0;
  });
  addTopLevelItems(items);
  header()->setSortIndicator(column, order);
  if (current) setCurrentItem(current);
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
  viewport()->update();
}
