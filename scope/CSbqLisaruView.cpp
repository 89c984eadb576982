/*
 * Draws a Lissajous figure from the filtered CH1 and CH2 streams of the calculation pipeline. The
 * view subscribes to both streams only while both channels are on, and drops the subscriptions and
 * the figure's track once both are off. Each filtered block comes in through FilteredDataCallback
 * and is passed to the figure as a LissajousInput. When the figure reports a drawable pair, its
 * points go into one 2D track and the plot is repainted. Where both locks are held, the pipeline's
 * manager lock is taken before the view lock.
 */
#include "scope/CSbqLisaruView.h"

#include <QMdiSubWindow>
#include <algorithm>

#include "app/CVelmApp.h"
#include "dsp/ChannelKey.h"
#include "dsp/FilterKernels.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "plot/Adv2DPlot.h"
#include "wavedata/Wave2DTrack.h"
#include "wavedata/WaveTrackInfo.h"
#include "wavedata/lineattribute.h"

namespace {

TempFileMng* AppTempFiles() {
  CVelmApp* app = VelmApp();
  return app ? &app->m_tempFileMng : nullptr;
}

// The pipeline's manager lock for one step, when there is a pipeline.
class ManagerLock {
 public:
  // With no pipeline (a null manager) the guard does nothing, and the steps it covers run
  // unlocked.
  explicit ManagerLock(SbqCalCenterMng* m) : m_mng(m) {
    if (m_mng) m_mng->Lock();
  }
  ~ManagerLock() {
    if (m_mng) m_mng->Unlock();
  }
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;

 private:
  SbqCalCenterMng* m_mng;
};

}  // namespace

CSbqLisaruView::CSbqLisaruView() : CSbqBasicView(kDialogId), m_waveMng(AppTempFiles()) {
  m_plot = new Adv2DPlot(this);
  m_plot->setObjectName(QStringLiteral("plot1154"));
  m_plot->SetWaveMng(&m_waveMng);
  m_plot->SetXZeroLine(true);
}

CSbqLisaruView::~CSbqLisaruView() { OnDestroy(); }

void CSbqLisaruView::OnDestroy() {
  // Set first, so that Subscribe, which checks this flag, cannot recreate a handle once the view
  // is closing.
  m_bClosing = true;
  {
    ManagerLock g(m_pCalCenter);
    Unsubscribe();
  }
  NotifyPaneInactive();
  // The plot (a child widget) goes after the registry.
  m_plot->SetWaveMng(nullptr);
}

AdvPlot* CSbqLisaruView::GetPlot() { return m_plot; }

void CSbqLisaruView::OnInitialUpdate() {
  CSbqBasicView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("李萨如图形"));
  // The form's own size (its child frame shrinks to it).
  if (CMDIChildWnd* f = GetParentFrame()) {
    if (CMDIFrameWnd* mdi = f->GetMDIFrame(); mdi && mdi->SubWindowOf(f)) mdi->SubWindowOf(f)->resize(720, 480);
  }
  Adv2DPlot* p = m_plot;
  p->SetGrid(1.0f, true, 0x406040, 0);
  p->SetBackColor(0x000000);
  p->LoadCursors();
  p->SetTitle("李萨如图形", false);
  p->ShowLegend(true);
  p->SetXCaptionFontHeight(20);
  p->SetLeftCaption("", false);
  p->SetRightCaption("", false);
  p->SetYCaptionFontHeight(20);
  p->SetYLabelColor(0xFF00FF);
  p->SetTitleFontHeight(20);
  p->SetBottomCaption("", false);
  p->ShowRightAxis(false);
  {
    std::lock_guard<std::recursive_mutex> g(p->Lock());
    for (YAxisInfo* ax : {&p->LeftAxis(), &p->RightAxis()})
      AdvPlot::NiceRange(&ax->minimum, &ax->maximum, &ax->ladderIndex, ax->divisions, -1000, 1000);
  }
  // X spans ±2500 against the nice-rounded ±1000 of Y until the first figure rescales both axes.
  p->SetXRange(-2500, 2500, false, false);
  p->setGeometry(rect());
  p->Invalidate();
}

void CSbqLisaruView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CSbqBasicView::OnActivateView(activate, activated, deactivated);
  NotifyPane();
}

// The Lissajous set of the analysis pane reads the digits alone; every other
// field keeps its initial value.
void CSbqLisaruView::FillViewState(AnalysisViewState& state) const { state.digits = m_nDigits.load(); }

// Creates only the handles that are missing, so calling it again while subscribed does not
// subscribe twice. Both handles use the same callback and no filter.
void CSbqLisaruView::Subscribe() {
  if (!m_pCalCenter || m_bClosing) return;
  if (!m_subCh1) m_subCh1 = SbqSubscription::Filtered(m_pCalCenter, ChannelCh1, nullptr, this, &FilteredDataCallback);
  if (!m_subCh2) m_subCh2 = SbqSubscription::Filtered(m_pCalCenter, ChannelCh2, nullptr, this, &FilteredDataCallback);
}

void CSbqLisaruView::Unsubscribe() {
  m_subCh1.Reset();
  m_subCh2.Reset();
}

