/*
 * Implements the correlation and spectrum analysis view. It keeps the data source, analysis type,
 * window and lengths, subscribes up to three spectrum calculations at the calculation center, and
 * draws each result as named tracks in a math plot. Setters validate, store source and type under
 * m_viewLock, set rescale flags and call Resubscribe. Resubscribe compares each held subscription
 * with what the state now wants and renews only those that differ. Results arrive through
 * SpectrumCallback. OnSpectrumData drops results that no longer match the view's type or source,
 * and WriteTrack creates or reuses the track and rescales an axis once per pending flag.
 */
#include "scope/CSbqFenxiView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "app/CVelmApp.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/Document.h"
#include "plot/AdvMathPlot.h"
#include "wavedata/WaveTrackInfo.h"
#include "wavedata/lineattribute.h"

namespace {

// source & kCombinedMask is zero for plain CH1/CH2 selections; otherwise the result is used
// directly as the combined key.
constexpr int32_t kCombinedMask = 0x3C;

// Gives nullptr when no application object exists, and the wave manager then receives nullptr.
TempFileMng* AppTempFiles() {
  CVelmApp* app = VelmApp();
  return app ? &app->m_tempFileMng : nullptr;
}

bool IsCombinedKey(int32_t s) {
  return s == ChannelSum || s == ChannelDiff12 || s == ChannelDiff21 || s == ChannelProduct;
}

// Accepts powers of two from 8 through 1048576. n & (n - 1) clears the lowest set bit, so it is
// zero only for powers of two: 1024 & 1023 is 0, 1000 & 999 is not.
bool IsPowerOfTwoLength(int32_t n) { return n >= 8 && n <= (1 << 20) && (n & (n - 1)) == 0; }

// The types that draw an amplitude track and a phase track.
bool IsTwoTraceType(int32_t t) { return t == AnalysisAmplitudePhase || t == AnalysisAmplitudeDbPhase; }

// The lengths that a type's family uses are equal.
bool SameLengths(int32_t type, const PinyuLengths& a, const PinyuLengths& b) {
  // Only the family's own lengths matter, so changing the correlation length leaves an FFT
  // subscription untouched. Any family other than FFT or correlation compares the Welch pair.
  switch (AnalysisFamily(type)) {
    case AnalysisFamilyFft: return a.fft == b.fft;
    case AnalysisFamilyCorrelation: return a.correlation == b.correlation;
    default: return a.welchFft == b.welchFft && a.welchSegment == b.welchSegment;
  }
}

struct NameRow {
  int32_t type;
  const char* first;
  const char* second;  // the phase track of the two-trace types
  bool pair;           // the CH1/CH2 pair's type (names without a channel)
};
// Row order must match kTitles, because RowOf's index serves both tables.
constexpr NameRow kNameRows[] = {
    {AnalysisAmplitude, "幅频", nullptr, false},
    {AnalysisAmplitudeDb, "对数幅频", nullptr, false},
    {AnalysisPhase, "相频", nullptr, false},
    {AnalysisAmplitudePhase, "幅频", "相频", false},
    {AnalysisAmplitudeDbPhase, "对数幅频", "相频", false},
    {AnalysisAutoPower, "自功率谱", nullptr, false},
    {AnalysisAutoPowerDb, "对数自功率谱", nullptr, false},
    {AnalysisCrossPower, "互功率谱", nullptr, true},
    {AnalysisCrossPowerDb, "对数互功率谱", nullptr, true},
    {AnalysisAutoCorrelation, "自相关", nullptr, false},
    {AnalysisCrossCorrelation, "互相关", nullptr, true},
};

constexpr CSbqFenxiView::Titles kTitles[] = {
    {"线性频谱", "幅频", "幅频", "频率/Hz"},
    {"对数频谱", "幅频/dB", "幅频/dB", "频率/Hz"},
    {"相频", "相频/rad", "相频/rad", "频率/Hz"},
    {"线性/相位 频谱", "幅频", "相频/rad", "频率/Hz"},
    {"对数/相位 频谱", "幅频'dB", "相频/rad", "频率/Hz"},
    {"自功率谱", "自功率谱", "自功率谱", "频率/Hz"},
    {"对数自功率谱", "对数自功率谱", "对数自功率谱", "频率/Hz"},
    {"互功率谱", "互功率谱", "互功率谱", "频率/Hz"},
    {"对数互功率谱", "对数互功率谱", "对数互功率谱", "频率/Hz"},
    {"自相关", "自相关", "自相关", "长度/N"},
    {"互相关", "互相关", "互相关", "长度/N"},
};
static_assert(std::size(kTitles) == std::size(kNameRows));

// Linear search over the eleven rows. -1 marks an unknown type, which IsAnalysisType and TitlesOf
// test for.
int RowOf(int32_t type) {
  for (size_t i = 0; i < std::size(kNameRows); ++i)
    if (kNameRows[i].type == type) return static_cast<int>(i);
  return -1;
}

// 1, 2, 3 (pair) or the combined channel's index 4 (any combined key).
int ChannelIndex(int32_t channel) {
  // Any other key gives 0, which has no entry in the name table, so NamesOf finds nothing for it.
  if (channel == ChannelCh1 || channel == ChannelCh2 || channel == ChannelPair) return channel;
  return IsCombinedKey(channel) ? 4 : 0;
}

// The names of every (type, channel), built once (the calculation thread
// looks them up without allocating).
const std::map<std::pair<int32_t, int>, std::pair<std::string, std::string>>& NameTable() {
  // A pair type gets one entry under ChannelPair with an empty second name. Every other type gets
  // CH1, CH2 and combined entries, each with its suffix, and a second name only for the two-trace
  // types. For example, AnalysisAmplitudePhase on index 2 gives both names with the CH2 suffix.
  // The function-local static is built once and never changes, so NamesOf's c_str pointers stay
  // valid.
  static const auto table = [] {
    std::map<std::pair<int32_t, int>, std::pair<std::string, std::string>> m;
    for (const NameRow& r : kNameRows) {
      if (r.pair) {
        m[{r.type, ChannelPair}] = {r.first, ""};
        continue;
      }
      const std::pair<int, const char*> suffixes[] = {{1, "(CH1)"}, {2, "(CH2)"}, {4, "(合成)"}};
      for (const auto& [index, suffix] : suffixes)
        m[{r.type, index}] = {std::string(r.first) + suffix, r.second ? std::string(r.second) + suffix : ""};
    }
    return m;
  }();
  return table;
}

// An axis below zero puts the track on the left y axis and 1 on the right, as WriteTrack tests.
struct Look {
  int32_t colour;
  int8_t axis;
};

// Colour and axis of a track of the type on the channel.
Look LookOf(int32_t type, int32_t channel, bool phaseTrack) {
  // For two-trace types, the amplitude track goes left, red for CH2 and cyan otherwise. The phase
  // track goes right, yellow for CH1, blue for CH2 and red otherwise. For single-trace types
  // phaseTrack has no effect: CH2 goes right, blue for autocorrelation and red otherwise, and
  // every other channel is cyan on the left.
  const int index = ChannelIndex(channel);
  if (IsTwoTraceType(type)) {
    if (!phaseTrack) return {index == 2 ? CSbqFenxiView::kRed : CSbqFenxiView::kCyan, -1};
    return {index == 1 ? CSbqFenxiView::kYellow : index == 2 ? CSbqFenxiView::kBlue : CSbqFenxiView::kRed, 1};
  }
  if (index == 2) return {type == AnalysisAutoCorrelation ? CSbqFenxiView::kBlue : CSbqFenxiView::kRed, 1};
  return {CSbqFenxiView::kCyan, -1};
}

}  // namespace

