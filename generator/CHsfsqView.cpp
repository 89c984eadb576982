/*
 * Hosts the generator's oscilloscope plot. The constructor creates the AdvDsoPlot child and binds
 * the plot commands to it. OnInitialUpdate attaches the centre's track manager and sets the grid,
 * captions, units and a 10 ms X span, and resizeEvent keeps the plot covering the whole view. The
 * centre calls back through ShowUnits and Plot().Invalidate; the destructor stops the centre's
 * output when this view is the one registered with it.
 */
#include "generator/CHsfsqView.h"

#include <QLabel>
#include <QResizeEvent>

#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "framework/Document.h"
#include "framework/WinMessage.h"
#include "generator/HsfMngCenter.h"
#include "plot/PlotCommands.h"

namespace {

constexpr COLORREF kGridColour = 0x406040;
constexpr int32_t kCaptionFontHeight = 20;
// The X axis is in nanoseconds, so 1e7 is 10 ms.
constexpr double kScreenNs = 10000000.0;  // 10 ms across the screen

HsfMngCenter* AppCenter() {
  CVelmApp* app = VelmApp();
  return app ? app->m_pHsfMngCenter : nullptr;
}

}  // namespace

// A null centre falls back to the application's, which may itself be null. Track binding is then
// skipped and the units start uncalibrated.
CHsfsqView::CHsfsqView(HsfMngCenter* center) : m_plot(new AdvDsoPlot(this)), m_center(center ? center : AppCenter()) {
  m_plot->setObjectName(QStringLiteral("plot%1").arg(kPlotId));
  BindPlotCommands(this, this, m_plot);
}

CHsfsqView::~CHsfsqView() {
  // Nothing may draw into a view that goes: the centre stops its output
  // first (the shutdown step has normally done so already).
  if (m_center != nullptr && m_center->GetView() == this) m_center->StopAll();
}

void CHsfsqView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("函数发生器"));
  m_plot->setGeometry(rect());
  m_plot->show();
  if (m_center != nullptr) m_plot->SetWaveMng(&m_center->Tracks());
  m_plot->SetGrid(1.0f, true, kGridColour, 0);
  m_plot->SetYCaptionFontHeight(kCaptionFontHeight);
  m_plot->SetXCaptionFontHeight(kCaptionFontHeight);
  ShowUnits(m_center != nullptr && m_center->IsCalibrationOn());
  m_plot->SetXRange(0.0, kScreenNs, false, true);
  m_plot->LoadCursors();
  m_plot->SetTitle("函数发生器", true);
}

void CHsfsqView::ShowUnits(bool calibrated) {
  m_plot->SetUnits(calibrated);
  const double half = 5000.0;  // mV while calibrated: the screen labels -5..5 V
  {
    // The plot's lock is held while both axes are changed.
    std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
    for (YAxisInfo* axis : {&m_plot->LeftAxis(), &m_plot->RightAxis()}) {
      double lo = -half, hi = half;
      int32_t index = axis->ladderIndex;
      // If NiceRange fails, that axis keeps its previous range.
      if (AdvPlot::NiceRange(&lo, &hi, &index, axis->divisions, -half, half)) {
        axis->minimum = lo;
        axis->maximum = hi;
        axis->ladderIndex = index;
      }
    }
  }
  m_plot->Invalidate();
}

void CHsfsqView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  if (!activate) return;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // Puts this view's status text in the frame's first pane each time the view is activated.
  if (frame != nullptr && frame->m_statusPane1 != nullptr) frame->m_statusPane1->setText(m_statusText);
}

void CHsfsqView::OnPlotRButton(int x, int y) { QueuePlotPopupMenu(kPopupMenuId, m_plot, x, y, this, this); }

bool CHsfsqView::event(QEvent* e) {
  // The plot's right click arrives as a wrapped window message, with x in wParam and y in lParam.
  if (WinMessage* m = AsWinMessage(e); m != nullptr && m->message() == WM_PLOT_RBUTTONDOWN) {
    OnPlotRButton(static_cast<int>(m->wParam), static_cast<int>(m->lParam));
    m->result = 0;
    return true;
  }
  return CView::event(e);
}

void CHsfsqView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  m_plot->setGeometry(0, 0, e->size().width(), e->size().height());
}
