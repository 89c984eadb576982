/*
 * Drives the waveform view. The channel switches, the data-source choice, the filtering toggle and
 * the filter changes each update the channel flags or the data source, then call Resubscribe,
 * which brings the three subscription handles in line with that state under the calculation
 * centre's lock. Blocks come back through FilteredDataCallback into OnFilteredData. It picks a
 * trace by matching the block's key against the current data source and rebuilds the trace in the
 * view's own WaveMng when its length or rate changed. It then writes the samples, formats the
 * read-outs and uses up the one-shot rescale flags that the switches set.
 */
#include "scope/CSbqBoxingView.h"

#include <QMdiSubWindow>
#include <QResizeEvent>
#include <cstdio>

#include "app/CVelmApp.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "plot/AdvDsoPlot.h"
#include "scope/CSbqMainFrm.h"
#include "wavedata/WaveTrackInfo.h"
#include "wavedata/lineattribute.h"

namespace {

// Covers the combined keys 4, 8, 16 and 32 (4|8|16|32 = 0x3C). A data source with any of these
// bits set is a combined display; otherwise its bits 1 and 2 are the plain CH1/CH2 mask.
constexpr int32_t kCombinedMask = 0x3C;
// Track names in m_waveMng; RemoveTrack uses the same names to drop a trace.
const char* const kCh1 = "CH1";
const char* const kCh2 = "CH2";
// The read-outs of a channel that shows nothing (as the view opens).
const char* const kCh1Idle = "CH1: 最大值 0 mV  最小值 0 mV 峰峰值 0 mV";
const char* const kCh2Idle = "CH2: 最大值 0 mV 最小值 0 mV 峰峰值 0 mV";
const char* const kCombined = "合成";

// When VelmApp() returns none, the registry is built with a null temp-file manager.
TempFileMng* AppTempFiles() {
  CVelmApp* app = VelmApp();
  return app ? &app->m_tempFileMng : nullptr;
}

// A data source the view takes: 0, a channel mask 1..3, or one combined key.
bool IsValidDataSource(int32_t s) {
  // Combined keys are accepted only on their own; anything outside 0..3 that is not one of the
  // four keys is refused.
  return s == 0 || (s >= 1 && s <= 3) || s == ChannelSum || s == ChannelDiff12 || s == ChannelDiff21 ||
         s == ChannelProduct;
}

}  // namespace

// The plot is a child widget and draws from the view's registry, which SetWaveMng hands it here.
CSbqBoxingView::CSbqBoxingView() : CSbqBasicView(kDialogId), m_waveMng(AppTempFiles()) {
  m_plot = new AdvDsoPlot(this);
  m_plot->setObjectName(QStringLiteral("plot1156"));
  m_plot->SetWaveMng(&m_waveMng);
  m_text1.reserve(128);
  m_text2.reserve(64);
}

CSbqBoxingView::~CSbqBoxingView() { OnDestroy(); }

void CSbqBoxingView::OnDestroy() {
  // Set first: Resubscribe returns early once closing, and the state notice is not sent while
  // closing.
  m_bClosing = true;
  // Handles are dropped under the centre's lock, so the calculation thread is not delivering a
  // block to the view while they go.
  if (m_pCalCenter) m_pCalCenter->Lock();
  m_subCh1.Reset();
  m_subCh2.Reset();
  m_subCombined.Reset();
  if (m_pCalCenter) m_pCalCenter->Unlock();
  NotifyPaneInactive();
  // The plot (a child widget) goes after the registry.
  m_plot->SetWaveMng(nullptr);
}

AdvPlot* CSbqBoxingView::GetPlot() { return m_plot; }

// Any non-combined value, including 0 and the masks 1..3, gets the default title.
const char* CSbqBoxingView::TitleOfSource(int32_t source) {
  switch (source) {
    case ChannelSum: return "波形相加";
    case ChannelDiff12: return "波形相减(CH1-CH2)";
    case ChannelDiff21: return "波形相减(CH2-CH1)";
    case ChannelProduct: return "波形相乘";
    default: return "示波特性";
  }
}

