/*
 * Attaches owned data objects to tree items and turns them into tool tips. Each item keeps its
 * data's address in a hidden role. owned_ records every object handed over, so GetItemData returns
 * only addresses the tree still holds, and DeleteAllItemData clears the roles and frees the whole
 * set. A tool-tip event on the viewport reaches OnToolTipText, which uses OnToolHitTest to find
 * the label under the cursor, GetTipTexts to pick title and description, and TipHtml to render
 * them.
 */
#include "app/CTipTreeCtrl.h"

#include <QHelpEvent>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVariant>

namespace {

// The item role that holds the address of an item's data.
constexpr int kItemDataRole = Qt::UserRole + 0x4d44;

}  // namespace

ItemDataABSTRACT::~ItemDataABSTRACT() = default;

CTipTreeCtrl::CTipTreeCtrl(QWidget* parent) : CTreeCtrlEx(parent) { setMouseTracking(true); }

CTipTreeCtrl::~CTipTreeCtrl() { DeleteAllItemData(); }

void CTipTreeCtrl::SetItemData(QTreeWidgetItem* item, ItemDataABSTRACT* data) {
  // Without an item the data is still taken and freed, so the caller never keeps an orphan.
  if (!item) {
    delete data;
    return;
  }
  // Passing the object the item already holds keeps it, because deleting it here would leave the
  // role pointing at freed memory.
  if (ItemDataABSTRACT* old = GetItemData(item); old && old != data) {
    owned_.erase(old);
    delete old;
  }
  if (data) owned_.insert(data);
  // The data role is never shown: the view need not hear of it (telling it
  // costs a search of the view's rows per item, quadratic over a fill).
  const QSignalBlocker quiet(model());
  item->setData(0, kItemDataRole, data ? QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(data)) : QVariant());
}

ItemDataABSTRACT* CTipTreeCtrl::GetItemData(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const QVariant v = item->data(0, kItemDataRole);
  if (!v.isValid()) return nullptr;
  auto* data = reinterpret_cast<ItemDataABSTRACT*>(v.value<quintptr>());
  // An address that is not in owned_ reads as no data instead of being dereferenced.
  return owned_.count(data) ? data : nullptr;
}

void CTipTreeCtrl::DeleteAllItemData() {
  // Every item, from the first root on, children included, whether shown or not.
  const QSignalBlocker quiet(model());
  std::vector<QTreeWidgetItem*> stack;
  // Roots are pushed last-first, so popping visits the first root first and each subtree in order.
  for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back(topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* it = stack.back();
    stack.pop_back();
    // Only items that hold data are written, which spares one write per item without it.
    if (it->data(0, kItemDataRole).isValid()) it->setData(0, kItemDataRole, QVariant());
    for (int i = it->childCount() - 1; i >= 0; --i) stack.push_back(it->child(i));
  }
  // Also the data of items that were already deleted without it.
  for (ItemDataABSTRACT* data : owned_) delete data;
  owned_.clear();
}

QTreeWidgetItem* CTipTreeCtrl::OnToolHitTest(const QPoint& point, QRect* toolRect) const {
  unsigned flags = Nowhere;
  QTreeWidgetItem* item = HitTest(point, &flags);
  // Only the label counts, so the icon, the indent or the space right of the text show no tip.
  if (!item || !(flags & OnItemLabel)) return nullptr;
  if (toolRect) *toolRect = GetLabelRect(item);
  return item;
}

bool CTipTreeCtrl::GetTipTexts(const QTreeWidgetItem* item, QString* title, QString* description) const {
  if (!item) return false;
  QString label = item->text(0);
  if (label.isEmpty()) label = QStringLiteral("Information");
  const ItemDataABSTRACT* data = GetItemData(item);
  // An item "a.dat" without data gets "a.dat" as both title and description; an empty label
  // without data gets "Information" twice.
  const QString desc = data ? data->GetText() : label;
  if (desc.isEmpty()) return false;
  if (title) *title = label;
  if (description) *description = desc;
  return true;
}

QString CTipTreeCtrl::TipHtml(const QString& title, const QString& description) {
  QString body = description.toHtmlEscaped();
  // "a\r\nb\n\n" becomes "a<br/>b": line breaks are unified, trailing ones dropped, and the rest
  // turned into breaks. The pre style keeps runs of spaces.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (body.endsWith(QLatin1Char('\n'))) body.chop(1);
  body.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
  return QStringLiteral("<p style=\"white-space:pre\"><b>%1</b><br/>%2</p>").arg(title.toHtmlEscaped(), body);
}

bool CTipTreeCtrl::OnToolTipText(const QPoint& point) {
  QRect rect;
  QTreeWidgetItem* item = OnToolHitTest(point, &rect);
  QString title, description;
  if (!GetTipTexts(item, &title, &description)) {
    // Moving onto a spot with nothing to show hides a tip that is still up.
    QToolTip::hideText();
    return false;
  }
  // The label's rectangle is passed so that the tip goes away once the cursor leaves the label.
  QToolTip::showText(viewport()->mapToGlobal(point), TipHtml(title, description), viewport(), rect);
  return true;
}

bool CTipTreeCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The event is always consumed here; with no tip it is marked ignored, and the base tree never
    // sees it.
    if (!OnToolTipText(help->pos())) event->ignore();
    return true;
  }
  return CTreeCtrlEx::viewportEvent(event);
}