// Pairs each track name with its look. For single-trace types the second entry has an empty name,
// which RemoveChangedTracks skips.
std::array<CSbqFenxiView::TrackLook, 2> CSbqFenxiView::LooksOf(int32_t type, int32_t channel) {
  const TrackNames names = NamesOf(type, channel);
  const Look first = LookOf(type, channel, type == AnalysisPhase);
  const Look second = LookOf(type, channel, true);
  return {TrackLook{names.first, first.colour, first.axis}, TrackLook{names.second, second.colour, second.axis}};
}

// The plot draws its tracks from m_waveMng.
CSbqFenxiView::CSbqFenxiView() : CSbqBasicView(kDialogId), m_waveMng(AppTempFiles()) {
  m_plot = new AdvMathPlot(this);
  m_plot->setObjectName(QStringLiteral("plot1155"));
  m_plot->SetWaveMng(&m_waveMng);
}

CSbqFenxiView::~CSbqFenxiView() { OnDestroy(); }

// The calculation center's lock around the resets keeps its thread from delivering a result while
// the subscriptions are dropped. m_bClosing stops Resubscribe from subscribing again afterwards.
void CSbqFenxiView::OnDestroy() {
  m_bClosing = true;
  if (m_pCalCenter) m_pCalCenter->Lock();
  m_subCh1.sub.Reset();
  m_subCh2.sub.Reset();
  m_subOther.sub.Reset();
  if (m_pCalCenter) m_pCalCenter->Unlock();
  NotifyPaneInactive();
  // The plot (a child widget) goes after the registry.
  m_plot->SetWaveMng(nullptr);
}