void CSbqBoxingView::OnInitialUpdate() {
  CSbqBasicView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("波形"));
  // The form's own size (its child frame shrinks to it).
  if (CMDIChildWnd* f = GetParentFrame()) {
    if (CMDIFrameWnd* mdi = f->GetMDIFrame(); mdi && mdi->SubWindowOf(f)) mdi->SubWindowOf(f)->resize(720, 480);
  }
  AdvDsoPlot* p = m_plot;
  p->SetGrid(1.0f, true, 0x406040, 0);
  p->SetBackColor(0x000000);
  p->LoadCursors();
  p->ShowLegend(true);
  p->SetTitle("波形", false);
  p->SetLeftCaption("100mV/格", false);
  p->SetRightCaption("100mV/格", false);
  p->SetYCaptionFontHeight(20);
  p->SetXCaptionFontHeight(20);
  p->SetReadoutTopLeft(kCh1Idle, false);
  p->SetReadoutTopRight(kCh2Idle, false);
  {
    // Both Y axes start from a nice range around ±1000 under the plot's lock, which the
    // calculation thread also takes to rescale them.
    std::lock_guard<std::recursive_mutex> g(p->Lock());
    for (YAxisInfo* ax : {&p->LeftAxis(), &p->RightAxis()})
      AdvPlot::NiceRange(&ax->minimum, &ax->maximum, &ax->ladderIndex, ax->divisions, -1000, 1000);
  }
  // X uses the same unit as the trace spans in OnFilteredData (count / rate × 1e9, nanoseconds),
  // so 1,000,000 is 1 ms until the first block rescales it.
  p->SetXRange(0, 1000000, false, false);
  p->SetUnits(true);
  p->setGeometry(rect());
  p->Invalidate();
}

void CSbqBoxingView::resizeEvent(QResizeEvent* e) { CSbqBasicView::resizeEvent(e); }

void CSbqBoxingView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CSbqBasicView::OnActivateView(activate, activated, deactivated);
  NotifyPane();
}

// Null while filtering is off. Resubscribe compares filter pointers, so toggling filtering changes
// the wanted filter of every held handle and forces a re-subscribe.
std::shared_ptr<CBasicFilter> CSbqBoxingView::FilterFor(const std::shared_ptr<CBasicFilter>& filter) const {
  return m_bFilterOn ? filter : nullptr;
}

int32_t CSbqBoxingView::GetDataSource() const {
  std::lock_guard<std::mutex> g(m_viewLock);
  return m_nDataSource;
}

void CSbqBoxingView::Resubscribe() {
  if (!m_pCalCenter || m_bClosing) return;
  // Example: source 3 gives 0, so the plain channels are wanted; a combined key gives that key
  // itself as the wanted subscription.
  const int32_t combined = GetDataSource() & kCombinedMask;
  struct Want {
    bool on;
    int32_t key;
    std::shared_ptr<CBasicFilter> filter;
  };
  // In plain display each channel is held while its switch is on. In combined display only the
  // combined handle is held, and only while either switch is on.
  const Want ch1{combined == 0 && m_bCh1On, ChannelCh1, FilterFor(m_pCh1Filter)};
  const Want ch2{combined == 0 && m_bCh2On, ChannelCh2, FilterFor(m_pCh2Filter)};
  const Want comb{combined != 0 && (m_bCh1On || m_bCh2On), combined, FilterFor(m_pCombinedFilter)};
  auto apply = [this](SbqSubscription& held, const Want& want) {
    if (!want.on) {
      held.Reset();
      return;
    }
    // Same key and same filter keeps the existing handle, so a switch that does not concern a
    // channel leaves its subscription untouched.
    if (held.Active() && held.Key() == want.key && held.Filter() == want.filter.get()) return;
    held.Reset();
    // The old handle is released before the new one is made, and both happen inside the lock taken
    // below.
    held = SbqSubscription::Filtered(m_pCalCenter, want.key, want.filter, this, &FilteredDataCallback);
  };
  // One step for the calculation thread: no block sees half of the change.
  m_pCalCenter->Lock();
  apply(m_subCh1, ch1);
  apply(m_subCh2, ch2);
  apply(m_subCombined, comb);
  m_pCalCenter->Unlock();
}

void CSbqBoxingView::SetTitleOfSource(int32_t source) { m_plot->SetTitle(TitleOfSource(source), true); }

bool CSbqBoxingView::EnableCh1() { return SwitchOn(ChannelCh1); }

bool CSbqBoxingView::EnableCh2() { return SwitchOn(ChannelCh2); }

void CSbqBoxingView::DisableCh1() { SwitchOff(ChannelCh1); }

void CSbqBoxingView::DisableCh2() { SwitchOff(ChannelCh2); }

bool CSbqBoxingView::SwitchOn(int32_t channel) {
  // ChannelCh1 and ChannelCh2 double as bits of the data-source mask; OnFilteredData tests source
  // & ChannelCh1 the same way.
  const bool first = channel == ChannelCh1;
  (first ? m_bCh1On : m_bCh2On) = true;
  const bool otherOn = first ? m_bCh2On : m_bCh1On;
  bool plain;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    plain = (m_nDataSource & kCombinedMask) == 0;
    // In combined display the switch is only recorded in m_bCh1On/m_bCh2On; the data source keeps
    // its combined key.
    if (plain) m_nDataSource |= channel;
  }
  // The first channel on rescales X on its next block; the channel's own Y axis is always
  // rescaled.
  if (!otherOn) m_bRescaleX = true;
  (first ? m_bRescaleLeft : m_bRescaleRight) = true;
  Resubscribe();
  // The title returns to the default only when this is the first channel on in plain display.
  if (!otherOn && plain) m_plot->SetTitle("示波特性", true);
  NotifyPane();
  return true;
}