bool CSbqLisaruView::SwitchOn(bool ch1) {
  // The manager lock first: it keeps the calculation thread out while the
  // measurements are reset, and it is never taken under the view lock.
  ManagerLock g(m_pCalCenter);
  bool both = false;
  {
    std::lock_guard<std::mutex> v(m_viewLock);
    (ch1 ? m_bCh1On : m_bCh2On) = true;
    both = m_bCh1On && m_bCh2On;
  }
  // Only when both channels are on are the measurements reset, the next figure rescaled and the
  // subscriptions made. Switching on the first channel only records its state.
  if (both) {
    m_figure.ResetMeasured();
    m_bRescale = true;
    Subscribe();
  }
  m_figure.ForgetDrawn();
  return true;
}

void CSbqLisaruView::SwitchOff(bool ch1) {
  bool none = false;
  {
    ManagerLock g(m_pCalCenter);
    {
      std::lock_guard<std::mutex> v(m_viewLock);
      (ch1 ? m_bCh1On : m_bCh2On) = false;
      none = !m_bCh1On && !m_bCh2On;
    }
    // With the other channel still on the figure stays as it is.
    if (none) Unsubscribe();
  }
  // The track is removed and the plot repainted only once both channels are off, after the manager
  // lock has been released.
  if (!none) return;
  m_waveMng.RemoveTrack(Wave2DTrack::kName);
  m_plot->Invalidate();
}

bool CSbqLisaruView::EnableCh1() { return SwitchOn(true); }
bool CSbqLisaruView::EnableCh2() { return SwitchOn(false); }
void CSbqLisaruView::DisableCh1() { SwitchOff(true); }
void CSbqLisaruView::DisableCh2() { SwitchOff(false); }

void CSbqLisaruView::CopyStateFrom(const CSbqLisaruView& source) {
  {
    ManagerLock g(m_pCalCenter);
    bool both = false;
    {
      std::lock_guard<std::mutex> v(m_viewLock);
      std::lock_guard<std::mutex> s(source.m_viewLock);
      m_bCh1On = source.m_bCh1On;
      m_bCh2On = source.m_bCh2On;
      both = m_bCh1On && m_bCh2On;
    }
    m_nDigits = source.m_nDigits.load();
    m_bFilterOn = false;
    // As in SwitchOn, a rescale and the subscriptions follow only when both copied switches are
    // on.
    if (both) {
      m_bRescale = true;
      Subscribe();
    }
  }
  NotifyPane();
}

bool CSbqLisaruView::FilteredDataCallback(void* user, BoxingFilterInfo* info) {
  return static_cast<CSbqLisaruView*>(user)->OnChannelData(info);
}

bool CSbqLisaruView::OnChannelData(BoxingFilterInfo* info) {
  {
    std::lock_guard<std::mutex> v(m_viewLock);
    // Blocks that arrive while either channel is off are ignored; every path returns true.
    if (!m_bCh1On || !m_bCh2On) return true;
  }
  if (info == nullptr || info->block == nullptr) return true;
  LissajousInput in;
  in.key = info->key;
  in.frameId = info->block->frameId;
  in.frequency = info->block->frequency;
  in.phase = info->block->phase;
  in.minimum = info->minimum;
  in.maximum = info->maximum;
  const LissajousFigure::Update u = m_figure.OnChannel(in, m_nDigits.load());
  if (u.channel == ChannelCh1) m_plot->SetReadoutTopLeft(u.channelText, true);
  if (u.channel == ChannelCh2) m_plot->SetReadoutTopRight(u.channelText, true);
  if (u.figure) DrawFigure(u);
  return true;
}

void CSbqLisaruView::DrawFigure(const LissajousFigure::Update& u) {
  m_plot->SetReadoutTopCenter(u.ratioText, true);
  const int64_t n = LissajousFigure::MakeFigure(u, &m_pairs);
  // The old track is removed before the new one is added, so a figure of no points (n ≤ 0) leaves
  // the plot empty rather than showing the previous figure.
  m_waveMng.RemoveTrack(Wave2DTrack::kName);
  if (n > 0) {
    const WaveTrackInfo info(sampletype::Float64);
    lineattribute attr;
    attr.label = Wave2DTrack::kName;
    attr.colour = kFigureColour;
    attr.factor = 1.0f;
    attr.penStyle = 0;
    attr.width = 1;
    attr.axis = -1;
    attr.visible = true;
    // The track's X and Y bounds are ± each channel's peak-to-peak value, and the points are
    // written only if the track was created.
    if (m_waveMng.AddWave2DTrack(n, &info, &attr, -u.peakToPeak1, u.peakToPeak1, -u.peakToPeak2, u.peakToPeak2))
      m_waveMng.SetLissajousPoints(m_pairs.data(), n);
  }
  if (m_bRescale) {
    // One symmetric range comes from the larger peak-to-peak value, saturated to the int32 range.
    // Example: with 300 and 1200, NiceRange rounds -1200..1200 on the left axis, and X takes the
    // same bounds, so X and Y share one range.
    const double e = SaturateToInt32(std::max(u.peakToPeak1, u.peakToPeak2));
    double lo = 0, hi = 0;
    {
      std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
      YAxisInfo& left = m_plot->LeftAxis();
      AdvPlot::NiceRange(&left.minimum, &left.maximum, &left.ladderIndex, left.divisions, -e, e);
      lo = left.minimum, hi = left.maximum;
    }
    m_plot->SetXRange(lo, hi, false, true);
    // Cleared after one rescale, so later figures keep this range until a switch-on or a copy asks
    // for a new one.
    m_bRescale = false;
  }
  m_plot->Invalidate();
  m_figure.MarkDrawn();
}
