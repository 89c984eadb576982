/*
 * Static helpers that concrete settings sets call to build, delete, repaint, place and enable the
 * standard grid. Each does nothing on a null grid, and CreateGrid returns null for a null pane.
 */
#include "app/CAbstProperty.h"

#include <algorithm>
#include <functional>

#include "app/CAbsPropertyCtrl.h"

PropertyGridCtrl* CAbstProperty::CreateGrid(CAbsPropertyCtrl* pane, int id) {
  if (!pane) return nullptr;
  auto* grid = new PropertyGridCtrl(pane->Client());
  grid->SetOwner(pane);
  grid->SetDlgCtrlID(id);
  grid->EnableHeaderCtrl(true, QStringLiteral("属性"), QStringLiteral("值"));
  grid->EnableDescriptionArea(true);
  grid->SetVSDotNetLook(true);
  grid->MarkModifiedProperties(true);
  // The grid starts with no size until the pane's layout gives it its place.
  grid->setGeometry(0, 0, 0, 0);
  grid->show();
  return grid;
}

void CAbstProperty::DestroyGrid(QPointer<PropertyGridCtrl>& grid) {
  if (!grid) return;
  if (grid->IsInNotice()) {
    // The grid's own code is on the call stack: let the event loop delete it.
    grid->hide();
    grid->deleteLater();
  } else {
    delete grid.data();
  }
  // The pointer is cleared in both branches, because after deleteLater the guarded pointer stays
  // set until the event loop runs.
  grid = nullptr;
}

void CAbstProperty::RedrawGrid(PropertyGridCtrl* grid) {
  if (!grid) return;
  grid->viewport()->update();
  // update alone only schedules a paint, while repaint paints at once.
  grid->viewport()->repaint();
}

void CAbstProperty::PlaceGrid(PropertyGridCtrl* grid, QWidget* insertAfter, int x, int y, int cx, int cy,
                              unsigned flags) {
  if (!grid) return;
  QRect r = grid->geometry();
  if (!(flags & SWP_NOMOVE)) r.moveTo(x, y);
  // Negative sizes are clamped to 0.
  if (!(flags & SWP_NOSIZE)) r.setSize(QSize(std::max(0, cx), std::max(0, cy)));
  grid->setGeometry(r);
  if (insertAfter && !(flags & SWP_NOZORDER) && insertAfter->parentWidget() == grid->parentWidget())
    grid->stackUnder(insertAfter);
  if (flags & SWP_SHOWWINDOW) grid->show();
  // Hide is applied after show, so a call with both flags leaves the grid hidden.
  if (flags & SWP_HIDEWINDOW) grid->hide();
}

void CAbstProperty::EnableAllRows(PropertyGridCtrl* grid, bool enable) {
  if (!grid) return;
  std::function<void(PropertyGridProperty*)> walk = [&](PropertyGridProperty* p) {
    // Group rows keep their own state; only their children change.
    if (!p->IsGroup()) p->Enable(enable);
    for (int i = 0; i < p->GetSubItemsCount(); ++i) walk(p->GetSubItem(i));
  };
  for (int i = 0; i < grid->GetPropertyCount(); ++i) walk(grid->GetProperty(i));
}