AdvPlot* CSbqFenxiView::GetPlot() { return m_plot; }

bool CSbqFenxiView::IsAnalysisType(int32_t type) { return RowOf(type) >= 0; }

// Returns pointers into NameTable's lasting strings. An unknown (type, channel) returns
// TrackNames{}.
CSbqFenxiView::TrackNames CSbqFenxiView::NamesOf(int32_t type, int32_t channel) {
  const auto& table = NameTable();
  auto it = table.find({type, ChannelIndex(channel)});
  if (it == table.end()) return {};
  return {it->second.first.c_str(), it->second.second.c_str()};
}

const CSbqFenxiView::Titles* CSbqFenxiView::TitlesOf(int32_t type) {
  const int row = RowOf(type);
  return row < 0 ? nullptr : &kTitles[row];
}

// Sets up the plot for the default linear spectrum. Axis ranges start from a nice range around
// -1000..1000 and x from 0 to 1000000, until results rescale them.
void CSbqFenxiView::OnInitialUpdate() {
  CSbqBasicView::OnInitialUpdate();
  if (CDocument* d = GetDocument()) d->SetTitle(QStringLiteral("相关/频谱分析"));
  AdvMathPlot* p = m_plot;
  p->SetGrid(1.0f, true, 0x406040, 0);
  p->SetBackColor(0x000000);
  p->SetTitle("线性频谱", false);
  p->LoadCursors();
  p->ShowLegend(true);
  p->SetBottomCaption("频率/Hz", false);
  p->SetXCaptionFontHeight(20);
  p->SetReadoutTopLeft("", false);
  p->SetReadoutTopRight("", false);
  p->SetYCaptionFontHeight(18);
  p->SetLeftCaption("幅频", false);
  p->SetRightCaption("相频/rad", false);
  {
    // The axis structs are edited directly, so the plot's lock is held.
    std::lock_guard<std::recursive_mutex> g(p->Lock());
    for (YAxisInfo* ax : {&p->LeftAxis(), &p->RightAxis()})
      AdvPlot::NiceRange(&ax->minimum, &ax->maximum, &ax->ladderIndex, ax->divisions, -1000, 1000);
  }
  p->SetXRange(0, 1000000, false, false);
  p->setGeometry(rect());
  p->Invalidate();
}

void CSbqFenxiView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CSbqBasicView::OnActivateView(activate, activated, deactivated);
  NotifyPane();
}

int32_t CSbqFenxiView::GetDataSource() const {
  // m_viewLock guards source and type because OnSpectrumData reads them when a result arrives.
  std::lock_guard<std::mutex> g(m_viewLock);
  return m_nDataSource;
}

int32_t CSbqFenxiView::GetAnalysisType() const {
  std::lock_guard<std::mutex> g(m_viewLock);
  return m_nAnalysisType;
}

PinyuLengths CSbqFenxiView::Lengths() const {
  PinyuLengths l;
  l.fft = m_nFftLength;
  l.correlation = m_nCorrelationLength;
  l.welchFft = m_nWelchFftLength;
  l.welchSegment = m_nWelchSegmentLength;
  return l;
}

// With filtering off, every subscription is made without a filter. The stored filters are kept for
// when filtering is turned back on.
std::shared_ptr<CBasicFilter> CSbqFenxiView::FilterFor(const std::shared_ptr<CBasicFilter>& filter) const {
  return m_bFilterOn ? filter : nullptr;
}

