// The oscilloscope's calculation pipeline per block: a source hands 2 x 8192
// samples to SubmitBlock, the calculation thread measures, copies, triggers and
// dispatches. Two configurations, measured in the same run:
//   unfiltered: one unfiltered consumer on CH1 and on CH2 (measurement, copy,
//               trigger, unfiltered dispatch);
//   full:       the same plus a 255-tap FIR on CH1, an order-8 IIR band-pass
//               on CH2 and an 8192-point amplitude spectrum of CH1.
// Figures: CPU time per second of signal as a percentage of one core at 48 kHz
// and 192 kHz, acknowledgement latency p50/p99 (the source's wait in
// SubmitBlock), heap allocations per block on the calculation thread (counted
// by the replaced operator new below), and the ratio full / unfiltered.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "dsp/FilterKernels.h"
#include "dsp/SbqCalCenterMng.h"

// ---- heap allocations on the calculation thread ---------------------------

namespace {
std::atomic<int64_t> g_allocs{0};
thread_local bool t_calcThread = false;
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (t_calcThread) g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kBlock = 8192;
constexpr int kWarmup = 5;

double CpuSeconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Consumers: mark the calculation thread and read the result.
struct Sink {
  std::atomic<int64_t> blocks{0};
  double checksum = 0;
  static bool OnData(void* user, BoxingFilterInfo* info) {
    t_calcThread = true;
    auto* s = static_cast<Sink*>(user);
    s->checksum += info->maximum - info->minimum;
    s->blocks.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  static void OnSpectrum(void* user, int32_t, PinyuInfo* info) {
    t_calcThread = true;
    static_cast<Sink*>(user)->checksum += info->values[10];
  }
};

std::shared_ptr<CFirFilter> MakeFir() {
  // Hamming-windowed sinc low-pass, 255 taps, cut-off 0.1 of the rate.
  std::vector<double> h(255);
  for (int i = 0; i < 255; ++i) {
    const double t = i - 127.0;
    const double sinc = t == 0 ? 0.2 : std::sin(2 * M_PI * 0.1 * t) / (M_PI * t);
    h[static_cast<size_t>(i)] = sinc * (0.54 - 0.46 * std::cos(2 * M_PI * i / 254.0));
  }
  auto f = std::make_shared<CFirFilter>();
  f->SetDesign(0, 3, 48000, {4800, 0, 6000, 0}, std::move(h));
  return f;
}

std::shared_ptr<CIirFilter> MakeIir() {
  // Order 8 band-pass: two order-4 sections, each the product of two
  // resonators (ascending powers, top denominator coefficient 1).
  auto biquad = [](double f0, double q, double* b, double* a) {
    const double w = 2 * M_PI * f0, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    // Descending z^-k: b = (alpha, 0, -alpha)/a0, a = (1, -2cos w/a0, (1-alpha)/a0); ascending z reversed.
    b[0] = -alpha / a0, b[1] = 0, b[2] = alpha / a0;
    a[0] = (1 - alpha) / a0, a[1] = -2 * std::cos(w) / a0, a[2] = 1;
  };
  std::vector<double> b(10), a(10);
  const double centres[4] = {0.05, 0.06, 0.07, 0.08};
  for (int s = 0; s < 2; ++s) {
    double b1[3], a1[3], b2[3], a2[3];
    biquad(centres[2 * s], 4, b1, a1);
    biquad(centres[2 * s + 1], 4, b2, a2);
    PolyMultiply(b1, 2, 2, b2, &b[static_cast<size_t>(5 * s)]);
    PolyMultiply(a1, 2, 2, a2, &a[static_cast<size_t>(5 * s)]);
  }
  auto f = std::make_shared<CIirFilter>();
  f->SetDesign(3, 1, 0, 48000, {2400, 3840, 2000, 4500, 0, 0}, 1.0, 8, std::move(b), std::move(a));
  return f;
}

struct Figures {
  double cpuPerBlock = 0;  // seconds
  double p50us = 0, p99us = 0;
  double allocsPerBlock = 0;
  bool valid = false;
};
Figures g_unfiltered, g_full;

void RunPipeline(benchmark::State& state, bool full, Figures& out) {
  SbqCalCenterMng mng;
  Sink ch1, ch2, fir, iir, spectrum;
  mng.RegisterFiltered(ChannelCh1, nullptr, &ch1, &Sink::OnData);
  mng.RegisterFiltered(ChannelCh2, nullptr, &ch2, &Sink::OnData);
  if (full) {
    mng.RegisterFiltered(ChannelCh1, MakeFir(), &fir, &Sink::OnData);
    mng.RegisterFiltered(ChannelCh2, MakeIir(), &iir, &Sink::OnData);
    mng.RegisterSpectrum(ChannelCh1, nullptr, AnalysisAmplitude, WindowHanning, 8192, 8192, 8192, 2000, &spectrum,
                         &Sink::OnSpectrum);
  }
  std::vector<int32_t> s1(kBlock), s2(kBlock);
  uint32_t noise = 1;
  for (int i = 0; i < kBlock; ++i) {
    noise = noise * 1664525u + 1013904223u;
    s1[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(20000 * std::sin(2 * M_PI * 1000.0 * i / 48000)));
    s2[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(15000 * std::sin(2 * M_PI * 3100.0 * i / 48000))) +
                                 static_cast<int32_t>(noise >> 22) - 512;
  }
  std::vector<double> latencies;
  int32_t seq = 0;
  auto submit = [&]() {
    WaveUpdateMsg msg;
    ++seq;
    msg.AddInfo(seq, ChannelCh1, kBlock, sampletype::Int32Live, s1.data(), 48000);
    msg.AddInfo(seq, ChannelCh2, kBlock, sampletype::Int32Live, s2.data(), 48000);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = mng.SubmitBlock(msg);
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    // Like a real source, the next block comes after this one is through.
    while (mng.ProcessedBlocks() < seq && ok) std::this_thread::sleep_for(std::chrono::microseconds(50));
  };
  for (int i = 0; i < kWarmup; ++i) submit();
  latencies.clear();
  g_allocs.store(0);
  const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), own0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  int64_t blocks = 0;
  for (auto _ : state) {
    submit();
    ++blocks;
  }
  const double own = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - own0;
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - own;  // the calculation thread's share
  std::sort(latencies.begin(), latencies.end());
  out.cpuPerBlock = cpu / static_cast<double>(std::max<int64_t>(blocks, 1));
  out.p50us = latencies.empty() ? 0 : latencies[latencies.size() / 2];
  out.p99us = latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  out.allocsPerBlock = static_cast<double>(g_allocs.load()) / static_cast<double>(std::max<int64_t>(blocks, 1));
  out.valid = true;
  state.counters["cpu_pct_48k"] = 100.0 * out.cpuPerBlock * 48000.0 / kBlock;
  state.counters["cpu_pct_192k"] = 100.0 * out.cpuPerBlock * 192000.0 / kBlock;
  state.counters["ack_p50_us"] = out.p50us;
  state.counters["ack_p99_us"] = out.p99us;
  state.counters["allocs_per_block"] = out.allocsPerBlock;
  benchmark::DoNotOptimize(ch1.checksum + fir.checksum + iir.checksum + spectrum.checksum);
}

void BM_PipelineUnfiltered(benchmark::State& state) { RunPipeline(state, false, g_unfiltered); }
void BM_PipelineFull(benchmark::State& state) { RunPipeline(state, true, g_full); }
BENCHMARK(BM_PipelineUnfiltered)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineFull)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BenchTargets targets("pipeline");
  if (!g_unfiltered.valid || !g_full.valid) {
    targets.Check("both pipelines measured", false);
    return targets.Finish();
  }
  auto pct = [](const Figures& f, double rate) { return 100.0 * f.cpuPerBlock * rate / kBlock; };
  for (const auto& [name, f] : {std::pair<const char*, const Figures&>{"unfiltered", g_unfiltered},
                                std::pair<const char*, const Figures&>{"full", g_full}}) {
    std::printf("pipeline %-10s: %.3f ms CPU per block, %.3f %% of a core at 48 kHz, %.3f %% at 192 kHz, "
                "ack p50 %.0f us p99 %.0f us, %.1f allocations per block\n",
                name, f.cpuPerBlock * 1e3, pct(f, 48000), pct(f, 192000), f.p50us, f.p99us, f.allocsPerBlock);
  }
  std::printf("pipeline full / unfiltered CPU: %.2fx\n", g_full.cpuPerBlock / std::max(g_unfiltered.cpuPerBlock, 1e-12));
  targets.AtMost("full at 48 kHz, percent of a core", pct(g_full, 48000), 1.0);
  targets.AtMost("full at 192 kHz, percent of a core", pct(g_full, 192000), 4.0);
  targets.AtMost("unfiltered allocations per block", g_unfiltered.allocsPerBlock, 0);
  return targets.Finish();
}