void CSbqBoxingView::SwitchOff(int32_t channel) {
  const bool first = channel == ChannelCh1;
  (first ? m_bCh1On : m_bCh2On) = false;
  const bool otherOn = first ? m_bCh2On : m_bCh1On;
  bool plain;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    plain = (m_nDataSource & kCombinedMask) == 0;
    if (plain) m_nDataSource &= ~channel;
  }
  Resubscribe();  // from here on no block of the channel reaches the view
  // Plain display removes only this channel's trace and read-out. In combined display the combined
  // trace and both read-outs go only once both switches are off; e.g. with both on, turning CH1
  // off keeps the combined trace because CH2 still holds the key.
  if (plain) {
    m_waveMng.RemoveTrack(first ? kCh1 : kCh2);
    ClearReadout(channel);
  } else if (!otherOn) {
    m_waveMng.RemoveTrack(kCombined);
    ClearReadout(ChannelCh1);
    ClearReadout(ChannelCh2);
  }
  m_plot->Invalidate();
  NotifyPane();
}

void CSbqBoxingView::ClearReadout(int32_t channel) {
  // Under the plot's lock because the calculation thread writes the same read-outs. Any channel
  // other than ChannelCh1 clears the right side.
  std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
  if (channel == ChannelCh1) {
    m_plot->SetReadoutTopLeft(kCh1Idle, false);
    m_plot->SetReadoutTopLeft2("", false);
  } else {
    m_plot->SetReadoutTopRight(kCh2Idle, false);
    m_plot->SetReadoutTopRight2("", false);
  }
}

bool CSbqBoxingView::SetDataSource(int32_t source) {
  if (!IsValidDataSource(source)) return false;
  const int32_t mask = (m_bCh1On ? ChannelCh1 : 0) | (m_bCh2On ? ChannelCh2 : 0);
  int32_t old;
  // A plain value only selects plain display; the mask comes from the switches. Example:
  // SetDataSource(1) with both switches on stores 3.
  const int32_t now = (source & kCombinedMask) ? source : mask;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    old = m_nDataSource;
    m_nDataSource = now;
  }
  Resubscribe();
  const bool wasCombined = (old & kCombinedMask) != 0;
  // Entering combined display from plain drops the CH1/CH2 traces. Combined to combined keeps the
  // combined trace, which OnFilteredData rebuilds if the length or rate differs. Going plain drops
  // the combined trace.
  if (now & kCombinedMask) {
    if (!wasCombined) {
      m_waveMng.RemoveTrack(kCh1);
      m_waveMng.RemoveTrack(kCh2);
    }
  } else {
    m_waveMng.RemoveTrack(kCombined);
  }
  SetTitleOfSource(now);
  NotifyPane();
  return true;
}

bool CSbqBoxingView::EnableFiltering(bool on) {
  // An unchanged setting returns at once without re-subscribing; every path returns true.
  if (m_bFilterOn == on) return true;
  m_bFilterOn = on;
  Resubscribe();
  return true;
}

void CSbqBoxingView::SetFilter(int32_t channel, std::shared_ptr<CBasicFilter> filter) {
  // Any channel value other than 1 or 2 replaces the combined filter. While filtering is off all
  // wanted filters are null, so Resubscribe changes nothing.
  if (channel == ChannelCh1)
    m_pCh1Filter = std::move(filter);
  else if (channel == ChannelCh2)
    m_pCh2Filter = std::move(filter);
  else
    m_pCombinedFilter = std::move(filter);
  Resubscribe();
}

void CSbqBoxingView::CopyStateFrom(const CSbqBoxingView& source) {
  int32_t ds;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    CopyChannelState(source);
    m_nDataSource = source.GetDataSource();
    ds = m_nDataSource;
  }
  // All three rescale flags are raised so the next blocks fit the axes to the copied channels.
  m_bRescaleLeft = true;
  m_bRescaleRight = true;
  m_bRescaleX = true;
  Resubscribe();
  // A plain source passes 1, which gives the default title.
  SetTitleOfSource(ds & kCombinedMask ? ds : 1);
  NotifyPane();
}

void CSbqBoxingView::FillViewState(AnalysisViewState& state) const {
  CSbqBasicView::FillViewState(state);
  state.dataSource = GetDataSource();
}

bool CSbqBoxingView::FilteredDataCallback(void* user, BoxingFilterInfo* info) {
  auto* view = static_cast<CSbqBoxingView*>(user);
  // A null user yields true without touching any view.
  return view ? view->OnFilteredData(info) : true;
}

