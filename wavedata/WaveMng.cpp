/*
 * Keeps the display's tracks as owned pointers in one vector, in the order they were added, with a
 * separate string naming the current track. Each public call except ResetHoldTimes creates a Hold,
 * which locks the one mutex for the call's duration. When the Hold ends it raises the longest-hold
 * figures (wall and thread processor time), split between drawing calls and all others. Lookups
 * scan by name, and additions replace a track of the same name. Removals move tracks out under the
 * lock and destroy them only after it is released.
 */
#include "wavedata/WaveMng.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "wavedata/Wave2DTrack.h"
#include "wavedata/WaveTrack.h"

// Holds the lock for one call and records how long it was held, also in
// processor time of the holding thread, which leaves out the time the thread
// was descheduled while holding the lock.
class WaveMng::Hold {
 public:
  // m_guard is declared first, so it is constructed first: the clocks start only once the lock is
  // taken, and time spent waiting for it is not counted.
  Hold(const WaveMng& mng, bool query)
      : m_guard(mng.m_lock), m_mng(mng), m_query(query), m_start(std::chrono::steady_clock::now()),
        m_cpuStart(ThreadCpuNs()) {}
  ~Hold() {
    // The destructor body runs before the members are destroyed, so this reading is taken while
    // the lock is still held, just before m_guard unlocks.
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - m_start).count();
    // query picks the pair of figures: true for drawing calls (point lists, snapping), false for
    // everything else.
    Raise(m_query ? m_mng.m_maxQueryNs : m_mng.m_maxWriteNs, ns);
    Raise(m_query ? m_mng.m_maxQueryCpuNs : m_mng.m_maxWriteCpuNs, ThreadCpuNs() - m_cpuStart);
  }

 private:
  static int64_t ThreadCpuNs() {
    timespec ts{};
    // CLOCK_THREAD_CPUTIME_ID counts only the processor time of the calling thread, so time the
    // thread spent descheduled is left out.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 2 s and 5 ns give 2000000005 ns.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  // Raises the figure without a lock. It runs from the destructor, and ResetHoldTimes and the
  // readers touch the same atomics without holding the mutex.
  static void Raise(std::atomic<int64_t>& max, int64_t ns) {
    int64_t old = max.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads old, so the loop ends once ns is no longer larger.
    // Example: the max is 300 and ns is 500; if another thread stores 700 first, old becomes 700
    // and 500 is dropped.
    while (ns > old && !max.compare_exchange_weak(old, ns, std::memory_order_relaxed)) {
    }
  }

  std::lock_guard<std::mutex> m_guard;
  const WaveMng& m_mng;
  bool m_query;
  std::chrono::steady_clock::time_point m_start;
  int64_t m_cpuStart;
};

namespace {
// The "missing" answer of IndexOf; no real index reaches it.
constexpr size_t npos = static_cast<size_t>(-1);
}

WaveMng::WaveMng(TempFileMng* tempFiles) : m_tempFiles(tempFiles) {}

// Takes the lock like any other removal.
WaveMng::~WaveMng() { RemoveAllTracks(); }

// The first match is the only one, because Replace never leaves two tracks with one name.
size_t WaveMng::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < m_tracks.size(); ++i)
    if (m_tracks[i]->Name() == name) return i;
  return npos;
}

AbsWaveTrack* WaveMng::Find(const std::string& name) const {
  const size_t i = IndexOf(name);
  return i == npos ? nullptr : m_tracks[i].get();
}

// Must be called with the lock held. The new track goes to the end, so a replaced name moves to
// the last place in creation order.
void WaveMng::Replace(std::unique_ptr<AbsWaveTrack> track) {
  // One track per name: an existing one is removed, the new one appended.
  const size_t i = IndexOf(track->Name());
  if (i != npos) m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(i));
  m_tracks.push_back(std::move(track));
}

bool WaveMng::AddWaveTrack(const std::string& name, int32_t maxBlocks, int64_t blockLen,
                           const WaveTrackInfo* info, const lineattribute* attr, double x0,
                           double blockSpan) {
  // Checked, and the track built, before the lock is taken: WaveTrack's constructor allocates its
  // read buffer, so only the swap-in happens under the lock.
  if (info == nullptr || attr == nullptr ||
      !WaveTrack::ValidGeometry(maxBlocks, blockLen, info->sampleType, x0, blockSpan))
    return false;
  auto track = std::make_unique<WaveTrack>(name, maxBlocks, blockLen, *info, *attr, x0, blockSpan,
                                           m_tempFiles);
  Hold hold(*this, false);
  Replace(std::move(track));
  return true;
}

