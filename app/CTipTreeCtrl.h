#pragma once
// The multi-selection tree of the data-file panes with tool tips: resting the
// cursor on an item's label shows a tip with the item's text as its title and
// the item data's text (a file's path, size and date) as its description.
//
// The tree owns the data attached to its items: SetItemData takes the
// object, DeleteAllItemData (called by the panes before they delete all items
// to reload, and by the destructor) frees every one of them.

#include <QString>
#include <unordered_set>

#include "app/CTreeCtrlEx.h"

// The data of a tree item: the description its tool tip shows.
class ItemDataABSTRACT {
 public:
  virtual QString GetText() const = 0;
  virtual ~ItemDataABSTRACT();
};

class TTipItemData : public ItemDataABSTRACT {
 public:
  TTipItemData() = default;
  explicit TTipItemData(QString tipText) : text(std::move(tipText)) {}
  QString GetText() const override { return text; }

  QString text;
};

class CTipTreeCtrl : public CTreeCtrlEx {
  Q_OBJECT

 public:
  explicit CTipTreeCtrl(QWidget* parent = nullptr);
  ~CTipTreeCtrl() override;

  // Attaches data to an item; the tree owns it from now on (the item's
  // previous data is freed). Null detaches and frees.
  void SetItemData(QTreeWidgetItem* item, ItemDataABSTRACT* data);
  ItemDataABSTRACT* GetItemData(const QTreeWidgetItem* item) const;
  // Frees the data of every item, shown, collapsed or scrolled away.
  void DeleteAllItemData();
  // The number of data objects the tree holds.
  size_t ItemDataCount() const { return owned_.size(); }

  // The tool under a viewport point: the item whose label holds the point,
  // with the label's rectangle; null when there is none.
  QTreeWidgetItem* OnToolHitTest(const QPoint& viewportPoint, QRect* toolRect = nullptr) const;
  // The tip of an item: title (the item's text, or "Information" when it is
  // empty) and description (the item data's text, or the title when the item
  // has no data). False when there is no item or the description is empty.
  bool GetTipTexts(const QTreeWidgetItem* item, QString* title, QString* description) const;
  // Shows the tip for a viewport point; false when there is nothing to show.
  bool OnToolTipText(const QPoint& viewportPoint);
  // The rich text a tip shows (title in bold, then the description's lines).
  static QString TipHtml(const QString& title, const QString& description);

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  std::unordered_set<ItemDataABSTRACT*> owned_;
};