void CSbqFenxiView::RescaleAll() {
  m_bRescaleLeft = true;
  m_bRescaleRight = true;
  m_bRescaleX = true;
}

// Derives up to three wanted subscriptions. Plain CH1 and CH2 are wanted only for non-cross types
// without a combined source, each when its channel is on and selected. A third is wanted for the
// pair key on cross types, or for the combined key otherwise, when either channel is on. For
// example, source CH1|CH2 with a cross type wants only the pair subscription, filtered with the
// CH2 filter.
void CSbqFenxiView::Resubscribe() {
  // Skipped with no calculation center, or while closing so that OnDestroy's resets stay final.
  if (!m_pCalCenter || m_bClosing) return;
  int32_t source, type;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    source = m_nDataSource;
    type = m_nAnalysisType;
  }
  const int32_t combined = source & kCombinedMask;
  const bool cross = AnalysisIsCross(type);
  const bool anyOn = m_bCh1On || m_bCh2On;
  struct Want {
    bool on = false;
    int32_t key = 0;
    std::shared_ptr<CBasicFilter> filter;
  };
  const bool plainChannels = !cross && combined == 0;
  const Want ch1{plainChannels && m_bCh1On && (source & ChannelCh1) != 0, ChannelCh1, FilterFor(m_pCh1Filter)};
  const Want ch2{plainChannels && m_bCh2On && (source & ChannelCh2) != 0, ChannelCh2, FilterFor(m_pCh2Filter)};
  Want other;
  if (cross)
    other = {anyOn, ChannelPair, FilterFor(m_pCh2Filter)};
  else if (combined != 0)
    other = {anyOn, combined, FilterFor(m_pCombinedFilter)};
  const int32_t window = m_nWindow;
  const PinyuLengths lengths = Lengths();

  // Leaves a subscription alone when it is active, still wanted, and matches key, filter, type,
  // window and the family's lengths. Otherwise it drops the subscription and, when wanted,
  // subscribes anew. Old tracks are then removed unless the new subscription draws one with the
  // same name, colour and axis, so a renewal that draws the same tracks keeps them.
  auto apply = [&](Held& held, const Want& want) {
    if (held.sub.Active() && want.on && held.sub.Key() == want.key && held.sub.Filter() == want.filter.get() &&
        held.type == type && held.window == window && SameLengths(type, held.lengths, lengths))
      return;
    const int32_t oldType = held.type, oldKey = held.sub.Active() ? held.sub.Key() : 0;
    held.sub.Reset();
    if (want.on) {
      held.sub = SbqSubscription::Spectrum(m_pCalCenter, want.key, want.filter, type, window, lengths, this,
                                           &SpectrumCallback);
      held.type = type;
      held.window = window;
      held.lengths = lengths;
    }
    if (oldKey != 0) RemoveChangedTracks(oldType, oldKey, held.sub.Active() ? type : 0, want.key);
  };
  // One step for the calculation thread: no result sees half of the change.
  m_pCalCenter->Lock();
  apply(m_subCh1, ch1);
  apply(m_subCh2, ch2);
  apply(m_subOther, other);
  m_pCalCenter->Unlock();
}

void CSbqFenxiView::RemoveChangedTracks(int32_t oldType, int32_t oldKey, int32_t newType, int32_t newKey) {
  const std::array<TrackLook, 2> before = LooksOf(oldType, oldKey);
  const std::array<TrackLook, 2> after = LooksOf(newType, newKey);
  for (const TrackLook& old : before) {
    // Single-trace types leave the second name empty.
    if (old.name.empty()) continue;
    const bool kept = std::any_of(after.begin(), after.end(), [&](const TrackLook& now) {
      return now.name == old.name && now.colour == old.colour && now.axis == old.axis;
    });
    if (!kept) m_waveMng.RemoveTrack(std::string(old.name));
  }
}

void CSbqFenxiView::SetAxisTitles() {
  const Titles* t = TitlesOf(GetAnalysisType());
  if (!t) return;
  m_plot->SetTitle(t->title, false);
  m_plot->SetLeftCaption(t->left, false);
  m_plot->SetRightCaption(t->right, false);
  m_plot->SetBottomCaption(t->bottom, false);
  m_plot->Invalidate();
}