bool CSbqBoxingView::OnFilteredData(BoxingFilterInfo* info) {
  if (!info || !info->block || !info->samples) return true;
  const int32_t count = info->count;
  const int32_t rate = info->block->sampleRate;
  // Blocks with no samples or no rate are dropped before the division below.
  if (count <= 0 || rate <= 0) return true;  // nothing to draw
  const int32_t source = GetDataSource();
  const int32_t key = info->key;

  enum class Branch { None, Ch1, Ch2, Combined };
  Branch branch = Branch::None;
  // A block is drawn only if its key is enabled in the current data source. Example: a CH1 block
  // arriving while the source is combined matches nothing, and only a repaint is requested.
  if ((source & ChannelCh1) && key == ChannelCh1)
    branch = Branch::Ch1;
  else if ((source & ChannelCh2) && key == ChannelCh2)
    branch = Branch::Ch2;
  else if ((source & kCombinedMask) && key == (source & kCombinedMask))
    branch = Branch::Combined;
  if (branch == Branch::None) {
    m_plot->Invalidate();
    return true;
  }

  const char* name = branch == Branch::Ch1 ? kCh1 : branch == Branch::Ch2 ? kCh2 : kCombined;
  // Span in nanoseconds: 1000 samples at 1,000,000 Hz give 1000 / 1e6 × 1e9 = 1,000,000.
  const double span = static_cast<double>(count) / static_cast<double>(rate) * 1e9;
  // The trace is rebuilt only when it is missing or its length or rate changed; otherwise the new
  // samples overwrite it in place.
  if (!(m_waveMng.HasTrack(name) && m_waveMng.GetTrackLength(name) == count &&
        m_waveMng.GetTrackParam(name) == rate)) {
    const ChannelCode code = branch == Branch::Ch1   ? channelcode::First
                             : branch == Branch::Ch2 ? channelcode::Second
                                                     : channelcode::Combined;
    WaveTrackInfo trackInfo(info->block->sampleType, code, rate);
    lineattribute attr;
    attr.label = name;
    attr.colour = branch == Branch::Ch1 ? kCh1Colour : branch == Branch::Ch2 ? kCh2Colour : kCombinedColour;
    // CH2 draws against the right axis (1); CH1 and the combined trace draw against the left (-1).
    attr.axis = branch == Branch::Ch2 ? 1 : -1;
    m_waveMng.AddWaveTrack(name, 1, count, &trackInfo, &attr, 0.0, span);
    // exchange uses up the flag, so only the first rebuilt plain-channel trace after a switch
    // resets X to its span; combined traces never do.
    if (branch != Branch::Combined && m_bRescaleX.exchange(false)) m_plot->SetXRange(0.0, span, true, false);
  }
  m_waveMng.WriteTrackSamples(name, info->samples, count);

  const double maximum = info->maximum, minimum = info->minimum;
  const char* label = branch == Branch::Ch1 ? "CH1" : branch == Branch::Ch2 ? "CH2" : "合成";
  char line[192];
  // Values are rounded to whole mV. Example: maximum 120, minimum -80 reads peak-to-peak 200.
  std::snprintf(line, sizeof line, "%s: 最大值 %0.0f mV  最小值 %0.0f mV 峰峰值 %0.0f mV", label, maximum, minimum,
                maximum - minimum);
  m_text1.assign(line);
  std::snprintf(line, sizeof line, "频率 %d Hz", info->block->frequency);
  m_text2.assign(line);
  {
    std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
    if (branch == Branch::Ch2) {
      m_plot->SetReadoutTopRight(m_text1, false);
      m_plot->SetReadoutTopRight2(m_text2, false);
      // The right axis is fitted once to this block's minimum..maximum, then stays until a switch
      // raises the flag again.
      if (m_bRescaleRight.exchange(false)) {
        YAxisInfo& ax = m_plot->RightAxis();
        AdvPlot::NiceRange(&ax.minimum, &ax.maximum, &ax.ladderIndex, ax.divisions, minimum, maximum);
      }
    } else {
      m_plot->SetReadoutTopLeft(m_text1, false);
      m_plot->SetReadoutTopLeft2(m_text2, false);
      // A combined block takes the left read-outs and blanks the right ones; its axis is never
      // auto-fitted.
      if (branch == Branch::Combined) {
        m_text1.clear();
        m_plot->SetReadoutTopRight(m_text1, false);
        m_plot->SetReadoutTopRight2(m_text1, false);
      } else if (m_bRescaleLeft.exchange(false)) {
        YAxisInfo& ax = m_plot->LeftAxis();
        AdvPlot::NiceRange(&ax.minimum, &ax.maximum, &ax.ladderIndex, ax.divisions, minimum, maximum);
      }
    }
  }
  m_plot->Invalidate();
  return true;
}
