#pragma once
// A report list with striped rows. With colouring on, even rows (0, 2, ...)
// are drawn in RGB(128, 37, 0) on RGB(253, 241, 249) and odd rows in black on
// RGB(196, 238, 254); the sorted column, when marked, in RGB(233, 221, 229)
// and RGB(176, 218, 234). A header click sorts: column 0 by the numbers at the
// start of the texts, other columns by text without case.

#include <QColor>
#include <QTreeWidget>

class CClrListCtrl : public QTreeWidget {
 public:
  explicit CClrListCtrl(QWidget* parent = nullptr);

  void SetColouring(bool on);
  bool IsColouring() const { return m_bColor; }
  void EnableMarkSortedColumn(bool mark = true);
  bool IsMarkSortedColumn() const { return m_markSorted; }
  // The column the list is sorted by, -1 when unsorted.
  int GetSortColumn() const;

  // Sorts the rows by a column with OnCompareItems (what a header click does).
  void SortItems(int column, Qt::SortOrder order);
  // Adds a row of texts; returns its index.
  int AddRow(const QStringList& texts);

  // The cell hooks.
  virtual QColor OnGetCellTextColor(int row, int column) const;
  virtual QColor OnGetCellBkColor(int row, int column) const;
  // Negative, 0 or positive as a sorts before, with or after b in the column.
  virtual int OnCompareItems(const QString& a, const QString& b, int column) const;

 private:
  class Delegate;
  bool m_bColor = false;
  bool m_markSorted = false;
};
