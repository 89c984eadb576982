// The waveform view's work per block on the calculation thread (the trace
// written into its registry with its summaries, four read-outs, the axes
// under the plot's lock and a queued repaint request), for blocks of 24,000
// and 1,000,000 samples of unchanged length, against copying the block's
// samples once with memcpy, in the same run. Also counts the heap
// allocations per block (replaced operator new, counted on the benchmark
// thread only). The benchmarks run on a thread of their own, as the
// calculation thread does, so the view's repaint requests take the queued
// path. Target: at most 3x the memcpy at 1,000,000 samples, no allocation
// per block.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CountingNew.h"
#include "RatioReporter.h"
#include "dsp/SbqFilterCalCenter.h"
#include "scope/CSbqBoxingView.h"

namespace {

constexpr int32_t kRate = 48000;
CSbqBoxingView* g_view = nullptr;
std::map<int32_t, double> g_allocationsPerBlock;

std::vector<int32_t> Sine(int32_t n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(300 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
  return v;
}

void ViewBlock(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<int32_t> samples = Sine(n);
  SbqCalMsg msg(1);
  msg.sampleRate = kRate;
  msg.frequency = 1000;
  BoxingFilterInfo info(1, nullptr, nullptr);
  info.block = &msg;
  info.samples = samples.data();
  info.count = n;
  info.minimum = -300;
  info.maximum = 300;
  g_view->OnFilteredData(&info);  // the first block of this length builds the trace
  g_view->OnFilteredData(&info);
  const int64_t before = g_allocations.load();
  int64_t blocks = 0;
  t_countAllocations = true;
  for (auto _ : state) {
    g_view->OnFilteredData(&info);
    ++blocks;
  }
  t_countAllocations = false;
  g_allocationsPerBlock[n] = blocks ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(blocks) : 0;
  state.SetBytesProcessed(state.iterations() * int64_t{n} * 4);
}

void Memcpy(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<int32_t> samples = Sine(n), target(static_cast<size_t>(n));
  for (auto _ : state) {
    std::memcpy(target.data(), samples.data(), static_cast<size_t>(n) * 4);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{n} * 4);
}

BENCHMARK(ViewBlock)->Arg(24000)->Arg(1000000);
BENCHMARK(Memcpy)->Arg(24000)->Arg(1000000);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  auto view = std::make_unique<CSbqBoxingView>();
  view->resize(1280, 720);
  view->OnInitialUpdate();
  view->EnableCh1();
  g_view = view.get();
  RatioReporter reporter("bytes_per_second");
  std::thread calc([&] { benchmark::RunSpecifiedBenchmarks(&reporter); });
  calc.join();
  benchmark::Shutdown();
  bool met = true;
  for (int32_t n : {24000, 1000000}) {
    const double view = reporter.Rate("ViewBlock/" + std::to_string(n));
    const double copy = reporter.Rate("Memcpy/" + std::to_string(n));
    if (view <= 0 || copy <= 0) continue;
    const double ratio = copy / view;
    const double allocs = g_allocationsPerBlock[n];
    std::printf("%7d samples: the view's block takes %.2fx a memcpy of it, %.2f heap allocations per block%s\n", n,
                ratio, allocs, n == 1000000 ? " (target <= 3x, 0 allocations)" : " (target 0 allocations)");
    if ((n == 1000000 && ratio > 3.0) || allocs > 0.0) met = false;
  }
  std::printf("target %s\n", met ? "met" : "MISSED");
  return 0;
}