// Removes both tracks of a type on a channel; an empty second name is skipped.
void CSbqFenxiView::RemoveTracks(int32_t type, int32_t channel) {
  const TrackNames names = NamesOf(type, channel);
  if (*names.first) m_waveMng.RemoveTrack(names.first);
  if (*names.second) m_waveMng.RemoveTrack(names.second);
}

bool CSbqFenxiView::EnableCh1() { return SwitchOn(ChannelCh1); }
bool CSbqFenxiView::EnableCh2() { return SwitchOn(ChannelCh2); }
void CSbqFenxiView::DisableCh1() { SwitchOff(ChannelCh1); }
void CSbqFenxiView::DisableCh2() { SwitchOff(ChannelCh2); }

// Adds the channel's bit to the source only while the source is not combined. Marks its axis for
// rescaling, left for CH1 and right for CH2. When it is the only channel on, the x range and
// titles are refreshed too. Always returns true.
bool CSbqFenxiView::SwitchOn(int32_t channel) {
  const bool first = channel == ChannelCh1;
  (first ? m_bCh1On : m_bCh2On) = true;
  const bool otherOn = first ? m_bCh2On : m_bCh1On;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    if ((m_nDataSource & kCombinedMask) == 0) m_nDataSource |= channel;
  }
  (first ? m_bRescaleLeft : m_bRescaleRight) = true;
  if (!otherOn) m_bRescaleX = true;
  Resubscribe();
  if (!otherOn) SetAxisTitles();
  NotifyPane();
  return true;
}

void CSbqFenxiView::SwitchOff(int32_t channel) {
  (channel == ChannelCh1 ? m_bCh1On : m_bCh2On) = false;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    if ((m_nDataSource & kCombinedMask) == 0) m_nDataSource &= ~channel;
  }
  Resubscribe();  // from here on no result of the channel reaches the view
  m_plot->Invalidate();
  NotifyPane();
}

// Accepts 0 to 3 or a combined key. A plain value is replaced by the mask of switched-on channels,
// so with only CH1 on, passing 2 stores 1. A combined source turns a cross type back to
// AnalysisAmplitude, since OnSpectrumData takes pair results only without a combined source.
bool CSbqFenxiView::SetDataSource(int32_t source) {
  if (!(source >= 0 && source <= 3) && !IsCombinedKey(source)) return false;
  const int32_t mask = (m_bCh1On ? ChannelCh1 : 0) | (m_bCh2On ? ChannelCh2 : 0);
  const int32_t now = IsCombinedKey(source) ? source : mask;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    // An unchanged source returns early without rescaling or notifying the pane.
    if (m_nDataSource == now) return true;
    m_nDataSource = now;
    if (IsCombinedKey(now) && AnalysisIsCross(m_nAnalysisType)) m_nAnalysisType = AnalysisAmplitude;
  }
  RescaleAll();
  Resubscribe();
  SetAxisTitles();
  NotifyPane();
  return true;
}

bool CSbqFenxiView::SetAnalysisType(int32_t type) {
  if (!IsAnalysisType(type)) return false;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    if (m_nAnalysisType == type) return true;
    m_nAnalysisType = type;
    // The mirror of SetDataSource: a cross type drops a combined source back to the switched-on
    // channels.
    if (AnalysisIsCross(type) && (m_nDataSource & kCombinedMask) != 0)
      m_nDataSource = (m_bCh1On ? ChannelCh1 : 0) | (m_bCh2On ? ChannelCh2 : 0);
  }
  RescaleAll();
  Resubscribe();
  SetAxisTitles();
  NotifyPane();
  return true;
}

// Shared by the FFT and correlation lengths. An invalid length returns false, and an equal one
// returns true without resubscribing. The pane is not notified.
bool CSbqFenxiView::SetLength(int32_t* field, int32_t length) {
  if (!IsPowerOfTwoLength(length)) return false;
  if (length == *field) return true;
  *field = length;
  m_bRescaleX = true;
  Resubscribe();
  return true;
}

bool CSbqFenxiView::SetCorrelationLength(int32_t length) { return SetLength(&m_nCorrelationLength, length); }

bool CSbqFenxiView::SetWindow(int32_t window) {
  // Relies on the window ids running contiguously from WindowRectangle to WindowBlackman.
  if (window < WindowRectangle || window > WindowBlackman) return false;
  if (window == m_nWindow) return true;
  m_nWindow = window;
  Resubscribe();
  return true;
}

