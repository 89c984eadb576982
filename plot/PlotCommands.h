#pragma once
// The plot commands that the generator's, the recorder's and the
// oscilloscope's views bind to their plot: ids, menu texts, what they do and
// their menu state.

#include <cstdint>

class AdvPlot;
class CCmdTarget;
class QWidget;

constexpr int32_t ID_PLOT_ZOOM_SELECTION = 32858;  // "区域放大"
constexpr int32_t ID_PLOT_ZOOM_IN_X = 32860;       // "水平放大"
constexpr int32_t ID_PLOT_ZOOM_OUT_X = 32865;      // "水平缩小"
constexpr int32_t ID_PLOT_ZOOM_IN_Y = 32867;       // "竖直放大"
constexpr int32_t ID_PLOT_ZOOM_OUT_Y = 32870;      // "竖直缩小"
constexpr int32_t ID_PLOT_MOVE_LEFT = 32871;       // "左移"
constexpr int32_t ID_PLOT_MOVE_RIGHT = 32872;      // "右移"
constexpr int32_t ID_PLOT_MOVE_UP = 32882;         // "上移"
constexpr int32_t ID_PLOT_MOVE_DOWN = 32883;       // "下移"
constexpr int32_t ID_PLOT_TRACK_MODE = 32899;      // "鼠标跟踪"
constexpr int32_t ID_PLOT_SELECT_MODE = 32900;     // "区域选择"
constexpr int32_t ID_PLOT_DRAG_MODE = 32995;       // "拖动"
constexpr int32_t ID_PLOT_SAVE = 33001;            // "保存(&S)\tCtrl+S"

// The menu text of a plot command; null for another id.
const char* PlotCommandText(int32_t id);

// Runs the command on the plot (the save command asks for a file name
// first). False for another id or a null plot, which does nothing.
bool RunPlotCommand(AdvPlot* plot, int32_t id);

struct PlotCommandState {
  bool enabled = false;
  bool checked = false;
};
// Enabled when there is a plot; the selection command only where the plot can
// select; the three mode commands are checked while their mode is on.
PlotCommandState PlotCommandStateOf(const AdvPlot* plot, int32_t id);

// The view side of the commands, shared by every view that embeds one plot:
// binds the thirteen commands and their update handlers (enabled, the three
// modes checked while on) to the view's command target, each acting on the
// plot, and makes Ctrl+S save the plot while the view is shown.
void BindPlotCommands(QWidget* view, CCmdTarget* target, AdvPlot* plot);

// The view's answer to the plot's right click (x, y in the plot's client
// coordinates): popup menu menuId of the application's context-menu manager
// at that point, the view's target first on the route. The menu is shown from
// the event loop once the plot's mouse handling has returned, so that a view
// closed while its menu runs takes nothing down with it.
void QueuePlotPopupMenu(int menuId, AdvPlot* plot, int32_t x, int32_t y, QWidget* view, CCmdTarget* target);
