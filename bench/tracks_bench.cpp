// Point lists of one hour of 48 kHz mono samples, drawn 1920 columns wide,
// for memory and file-backed tracks in the import layout (1 Mi-sample
// blocks) and the recorder layout (4800-sample blocks). The peer is a naive
// per-column min/max scan over the raw samples of the full view, measured in
// the same run; every case prints its speed-up against it, the longest time
// the registry lock was held by a query and the WAV files it opened. The
// lock's target is on processor time with the host's preemption left out
// (LockCpuNs).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "wavedata/AdvWaveFile.h"
#include "wavedata/PhysicsBlockFile.h"
#include "wavedata/WaveMng.h"

#include "wavedata/TempFileMng.h"

namespace {

constexpr int64_t kRate = 48000;
constexpr int64_t kSamples = kRate * 3600;
constexpr int32_t kWidth = 1920;

struct Setup {
  std::vector<int16_t> raw;
  std::string dir;
  std::unique_ptr<TempFileMng> temp;
  std::unique_ptr<WaveMng> mng;
  double naiveNs = 0;
};

Setup* g = nullptr;

struct Result {
  double ns = 0, lockNs = 0, lockCpuNs = 0, lockWorkNs = 0, opensPerQuery = 0;
};
std::map<std::string, Result> g_results;

// Every speed figure is the processor time of this thread, so that the
// ratios do not follow the load of a shared machine.
double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double Span(int64_t blockLen) { return static_cast<double>(blockLen) / kRate * 1e9; }
double TrackEnd() { return static_cast<double>(kSamples) / kRate * 1e9; }

// A signal with structure at every scale: a slow sweep plus a ripple.
int16_t SampleAt(int64_t i) {
  const double t = static_cast<double>(i) / kRate;
  return static_cast<int16_t>(12000 * std::sin(t * 0.01) + 3000 * std::sin(t * 440.0) + (i % 97));
}

// The peer: min and max of the raw samples of every column of the full view.
void NaiveColumns(std::vector<double>& mins, std::vector<double>& maxs) {
  for (int32_t c = 0; c < kWidth; ++c) {
    const int64_t from = kSamples * c / kWidth, to = kSamples * (c + 1) / kWidth;
    double lo = INFINITY, hi = -INFINITY;
    for (int64_t i = from; i < to; ++i) {
      const double v = g->raw[static_cast<size_t>(i)];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    mins[static_cast<size_t>(c)] = lo;
    maxs[static_cast<size_t>(c)] = hi;
  }
  benchmark::DoNotOptimize(mins.data());
  benchmark::DoNotOptimize(maxs.data());
}

void NaiveScan(benchmark::State& state) {
  std::vector<double> mins(kWidth), maxs(kWidth);
  for (auto _ : state) NaiveColumns(mins, maxs);
}

enum class Case { FullView, Repaint, PanOneColumn, PanTenPercent, ZoomRaw };

// The window of query n of a case (the first query is n = 0); a pan keeps
// its position in *xmin, which starts at 0.
void Window(Case kind, int64_t n, double* xmin, double* lo, double* hi) {
  const double end = TrackEnd();
  const double view = kind == Case::FullView || kind == Case::Repaint ? end : end * 0.9;
  const double rawView = static_cast<double>(kWidth) * 100 / kRate * 1e9;  // 100 samples per column
  *lo = 0, *hi = view;
  switch (kind) {
    case Case::FullView:  // a fresh full view: the scale differs a little each time
      *hi = end * (1 + 1e-9 * static_cast<double>(1 + n % 2));
      break;
    case Case::Repaint:
      break;
    case Case::PanOneColumn:
      *xmin += view / kWidth;
      if (*xmin + view > end) *xmin = 0;
      *lo = *xmin, *hi = *xmin + view;
      break;
    case Case::PanTenPercent:
      *xmin = (n % 2) ? 0.0 : view * 0.1;
      *lo = *xmin, *hi = *xmin + view;
      break;
    case Case::ZoomRaw:  // a fresh window of raw samples each time
      *lo = end * 0.37 + rawView * 3 * static_cast<double>(n % 7);
      *hi = *lo + rawView;
      break;
  }
}

// Warms the track's cache with the first window of the case.
void Warm(const std::string& track, Case kind, plotpoints& pp, lineattribute& attr) {
  pp.xmin = 0, pp.xmax = kind == Case::FullView || kind == Case::Repaint ? TrackEnd() : TrackEnd() * 0.9;
  g->mng->GetPlotPoints(track, &pp, &attr);
}

// The processor time the registry lock was held by the queries of a case,
// measured apart from the timing. On a virtual machine a thread's processor
// time also takes in the time the host took its processor away (a bare
// 10 us loop shows up to 10 ms on the machines this runs on), so the case's
// queries are replayed in three passes, each from the same warmed cache, and
// each query counts with the least of its three figures: preemption never
// hits the same query in every pass, work under the lock does. The longest
// of these figures.
double LockCpuNs(const std::string& track, Case kind) {
  constexpr int kPasses = 3;
  const int64_t queries = kind == Case::ZoomRaw ? 200 : 1000;
  std::vector<int64_t> least(static_cast<size_t>(queries), INT64_MAX);
  plotpoints pp(kWidth);
  lineattribute attr;
  for (int pass = 0; pass < kPasses; ++pass) {
    Warm(track, kind, pp, attr);
    double xmin = 0;
    for (int64_t n = 0; n < queries; ++n) {
      Window(kind, n, &xmin, &pp.xmin, &pp.xmax);
      g->mng->ResetHoldTimes();
      g->mng->GetPlotPoints(track, &pp, &attr);
      least[static_cast<size_t>(n)] = std::min(least[static_cast<size_t>(n)], g->mng->MaxQueryHoldCpuNs());
    }
  }
  return static_cast<double>(*std::max_element(least.begin(), least.end()));
}

// Each iteration is one paint: the window moves as the case says.
void Query(benchmark::State& state, const std::string& track, Case kind) {
  plotpoints pp(kWidth);
  lineattribute attr;
  double xmin = 0;
  int64_t n = 0;
  Warm(track, kind, pp, attr);
  g->mng->ResetHoldTimes();
  const int64_t opens0 = HdPhysicsBlockFile::OpenCount();
  double totalNs = 0;
  for (auto _ : state) {
    Window(kind, n, &xmin, &pp.xmin, &pp.xmax);
    const double t0 = ThreadCpuNs();
    const bool ok = g->mng->GetPlotPoints(track, &pp, &attr);
    totalNs += ThreadCpuNs() - t0;
    if (!ok) state.SkipWithError("no point list");
    benchmark::DoNotOptimize(pp.mins.data());
    ++n;
  }
  Result r;
  r.ns = totalNs / static_cast<double>(std::max<int64_t>(1, n));
  r.lockNs = static_cast<double>(g->mng->MaxQueryHoldNs());
  r.lockCpuNs = static_cast<double>(g->mng->MaxQueryHoldCpuNs());
  r.opensPerQuery = static_cast<double>(HdPhysicsBlockFile::OpenCount() - opens0) / static_cast<double>(std::max<int64_t>(1, n));
  state.counters["x_naive"] = g->naiveNs / r.ns;
  state.counters["lock_max_us"] = r.lockNs / 1000;
  state.counters["lock_cpu_max_us"] = r.lockCpuNs / 1000;
  state.counters["wav_opens"] = r.opensPerQuery;
  g_results[track + "/" + std::to_string(static_cast<int>(kind))] = r;
}

bool Build() {
  g = new Setup;
  g->raw.resize(static_cast<size_t>(kSamples));
  for (int64_t i = 0; i < kSamples; ++i) g->raw[static_cast<size_t>(i)] = SampleAt(i);
  const char* tmp = std::getenv("TMPDIR");
  g->dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-tracks-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(g->dir);
  const std::string wav = g->dir + "/hour.wav";
  {
    AdvWaveFile f(1, kRate, 16);
    if (!f.OpenWrite(wav)) return false;
    std::vector<int32_t> chunk;
    for (int64_t i = 0; i < kSamples; i += 1 << 20) {
      const int64_t n = std::min<int64_t>(1 << 20, kSamples - i);
      chunk.assign(g->raw.begin() + i, g->raw.begin() + i + n);
      if (!f.WriteSamples16(0, chunk.data(), n)) return false;
    }
    if (!f.CloseWrite()) return false;
  }
  g->temp = std::make_unique<TempFileMng>(g->dir);
  g->mng = std::make_unique<WaveMng>(g->temp.get());
  const lineattribute attr;
  for (int64_t len : {int64_t{1} << 20, int64_t{4800}}) {
    const std::string suffix = len == 4800 ? "4800" : "1Mi";
    const WaveTrackInfo mem(sampletype::Int16, channelcode::First, kRate);
    const WaveTrackInfo file("hour.wav", wav, sampletype::Int16, channelcode::First, kRate);
    if (!g->mng->AddWaveTrack("memory/" + suffix, -1, len, &mem, &attr, 0.0, Span(len)) ||
        !g->mng->AddWaveTrack("file/" + suffix, -1, len, &file, &attr, 0.0, Span(len)))
      return false;
    // Fed in source-sized pieces, as the recorder and the import do.
    for (int64_t i = 0; i < kSamples; i += len) {
      const int64_t n = std::min(len, kSamples - i);
      g->mng->AppendTrackSamples("memory/" + suffix, g->raw.data() + i, n);
      g->mng->AppendTrackSamples("file/" + suffix, g->raw.data() + i, n);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Build()) {
    std::fprintf(stderr, "tracks_bench: could not build the tracks\n");
    return 1;
  }
  std::printf("append: longest registry lock held by a write %.3f ms (%.3f ms of processor time)\n",
              static_cast<double>(g->mng->MaxWriteHoldNs()) / 1e6, static_cast<double>(g->mng->MaxWriteHoldCpuNs()) / 1e6);
  // The peer, measured first so every case can print its ratio.
  {
    std::vector<double> mins(kWidth), maxs(kWidth);
    const double t0 = ThreadCpuNs();
    for (int rep = 0; rep < 3; ++rep) NaiveColumns(mins, maxs);
    g->naiveNs = (ThreadCpuNs() - t0) / 3;
  }
  benchmark::RegisterBenchmark("naive_scan/full_view", NaiveScan)->Unit(benchmark::kMillisecond);
  const std::pair<const char*, Case> cases[] = {{"full_view", Case::FullView},
                                                {"repaint", Case::Repaint},
                                                {"pan_1_column", Case::PanOneColumn},
                                                {"pan_10_percent", Case::PanTenPercent},
                                                {"zoom_raw", Case::ZoomRaw}};
  const char* tracks[] = {"memory/1Mi", "memory/4800", "file/1Mi", "file/4800"};
  for (const char* t : tracks)
    for (const auto& [name, kind] : cases) {
      const std::string track = t;
      const Case k = kind;
      benchmark::RegisterBenchmark((std::string(t) + "/" + name).c_str(),
                                   [track, k](benchmark::State& s) { Query(s, track, k); })
          ->Unit(benchmark::kMicrosecond);
    }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* t : tracks)
    for (const auto& [name, kind] : cases)
      g_results[std::string(t) + "/" + std::to_string(static_cast<int>(kind))].lockWorkNs = LockCpuNs(t, kind);

  // The targets.
  BenchTargets targets("tracks");
  std::printf("\nnaive per-column scan of the full view: %.2f ms\n", g->naiveNs / 1e6);
  for (const char* t : tracks) {
    const std::string tr = t;
    auto get = [&](Case k) { return g_results[tr + "/" + std::to_string(static_cast<int>(k))]; };
    const Result full = get(Case::FullView);
    double lock = 0, lockCpu = 0, lockWork = 0, zoomedOutOpens = 0;
    for (Case k : {Case::FullView, Case::Repaint, Case::PanOneColumn, Case::PanTenPercent, Case::ZoomRaw}) {
      lock = std::max(lock, get(k).lockNs);
      lockCpu = std::max(lockCpu, get(k).lockCpuNs);
      lockWork = std::max(lockWork, get(k).lockWorkNs);
    }
    for (Case k : {Case::FullView, Case::Repaint, Case::PanOneColumn, Case::PanTenPercent})
      zoomedOutOpens += get(k).opensPerQuery;
    const double panWorst = std::max(get(Case::PanOneColumn).ns, get(Case::PanTenPercent).ns);
    std::printf("%-12s full view %8.1f us (%7.0fx naive), repaint %.1fx, 1-column pan %.1fx, 10%% pan %.1fx, "
                "raw zoom %.1fx naive; lock held at most %.3f ms (%.3f ms of processor time, %.3f ms without preemption); WAV opens zoomed out %.0f, raw zoom %.2f/query\n",
                t, full.ns / 1e3, g->naiveNs / full.ns, g->naiveNs / get(Case::Repaint).ns,
                g->naiveNs / get(Case::PanOneColumn).ns, g->naiveNs / get(Case::PanTenPercent).ns,
                g->naiveNs / get(Case::ZoomRaw).ns, lock / 1e6, lockCpu / 1e6, lockWork / 1e6, zoomedOutOpens,
                get(Case::ZoomRaw).opensPerQuery);
    targets.AtLeast(tr + " full view, x naive scan", full.ns > 0 ? g->naiveNs / full.ns : NAN, 1000);
    targets.AtMost(tr + " slowest pan, x full view", full.ns > 0 ? panWorst / full.ns : NAN, 1);
    targets.AtMost(tr + " registry lock, processor ms", lockWork / 1e6, 1.0);
    targets.AtMost(tr + " WAV opens zoomed out", zoomedOutOpens, 0);
  }
  g->mng.reset();
  g->temp.reset();
  std::error_code ec;
  std::filesystem::remove_all(g->dir, ec);
  return targets.Finish();
}