bool CSbqFenxiView::SetFftLength(int32_t length) { return SetLength(&m_nFftLength, length); }

bool CSbqFenxiView::SetWelchLengths(int32_t fftLength, int32_t segmentLength) {
  // The segment must fit the Welch FFT: an FFT of 1024 with a segment of 1500 is refused.
  if (!IsPowerOfTwoLength(fftLength) || segmentLength < 1 || segmentLength > fftLength) return false;
  if (fftLength == m_nWelchFftLength && segmentLength == m_nWelchSegmentLength) return true;
  m_nWelchFftLength = fftLength;
  m_nWelchSegmentLength = segmentLength;
  m_bRescaleX = true;
  Resubscribe();
  return true;
}

bool CSbqFenxiView::SetFilter(int32_t which, std::shared_ptr<CBasicFilter> filter) {
  // which is 1 for CH1, 2 for CH2 and 3 for the combined filter, and any other value fails. The
  // CH2 filter also serves the cross-pair subscription.
  if (which == 1)
    m_pCh1Filter = std::move(filter);
  else if (which == 2)
    m_pCh2Filter = std::move(filter);
  else if (which == 3)
    m_pCombinedFilter = std::move(filter);
  else
    return false;
  Resubscribe();
  return true;
}

bool CSbqFenxiView::EnableFiltering(bool on) {
  if (m_bFilterOn == on) return true;
  m_bFilterOn = on;
  Resubscribe();
  return true;
}

// Reads the source's locked fields through its getters and copies the lengths and window directly.
// It then stores source and type together under this view's lock, so a result never sees one
// without the other.
void CSbqFenxiView::CopyStateFrom(const CSbqFenxiView& source) {
  const int32_t sourceData = source.GetDataSource();
  const int32_t sourceType = source.GetAnalysisType();
  CopyChannelState(source);
  m_nCorrelationLength = source.m_nCorrelationLength;
  m_nWindow = source.m_nWindow;
  m_nFftLength = source.m_nFftLength;
  m_nWelchSegmentLength = source.m_nWelchSegmentLength;
  m_nWelchFftLength = source.m_nWelchFftLength;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    m_nDataSource = sourceData;
    m_nAnalysisType = sourceType;
  }
  RescaleAll();
  Resubscribe();
  SetAxisTitles();
  NotifyPane();
}

void CSbqFenxiView::FillViewState(AnalysisViewState& state) const {
  CSbqBasicView::FillViewState(state);
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    state.dataSource = m_nDataSource;
    state.analysisType = m_nAnalysisType;
  }
  state.correlationLength = m_nCorrelationLength;
  state.window = m_nWindow;
  state.fftLength = m_nFftLength;
  state.welchSegmentLength = m_nWelchSegmentLength;
  state.welchFftLength = m_nWelchFftLength;
}

void CSbqFenxiView::SpectrumCallback(void* user, int32_t type, PinyuInfo* info) {
  // user is the view given to the subscription; a null user drops the result.
  if (auto* view = static_cast<CSbqFenxiView*>(user)) view->OnSpectrumData(info, type);
}