bool WaveMng::AddWave2DTrack(int64_t pointCount, const WaveTrackInfo* info, const lineattribute* attr,
                             double xmin, double xmax, double ymin, double ymax) {
  // Also rejects more than 2^28 (268435456) pairs, which the header does not mention.
  if (info == nullptr || attr == nullptr || pointCount < 1 || pointCount > (int64_t{1} << 28)) return false;
  auto track = std::make_unique<Wave2DTrack>(pointCount, *info, *attr, xmin, xmax, ymin, ymax);
  Hold hold(*this, false);
  Replace(std::move(track));
  return true;
}

bool WaveMng::RemoveTrack(const std::string& name) {
  // Declared outside the inner block, so the removed track is destroyed after the Hold has
  // unlocked.
  std::unique_ptr<AbsWaveTrack> gone;  // deleted after the lock is released
  {
    Hold hold(*this, false);
    const size_t i = IndexOf(name);
    if (i != npos) {
      gone = std::move(m_tracks[i]);
      m_tracks.erase(m_tracks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Cleared on every call, even when the name is missing or is not the current one; the call
    // reports true either way.
    m_current.clear();
  }
  return true;
}

void WaveMng::RemoveAllTracks() {
  // The swap leaves m_tracks empty under the lock; the old tracks are destroyed when gone leaves
  // scope, after the unlock.
  std::vector<std::unique_ptr<AbsWaveTrack>> gone;
  {
    Hold hold(*this, false);
    gone.swap(m_tracks);
    m_current.clear();
  }
}

bool WaveMng::WriteTrackSamples(const std::string& name, const void* samples, int64_t count) {
  Hold hold(*this, false);
  AbsWaveTrack* t = Find(name);
  // Overwrites from position 0.
  return t != nullptr && t->WriteSamples(samples, 0, count);
}

// In pieces of at most kAppendPiece samples, one lock hold each, so that a
// paint waits for one piece, not for a whole import block. The pieces go to
// the track found first; if it is removed or replaced meanwhile, the rest is
// dropped and the call reports false. A file-backed track writes the summary
// file of each block it touched once, with the last piece.
bool WaveMng::AppendTrackSamples(const std::string& name, const void* samples, int64_t count) {
  // id stays 0 until the first piece finds the track. On later pieces a different id means the
  // name now belongs to a replacement. Example: count 150000 gives pieces of 65536, 65536 and
  // 18928, and the summary files are stored with the third.
  uint64_t id = 0;
  int64_t done = 0;
  bool ok = true;
  do {
    Hold hold(*this, false);
    AbsWaveTrack* t = Find(name);
    if (t == nullptr || (id != 0 && t->Id() != id)) return false;
    id = t->Id();
    const int bps = sampletype::BytesPerSample(t->Info().sampleType);
    // An empty, null or untyped request goes to the track's own AppendSamples in one call, with no
    // pieces and no summary step.
    if (count <= 0 || samples == nullptr || bps == 0) return t->AppendSamples(samples, count);
    const int64_t n = std::min(kAppendPiece, count - done);
    // The piece is written before && ok is tested, so later pieces are still stored after one
    // fails.
    ok = t->AppendPiece(static_cast<const uint8_t*>(samples) + done * bps, n) && ok;
    done += n;
    if (done >= count) ok = t->StoreSummaryFiles() && ok;
  } while (done < count);
  return ok;
}

bool WaveMng::ContinueTrackInFile(const std::string& name, const std::string& key, const std::string& wavPath) {
  Hold hold(*this, false);
  AbsWaveTrack* t = Find(name);
  return t != nullptr && t->ContinueInFile(key, wavPath);
}

bool WaveMng::SetLissajousPoints(const double* pairs, int64_t count) {
  Hold hold(*this, false);
  // The X-Y track is found by its fixed name; the pairs are written from pair 0.
  AbsWaveTrack* t = Find(Wave2DTrack::kName);
  return t != nullptr && t->SetPoints(pairs, 0, count);
}

std::string WaveMng::GetTrackLabel(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Attr().label : std::string();
}

int32_t WaveMng::GetTrackColor(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Attr().colour : 122;
}

void WaveMng::SetTrackColor(const std::string& name, int32_t colour) {
  Hold hold(*this, false);
  if (AbsWaveTrack* t = Find(name)) t->Attr().colour = colour;
}

int32_t WaveMng::GetTrackPenStyle(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Attr().penStyle : 0;
}

int32_t WaveMng::GetTrackLineWidth(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Attr().width : 0;
}

void WaveMng::SetTrackLineWidth(const std::string& name, int32_t width) {
  Hold hold(*this, false);
  if (AbsWaveTrack* t = Find(name)) t->Attr().width = width;
}

int8_t WaveMng::GetTrackAxis(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Attr().axis : int8_t{-1};
}

int32_t WaveMng::GetTrackParam(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Info().param : 0;
}

ChannelCode WaveMng::GetTrackChannelCode(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->Info().channelCode : ChannelCode{0};
}

int64_t WaveMng::GetTrackLength(const std::string& name) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  return t ? t->BlockLen() * t->BlockCount() : 0;
}

bool WaveMng::GetTrackExtent(const std::string& name, double* start, double* length) const {
  Hold hold(*this, false);
  const AbsWaveTrack* t = Find(name);
  // The out pointers are checked before the track is asked, so a track's GetExtent never receives
  // null.
  return t != nullptr && start != nullptr && length != nullptr && t->GetExtent(start, length);
}

bool WaveMng::HasTrack(const std::string& name) const {
  Hold hold(*this, false);
  return Find(name) != nullptr;
}

bool WaveMng::GetPlotPoints(const std::string& name, plotpoints* points, lineattribute* attrOut) {
  Hold hold(*this, true);
  AbsWaveTrack* t = Find(name);
  return t != nullptr && t->GetPlotPoints(points, attrOut);
}

bool WaveMng::GetPlot2DPoints(const std::string& name, plot2dpoints* points, lineattribute* attrOut) {
  Hold hold(*this, true);
  AbsWaveTrack* t = Find(name);
  return t != nullptr && t->GetPlot2DPoints(points, attrOut);
}

bool WaveMng::SnapToTrackPoint(const std::string& name, int32_t* column, double* y) const {
  Hold hold(*this, true);
  const AbsWaveTrack* t = Find(name);
  // A WaveTrack answers from the copy kept by its last GetPlotPoints, so snapping before the first
  // paint gives false.
  return t != nullptr && column != nullptr && y != nullptr && t->SnapToPlotPoint(column, y);
}

bool WaveMng::SnapTo2DPoint(const std::string& name, double* x, double* y) const {
  Hold hold(*this, true);
  const AbsWaveTrack* t = Find(name);
  return t != nullptr && x != nullptr && y != nullptr && t->SnapTo2DPoint(x, y);
}

std::vector<std::string> WaveMng::TrackNames() const {
  // The copy lets painters walk the names without holding the lock; a name may be gone by the time
  // it is used.
  Hold hold(*this, false);
  std::vector<std::string> names;
  names.reserve(m_tracks.size());
  for (const auto& t : m_tracks) names.push_back(t->Name());
  return names;
}

std::string WaveMng::GetFirstTrackName() const {
  Hold hold(*this, false);
  return m_tracks.empty() ? std::string() : m_tracks.front()->Name();
}

std::string WaveMng::GetNextTrackName(const std::string& name) const {
  Hold hold(*this, false);
  const size_t i = IndexOf(name);
  // An empty answer both for a missing name and for the last track ends a
  // GetFirstTrackName/GetNextTrackName walk.
  if (i == npos || i + 1 >= m_tracks.size()) return {};
  return m_tracks[i + 1]->Name();
}

void WaveMng::SelectPreviousVisibleTrack() {
  Hold hold(*this, false);
  const size_t i = IndexOf(m_current);
  if (i == npos) return;
  const size_t n = m_tracks.size();
  // Steps backwards with wrap-around and never tests the current track itself. Example: 4 tracks,
  // current at 0: indices 3, 2, 1 are tried. If none is visible, m_current stays as it was.
  for (size_t step = 1; step < n; ++step) {
    const AbsWaveTrack& t = *m_tracks[(i + n - step) % n];
    if (t.Attr().visible) {
      m_current = t.Name();
      return;
    }
  }
}

// Only answers and leaves m_current as it was; with no current name, the first visible track in
// order is given. Example: 3 tracks, current at 2: indices 0 and 1 are tried.
std::string WaveMng::GetNextVisibleTrackName() const {
  Hold hold(*this, false);
  const size_t n = m_tracks.size();
  if (m_current.empty()) {
    for (const auto& t : m_tracks)
      if (t->Attr().visible) return t->Name();
    return {};
  }
  const size_t i = IndexOf(m_current);
  if (i == npos) return {};
  for (size_t step = 1; step < n; ++step) {
    const AbsWaveTrack& t = *m_tracks[(i + step) % n];
    if (t.Attr().visible) return t.Name();
  }
  return {};
}

std::string WaveMng::GetCurrentTrackName() const {
  Hold hold(*this, false);
  return m_current;
}

void WaveMng::SetCurrentTrackName(const std::string& name) {
  Hold hold(*this, false);
  m_current = name;
}

// Runs without the lock. A Hold ending at the same moment can raise a figure again right after it
// is zeroed.
void WaveMng::ResetHoldTimes() {
  m_maxQueryNs.store(0, std::memory_order_relaxed);
  m_maxWriteNs.store(0, std::memory_order_relaxed);
  m_maxWriteCpuNs.store(0, std::memory_order_relaxed);
  m_maxQueryCpuNs.store(0, std::memory_order_relaxed);
}
