// The Lissajous view's recompute of its largest figure, the ratio 99:100
// (198,001 points): a complete CH1/CH2 pair whose phase changed, through the
// view's consumer function (read-outs, ratio, figure, a new X-Y track with
// the points written into it), against generating the same points with a
// plain sin loop. Prints the ratio and the target: at most 2x the loop.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <vector>

#include "RatioReporter.h"
#include "dsp/SbqBoxingCalCenter.h"
#include "dsp/SbqFilterCalCenter.h"
#include "dsp/SbqSourceCenter.h"
#include "scope/CSbqLisaruView.h"
#include "wavedata/Wave2DTrack.h"

namespace {

constexpr int64_t kPoints = 99 * 100 * 20 + 1;
constexpr double kAmplitude = 2000;
const double kPi = 4 * std::atan(1.0);

// Two blocks of one frame; CH1's phase alternates, so every pair is a change.
void Recompute(benchmark::State& state) {
  CSbqLisaruView view;
  view.resize(880, 480);
  view.OnInitialUpdate();
  view.EnableCh1();
  view.EnableCh2();
  SbqSourceCenter source;
  SbqBoxingCalCenter stage(&source);
  BoxingFilterInfo ch1(1, nullptr, &stage), ch2(2, nullptr, &stage);
  SbqCalMsg m1(1), m2(2);
  m1.frequency = 99, m2.frequency = 100;
  ch1.block = &m1, ch2.block = &m2;
  ch1.minimum = ch2.minimum = -kAmplitude / 2;
  ch1.maximum = ch2.maximum = kAmplitude / 2;
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    m1.frameId = m2.frameId = frame;
    m1.phase = (frame & 1) ? 0.0 : 0.1;
    view.OnChannelData(&ch1);
    view.OnChannelData(&ch2);
  }
  if (view.GetWaveMng().GetTrackLength(Wave2DTrack::kName) != kPoints) state.SkipWithError("no figure drawn");
  state.SetItemsProcessed(state.iterations());
}

void SinLoop(benchmark::State& state) {
  std::vector<double> pairs(2 * kPoints);
  double phase = 0;
  for (auto _ : state) {
    phase = phase == 0 ? 0.1 : 0;
    const double n = kPoints - 1;
    for (int64_t i = 0; i < kPoints; ++i) {
      const double t = 2 * kPi * static_cast<double>(i) / n;
      pairs[2 * i] = kAmplitude * std::sin(99 * t);
      pairs[2 * i + 1] = kAmplitude * std::sin(100 * t + phase);
    }
    benchmark::DoNotOptimize(pairs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("lissajous/99:100/view_recompute", Recompute)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lissajous/99:100/sin_loop", SinLoop)->Unit(benchmark::kMillisecond);
  RatioReporter reporter("items_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double view = reporter.Rate("lissajous/99:100/view_recompute");
  const double loop = reporter.Rate("lissajous/99:100/sin_loop");
  const double ratio = view > 0 ? loop / view : NAN;
  const bool met = !std::isnan(ratio) && ratio <= 2;
  std::printf("\n99:100 figure: view recompute %.2f ms, plain sin loop %.2f ms\n", view > 0 ? 1e3 / view : NAN,
              loop > 0 ? 1e3 / loop : NAN);
  std::printf("target lissajous/99-100 recompute x plain sin loop: %.4g (target <= 2): %s\n", ratio,
              met ? "met" : "MISSED");
  return met ? 0 : 1;
}