void CSbqFenxiView::WriteTrack(const char* name, int32_t channel, bool phase, int32_t type,
                               const double* values, int64_t length, double firstX, double span, int32_t rate) {
  // A track is recreated only when it is missing or its length or rate changed; otherwise the
  // samples are overwritten in place.
  if (!(m_waveMng.HasTrack(name) && m_waveMng.GetTrackLength(name) == length &&
        m_waveMng.GetTrackParam(name) == rate)) {
    WaveTrackInfo trackInfo(sampletype::Float64, channelcode::Single, rate);
    lineattribute attr;
    attr.label = name;
    const Look look = LookOf(type, channel, phase);
    attr.colour = look.colour;
    attr.axis = look.axis;
    attr.penStyle = 0;
    attr.width = 1;
    m_waveMng.AddWaveTrack(name, 1, length, &trackInfo, &attr, firstX, span);
  }
  m_waveMng.WriteTrackSamples(name, values, length);

  // The left or right rescale flag is chosen by the look's axis, matching where the track is
  // drawn.
  const bool left = LookOf(type, channel, phase).axis < 0;
  // exchange consumes the flag, so only the first result after a rescale request sets the range,
  // from its finite values.
  if (!(left ? m_bRescaleLeft : m_bRescaleRight).exchange(false)) return;
  double lo = 0, hi = 0;
  bool any = false;
  for (int64_t i = 0; i < length; ++i) {
    const double v = values[i];
    if (!std::isfinite(v)) continue;
    if (!any) {
      lo = hi = v;
      any = true;
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // All-NaN or empty data keeps the old range, though the flag is already cleared.
  if (!any) return;
  if (AnalysisFamily(type) == AnalysisFamilyCorrelation) {
    // Symmetric about zero, holding every value.
    hi = std::max(std::fabs(lo), std::fabs(hi));
    // For example, lo -3 and hi 5 become -5 and 5.
    lo = -hi;
  }
  std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
  YAxisInfo& ax = left ? m_plot->LeftAxis() : m_plot->RightAxis();
  AdvPlot::NiceRange(&ax.minimum, &ax.maximum, &ax.ladderIndex, ax.divisions, lo, hi);
}

// Accepts a result only for the view's current type and a key that fits the current source. Cross
// types take the pair key when both channels are selected and no combined source is set. Plain
// sources take CH1 or CH2, and a combined source takes its own key.
void CSbqFenxiView::OnSpectrumData(PinyuInfo* info, int32_t type) {
  if (!info || !info->valid) return;
  int32_t source, viewType;
  {
    std::lock_guard<std::mutex> g(m_viewLock);
    source = m_nDataSource;
    viewType = m_nAnalysisType;
  }
  if (type != viewType) return;  // a type the view has left
  const int32_t key = info->key;
  const int32_t combined = source & kCombinedMask;
  int32_t channel = 0;
  if (AnalysisIsCross(type)) {
    if (key == ChannelPair && (source & 3) == 3 && combined == 0) channel = ChannelPair;
  } else if (combined == 0) {
    if ((source & ChannelCh1) && key == ChannelCh1)
      channel = ChannelCh1;
    else if ((source & ChannelCh2) && key == ChannelCh2)
      channel = ChannelCh2;
  } else if (key == combined) {
    channel = combined;
  }
  if (channel == 0) return;

  // The sample rate comes from the CH1 data block. Without it FFT and Welch results are dropped,
  // while correlation needs none.
  const int32_t rate = info->ch1Data && info->ch1Data->block ? info->ch1Data->block->sampleRate : 0;
  const TrackNames names = NamesOf(type, channel);
  const int32_t family = AnalysisFamily(type);
  double xFrom = 0, xTo = 0;
  bool snap = false;
  // FFT tracks span 0..rate over fftLength points. The phase-only type writes its phases as the
  // first track.
  if (family == AnalysisFamilyFft) {
    if (rate <= 0) return;
    const int64_t n = info->fftLength;
    const bool phaseOnly = type == AnalysisPhase;
    WriteTrack(names.first, channel, phaseOnly, type, phaseOnly ? info->phases.data() : info->values.data(), n,
               0.0, rate, rate);
    if (*names.second) WriteTrack(names.second, channel, true, type, info->phases.data(), n, 0.0, rate, rate);
    xTo = rate;
  } else if (family == AnalysisFamilyWelch) {
    // Welch shows half the points over 0..rate/2. For example, a rate of 48000 and welchLength
    // 2048 give 1024 points up to 24000 Hz.
    if (rate <= 0) return;
    const double half = rate / 2.0;
    WriteTrack(names.first, channel, false, type, info->values.data(), info->welchLength / 2, 0.0, half,
               rate / 2);
    xTo = half;
  } else {
    // For example, C = 1024 puts the first point at -511 and sets x from -512 to 512, snapped.
    const int64_t c = info->correlationLength;
    // Index C/2 - 1 holds lag 0, so the first point lies at 1 - C/2.
    WriteTrack(names.first, channel, false, type, info->values.data(), c, static_cast<double>(1 - c / 2),
               static_cast<double>(c), 0);
    xFrom = static_cast<double>(-(c / 2));
    xTo = static_cast<double>(c / 2);
    snap = true;
  }
  // The x flag is consumed once, so later results keep the current x range.
  if (m_bRescaleX.exchange(false)) m_plot->SetXRange(xFrom, xTo, snap, false);
  m_plot->Invalidate();
}
