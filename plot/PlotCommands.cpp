/*
 * Holds the table of plot command ids and menu texts, and routes each id to a call on AdvPlot.
 * RunPlotCommand performs a command and PlotCommandStateOf gives its menu state. BindPlotCommands
 * registers both for every table entry on a command target, and QueuePlotPopupMenu defers the
 * context menu to the event loop. The bound handlers reach the plot through a QPointer, so once
 * the plot is deleted its commands do nothing and show as disabled.
 */
#include "plot/PlotCommands.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include "framework/CmdTarget.h"
#include "framework/WinApp.h"
#include "plot/AdvPlot.h"
#include "plot/PlotSnapshot.h"

namespace {

struct Entry {
  int32_t id;
  const char* text;
};

// The single list from which PlotCommandText, the menu state and BindPlotCommands take their ids;
// an id absent here gets no handler.
constexpr Entry kCommands[] = {
    {ID_PLOT_ZOOM_SELECTION, "区域放大"}, {ID_PLOT_ZOOM_IN_X, "水平放大"},  {ID_PLOT_ZOOM_OUT_X, "水平缩小"},
    {ID_PLOT_ZOOM_IN_Y, "竖直放大"},      {ID_PLOT_ZOOM_OUT_Y, "竖直缩小"}, {ID_PLOT_MOVE_LEFT, "左移"},
    {ID_PLOT_MOVE_RIGHT, "右移"},         {ID_PLOT_MOVE_UP, "上移"},        {ID_PLOT_MOVE_DOWN, "下移"},
    {ID_PLOT_TRACK_MODE, "鼠标跟踪"},     {ID_PLOT_SELECT_MODE, "区域选择"}, {ID_PLOT_DRAG_MODE, "拖动"},
    {ID_PLOT_SAVE, "保存(&S)\tCtrl+S"},
};

}  // namespace

const char* PlotCommandText(int32_t id) {
  for (const Entry& e : kCommands)
    if (e.id == id) return e.text;
  return nullptr;
}

bool RunPlotCommand(AdvPlot* plot, int32_t id) {
  if (plot == nullptr) return false;
  switch (id) {
    case ID_PLOT_ZOOM_SELECTION: plot->ZoomToSelection(true); return true;
    case ID_PLOT_ZOOM_IN_X: plot->ZoomInX(true); return true;
    case ID_PLOT_ZOOM_OUT_X: plot->ZoomOutX(true); return true;
    // The Y commands choose their axis by Shift at run time; the X moves go one step.
    case ID_PLOT_ZOOM_IN_Y: plot->ZoomInYActive(); return true;
    case ID_PLOT_ZOOM_OUT_Y: plot->ZoomOutYActive(); return true;
    case ID_PLOT_MOVE_LEFT: plot->MoveLeft(1, true); return true;
    case ID_PLOT_MOVE_RIGHT: plot->MoveRight(1, true); return true;
    case ID_PLOT_MOVE_UP: plot->MoveUp(); return true;
    case ID_PLOT_MOVE_DOWN: plot->MoveDown(); return true;
    // The mode commands toggle the plot's current mode.
    case ID_PLOT_TRACK_MODE: plot->SetTrackMode(!plot->GetTrackMode()); return true;
    case ID_PLOT_SELECT_MODE: plot->SetSelectMode(!plot->GetSelectMode()); return true;
    case ID_PLOT_DRAG_MODE: plot->SetDragMode(!plot->GetDragMode()); return true;
    case ID_PLOT_SAVE: PromptAndRequestSnapshot(plot); return true;
    default: return false;
  }
}

PlotCommandState PlotCommandStateOf(const AdvPlot* plot, int32_t id) {
  PlotCommandState s;
  if (plot == nullptr || PlotCommandText(id) == nullptr) return s;
  // Every known command is enabled, except the select mode on a plot that cannot select a range.
  s.enabled = id != ID_PLOT_SELECT_MODE || plot->CanSelectRange();
  s.checked = (id == ID_PLOT_TRACK_MODE && plot->GetTrackMode()) ||
              (id == ID_PLOT_SELECT_MODE && plot->GetSelectMode()) || (id == ID_PLOT_DRAG_MODE && plot->GetDragMode());
  return s;
}

void BindPlotCommands(QWidget* view, CCmdTarget* target, AdvPlot* plot) {
  if (target == nullptr || plot == nullptr) return;
  // Captured by value in every handler; guard.data() becomes null once the plot is deleted.
  QPointer<AdvPlot> guard(plot);
  for (const Entry& e : kCommands) {
    const int32_t id = e.id;
    target->OnCommand(id, [guard, id] { RunPlotCommand(guard.data(), id); });
    target->OnUpdateCommand(id, [guard, id](CCmdUI* ui) {
      const PlotCommandState s = PlotCommandStateOf(guard.data(), id);
      ui->Enable(s.enabled);
      ui->SetCheck(s.checked ? 1 : 0);
    });
  }
  if (view == nullptr) return;
  // The view, as QObject parent, owns the shortcut and deletes it with itself.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), view);
  save->setContext(Qt::WindowShortcut);  // only while the view is shown
  QObject::connect(save, &QShortcut::activated, view, [guard] { RunPlotCommand(guard.data(), ID_PLOT_SAVE); });
}

void QueuePlotPopupMenu(int menuId, AdvPlot* plot, int32_t x, int32_t y, QWidget* view, CCmdTarget* target) {
  if (plot == nullptr || view == nullptr) return;
  QPointer<AdvPlot> guard(plot);
  // A zero-delay single shot with the view as context is dropped if the view is destroyed first.
  // The guard then checks the plot at the moment the call runs.
  QTimer::singleShot(0, view, [menuId, guard, x, y, view, target] {
    CWinApp* app = AfxGetApp();
    if (guard.isNull() || app == nullptr || app->GetContextMenuManager() == nullptr) return;
    // The point is mapped from plot to global coordinates only when the menu opens, using the
    // plot's position at that time.
    app->GetContextMenuManager()->ShowPopupMenu(menuId, guard->mapToGlobal(QPoint(x, y)), view, target);
  });
}
