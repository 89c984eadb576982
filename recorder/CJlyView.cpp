/*
 * Builds the recorder's view: the constructor makes an AdvDsoPlot child that draws the centre's
 * wave registry and routes each shared plot command to that plot. OnInitialUpdate styles the
 * screen and gives both axes rounded limits. resizeEvent keeps the plot filling the view, and each
 * activation pushes the stored status text to the main frame again. A right click reaches event()
 * as a WM_PLOT_RBUTTONDOWN message and is turned into a queued popup menu. The destructor ends the
 * centre's recording only when this view is the centre's current view.
 */
#include "recorder/CJlyView.h"

#include <QLabel>
#include <QResizeEvent>

#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "framework/Document.h"
#include "framework/WinApp.h"
#include "framework/WinMessage.h"
#include "plot/PlotCommands.h"
#include "recorder/JlyMngCenter.h"

namespace {

// The application's centre, or null when there is no application object; a view built then has no
// wave registry bound to its plot.
JlyMngCenter* AppCentre() {
  CVelmApp* app = VelmApp();
  return app ? app->m_pJlyMngCenter : nullptr;
}

// Each id here gets both a command handler and an update handler in BindPlotCommands.
constexpr int32_t kPlotCommands[] = {
    ID_PLOT_ZOOM_SELECTION, ID_PLOT_ZOOM_IN_X, ID_PLOT_ZOOM_OUT_X, ID_PLOT_ZOOM_IN_Y,   ID_PLOT_ZOOM_OUT_Y,
    ID_PLOT_MOVE_LEFT,      ID_PLOT_MOVE_RIGHT, ID_PLOT_MOVE_UP,   ID_PLOT_MOVE_DOWN,   ID_PLOT_TRACK_MODE,
    ID_PLOT_SELECT_MODE,    ID_PLOT_DRAG_MODE,  ID_PLOT_SAVE,
};

}  // namespace

CJlyView::CJlyView(JlyMngCenter* centre) : m_centre(centre ? centre : AppCentre()), m_plot(new AdvDsoPlot(this)) {
  m_plot->setObjectName(QStringLiteral("plot1142"));
  m_plot->SetUnits(false);
  // Without a centre, SetWaveMng is never called and the plot is left with no wave registry.
  if (m_centre) m_plot->SetWaveMng(&m_centre->m_waveMng);
  BindPlotCommands();
}

CJlyView::~CJlyView() {
  // The sink scrolls and repaints this plot: the recording ends first.
  if (m_centre && m_centre->GetView() == this) m_centre->EndForShutdown();
}

void CJlyView::BindPlotCommands() {
  for (int32_t id : kPlotCommands) {
    // The id is captured by value, so each lambda keeps its own command. The state is read from
    // the plot at every update, so enable and check marks follow the plot's current mode.
    OnCommand(id, [this, id] { RunPlotCommand(m_plot, id); });
    OnUpdateCommand(id, [this, id](CCmdUI* ui) {
      const PlotCommandState s = PlotCommandStateOf(m_plot, id);
      ui->Enable(s.enabled);
      ui->SetCheck(s.checked ? 1 : 0);
    });
  }
}

void CJlyView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("数据记录仪"));
  // The plot covers the view's whole rectangle from the start, and resizeEvent keeps it that way.
  m_plot->setGeometry(rect());
  m_plot->show();
  m_plot->SetGrid(1.0f, true, 0x406040, 0);
  m_plot->SetBackColor(0);
  m_plot->LoadCursors();
  m_plot->ShowLegend(true);
  m_plot->SetTitle("数据记录仪", true);
  // The sound card records sample counts, so the captions name no unit; the
  // screen adds the scale per division itself.
  m_plot->SetLeftCaption("", true);
  m_plot->SetRightCaption("", true);
  m_plot->SetYCaptionFontHeight(20);
  m_plot->SetXCaptionFontHeight(20);
  {
    // The axis limits are written under the plot's lock, which the centre's sink also takes before
    // it scrolls the plot from the source's thread.
    std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
    for (YAxisInfo* axis : {&m_plot->LeftAxis(), &m_plot->RightAxis()}) {
      double lo = 0, hi = 0;
      int32_t index = 0;
      // NiceRange rounds the span from -10000 to 10000 sample counts to values suited to the
      // axis's division count. When it returns false, the axis keeps the limits it had.
      if (AdvPlot::NiceRange(&lo, &hi, &index, axis->divisions, -10000, 10000)) {
        axis->minimum = lo;
        axis->maximum = hi;
        axis->ladderIndex = index;
      }
    }
  }
  m_plot->Invalidate();
}

void CJlyView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  // The status pane belongs to the main frame, so the stored text is pushed again each time this
  // view becomes active.
  if (activate) SetViewText(m_text);
}

void CJlyView::SetViewText(const std::string& text) {
  m_text = text;
  CVelmApp* app = VelmApp();
  // Without an application, frame or pane, the text is only stored; GetViewText returns it, and
  // the next activation shows it.
  if (app && app->m_pMainFrame && app->m_pMainFrame->m_statusPane1) {
    app->m_pMainFrame->m_statusPane1->setText(QString::fromStdString(text));
    // repaint draws the pane at once instead of waiting for the event loop.
    app->m_pMainFrame->m_statusPane1->repaint();
  }
}

void CJlyView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  // The new size comes from the event, so the plot tracks every resize of the view.
  m_plot->setGeometry(0, 0, e->size().width(), e->size().height());
  m_plot->Invalidate();
}

// Queued, so the menu does not run inside the plot's own mouse handler.
void CJlyView::OnPlotRButton(int x, int y) { QueuePlotPopupMenu(kPopupMenu, m_plot, x, y, this, this); }

bool CJlyView::event(QEvent* e) {
  // wParam and lParam carry the click's x and y in plot coordinates. Setting result to 0 and
  // returning true keeps the base class from seeing the message.
  if (WinMessage* m = AsWinMessage(e); m && m->message() == WM_PLOT_RBUTTONDOWN) {
    OnPlotRButton(static_cast<int>(m->wParam), static_cast<int>(m->lParam));
    m->result = 0;
    return true;
  }
  return CView::event(e);
}
