/*
 * Shared base of the oscilloscope views: it binds the plot commands when constructed, records
 * which channels and filters are on and whether the view is active, and reports this to the
 * frame's analysis pane through a WM_ANALYSIS_VIEW_STATE message that is sent and handled
 * synchronously. Right clicks that the plot reports as WM_PLOT_RBUTTONDOWN open the popup menu,
 * and each resize stretches the plot over the whole client area.
 */
#include "scope/CSbqBasicView.h"

#include <QResizeEvent>

#include "app/CVelmApp.h"
#include "framework/DockPane.h"
#include "framework/WinApp.h"
#include "plot/AdvPlot.h"
#include "plot/PlotCommands.h"
#include "plot/PlotSnapshot.h"
#include "scope/CSbqMainFrm.h"

namespace {

// The plot commands every oscilloscope view binds.
constexpr int32_t kPlotCommands[] = {
    ID_PLOT_ZOOM_SELECTION, ID_PLOT_ZOOM_IN_X, ID_PLOT_ZOOM_OUT_X, ID_PLOT_ZOOM_IN_Y, ID_PLOT_ZOOM_OUT_Y,
    ID_PLOT_MOVE_LEFT,      ID_PLOT_MOVE_RIGHT, ID_PLOT_MOVE_UP,  ID_PLOT_MOVE_DOWN, ID_PLOT_TRACK_MODE,
    ID_PLOT_SELECT_MODE,    ID_PLOT_DRAG_MODE,  ID_PLOT_SAVE,
};

// False while there is no application object or its oscilloscope frame is not yet marked ready;
// until then no state is sent to the pane.
bool FrameReady() {
  CVelmApp* app = VelmApp();
  return app && app->m_bSbqFrameReady;
}

}  // namespace

// The frame is read once, here; if the application has no frame yet, m_pFrame and m_pCalCenter
// stay null and SendState then does nothing.
CSbqBasicView::CSbqBasicView(int dialogId) : m_nDialogId(dialogId) {
  if (CVelmApp* app = VelmApp()) m_pFrame = app->m_pSbqMainFrm;
  if (m_pFrame) m_pCalCenter = &m_pFrame->m_calCenterMng;
  setAutoFillBackground(false);
  BindPlotCommands();
}

CSbqBasicView::~CSbqBasicView() = default;

void CSbqBasicView::BindPlotCommands() {
  for (int32_t id : kPlotCommands) {
    // Save gets its own handler, and the continue skips both the generic plot binding and the
    // update handler.
    if (id == ID_PLOT_SAVE) {
      OnCommand(id, [this] { OnSaveBitmap(); });
      continue;
    }
    // GetPlot is called each time the command runs, so a plot created after construction is still
    // the one that gets used.
    OnCommand(id, [this, id] { RunPlotCommand(GetPlot(), id); });
    // Zoom and move commands stay enabled; the three modes are ticked while
    // on, and the selection is disabled where the plot cannot select.
    if (id == ID_PLOT_TRACK_MODE || id == ID_PLOT_SELECT_MODE || id == ID_PLOT_DRAG_MODE) {
      OnUpdateCommand(id, [this, id](CCmdUI* ui) {
        AdvPlot* plot = GetPlot();
        // Without a plot, the button's enabled and checked state is left unchanged.
        if (!plot) return;
        const PlotCommandState s = PlotCommandStateOf(plot, id);
        ui->Enable(s.enabled);
        ui->SetCheck(s.checked ? 1 : 0);
      });
    }
  }
}

bool CSbqBasicView::EnableCh1() {
  m_bCh1On = true;
  return true;
}

bool CSbqBasicView::EnableCh2() {
  m_bCh2On = true;
  return true;
}

void CSbqBasicView::DisableCh1() { m_bCh1On = false; }

void CSbqBasicView::DisableCh2() { m_bCh2On = false; }

// Copies only the channel and filter selection; the active flag, the dialog id and the frame stay
// this view's own.
void CSbqBasicView::CopyChannelState(const CSbqBasicView& source) {
  m_bCh1On = source.m_bCh1On;
  m_bCh2On = source.m_bCh2On;
  m_bFilterOn = source.m_bFilterOn;
  m_pCh1Filter = source.m_pCh1Filter;
  m_pCh2Filter = source.m_pCh2Filter;
  m_pCombinedFilter = source.m_pCombinedFilter;
}

void CSbqBasicView::FillViewState(AnalysisViewState& state) const {
  state.ch1On = m_bCh1On ? 1 : 0;
  state.ch2On = m_bCh2On ? 1 : 0;
  state.filterOn = m_bFilterOn ? 1 : 0;
  state.ch1Filter = m_pCh1Filter.get();
  state.ch2Filter = m_pCh2Filter.get();
  state.combinedFilter = m_pCombinedFilter.get();
}

// Skipped without any report when the view has no frame or the frame has no analysis pane.
void CSbqBasicView::SendState(AnalysisViewState& state) {
  if (!m_pFrame) return;
  DockPane* pane = m_pFrame->AnalysisPane();
  if (!pane) return;
  SendWinMessage(pane, WM_ANALYSIS_VIEW_STATE, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&state));
}

void CSbqBasicView::GetViewState(AnalysisViewState& state) const {
  // Starts from the initial values, so fields the view does not fill (digits, the FFT lengths)
  // reach the pane as their defaults.
  InitAnalysisViewState(state);
  state.active = 1;
  state.kind = ViewKind();
  FillViewState(state);
}

void CSbqBasicView::NotifyPane() {
  // Only an active view that is not closing reports, and only after the frame is ready.
  if (m_nActive == 0 || m_bClosing || !FrameReady()) return;
  AnalysisViewState state;
  GetViewState(state);
  SendState(state);
}

// Sent even while closing or inactive; it carries only the kind and active 0, with every other
// field at its initial value.
void CSbqBasicView::NotifyPaneInactive() {
  if (!FrameReady()) return;
  AnalysisViewState state;
  InitAnalysisViewState(state);
  state.active = 0;
  state.kind = ViewKind();
  SendState(state);
}

void CSbqBasicView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  // Only records the activation; the pane is not notified from here.
  m_nActive = activate ? 1 : 0;
}

void CSbqBasicView::OnSaveBitmap() {
  if (AdvPlot* plot = GetPlot()) PromptAndRequestSnapshot(plot);
}

void CSbqBasicView::OnPlotRButtonDown(int x, int y) {
  AdvPlot* plot = GetPlot();
  CVelmApp* app = VelmApp();
  if (!plot || !app) return;
  // The context-menu manager is initialised before the popup is queued, so the menu kPopupMenuId
  // can be found.
  app->InitContextMenuManager();
  QueuePlotPopupMenu(kPopupMenuId, plot, x, y, this, this);
}

bool CSbqBasicView::event(QEvent* e) {
  // The click position arrives as x in wParam and y in lParam; the event is consumed, and every
  // other event goes to CView.
  if (WinMessage* m = AsWinMessage(e); m && m->message() == WM_PLOT_RBUTTONDOWN) {
    OnPlotRButtonDown(static_cast<int>(m->wParam), static_cast<int>(m->lParam));
    return true;
  }
  return CView::event(e);
}

// The base class handles the resize first, then the plot is given the full rect, since the view
// has no scroll bars.
void CSbqBasicView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  // The plot covers the whole client area (no scroll bars).
  if (AdvPlot* plot = GetPlot()) plot->setGeometry(rect());
}
