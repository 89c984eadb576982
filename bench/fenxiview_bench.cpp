// The analysis view refreshing at 192 kHz stereo with an 8192-point
// amplitude spectrum in dB on both channels: per refresh, the view's work on
// the two results (tracks written, axes, repaint request) plus one paint of
// its plot at 1920 x 1080, beside the spectrum stage's own computation of the
// two results (window, FFT, dB) in the same run. Target: the view's result
// handling plus the paint under 4 ms of processor time per refresh (250
// refreshes a second).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqFilterCalCenter.h"
#include "dsp/SbqPinyuCalCenter.h"
#include "dsp/SbqSourceCenter.h"
#include "plot/AdvMathPlot.h"
#include "scope/CSbqFenxiView.h"

namespace {

constexpr int32_t kRate = 192000;
constexpr int32_t kLength = 8192;
const double kPi = 4 * std::atan(1.0);
double g_viewCpuMs = NAN;
double g_resultsCpuMs = NAN;

double ThreadCpuMs() { return benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID) * 1e3; }

// One channel's block and its spectrum computation, as the stage holds them.
struct Channel {
  explicit Channel(int32_t key, double f1, double f2) : msg(key), data(key, nullptr, nullptr) {
    samples.resize(kLength);
    for (int32_t i = 0; i < kLength; ++i)
      samples[static_cast<size_t>(i)] = static_cast<int32_t>(
          std::lround(8000 * std::sin(2 * kPi * f1 * i / kRate) + 3000 * std::sin(2 * kPi * f2 * i / kRate)));
    msg.sampleRate = kRate;
    data.block = &msg;
    data.samples = samples.data();
    data.count = kLength;
    info.Compute(&data);
  }
  std::vector<int32_t> samples;
  SbqCalMsg msg;
  BoxingFilterInfo data;
  PinyuInfo info{nullptr, AnalysisAmplitudeDb, nullptr, ChannelCh1, WindowHanning,
                 PinyuLengths{kLength, 8192, 8192, 2000}};
};

void ViewRefresh(benchmark::State& state) {
  CSbqFenxiView view;
  view.resize(1920, 1080);
  view.OnInitialUpdate();
  view.GetMathPlot()->resize(1920, 1080);
  view.EnableCh1();
  view.EnableCh2();
  view.SetAnalysisType(AnalysisAmplitudeDb);
  Channel ch1(ChannelCh1, 1000, 30000), ch2(ChannelCh2, 5000, 60000);
  ch2.info.key = ChannelCh2;
  QImage frame;
  // The first results make the tracks.
  view.OnSpectrumData(&ch1.info, AnalysisAmplitudeDb);
  view.OnSpectrumData(&ch2.info, AnalysisAmplitudeDb);
  if (view.GetWaveMng().GetTrackLength("对数幅频(CH1)") != kLength ||
      view.GetWaveMng().GetTrackLength("对数幅频(CH2)") != kLength) {
    state.SkipWithError("no tracks");
    return;
  }
  double cpu = 0, results = 0;
  int64_t refreshes = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuMs();
    view.OnSpectrumData(&ch1.info, AnalysisAmplitudeDb);
    view.OnSpectrumData(&ch2.info, AnalysisAmplitudeDb);
    const double t1 = ThreadCpuMs();
    view.GetMathPlot()->RenderFrame(&frame);
    cpu += ThreadCpuMs() - t0;
    results += t1 - t0;
    ++refreshes;
    benchmark::DoNotOptimize(frame.constBits());
  }
  if (frame.width() != 1920 || frame.height() != 1080) state.SkipWithError("no 1920 x 1080 frame");
  g_viewCpuMs = refreshes > 0 ? cpu / static_cast<double>(refreshes) : NAN;
  g_resultsCpuMs = refreshes > 0 ? results / static_cast<double>(refreshes) : NAN;
  state.counters["cpu_ms"] = g_viewCpuMs;
  state.SetItemsProcessed(state.iterations());
}

void StageComputation(benchmark::State& state) {
  Channel ch1(ChannelCh1, 1000, 30000), ch2(ChannelCh2, 5000, 60000);
  for (auto _ : state) {
    ch1.info.Compute(&ch1.data);
    ch2.info.Compute(&ch2.data);
    benchmark::DoNotOptimize(ch1.info.values.data());
    benchmark::DoNotOptimize(ch2.info.values.data());
  }
  if (!ch1.info.valid || !ch2.info.valid) state.SkipWithError("no spectrum");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("fenxiview/192k_stereo_8192_dB/view_results_and_paint_1920x1080", ViewRefresh)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fenxiview/192k_stereo_8192_dB/stage_computation", StageComputation)
      ->Unit(benchmark::kMillisecond);
  RatioReporter reporter("items_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double view = reporter.Rate("fenxiview/192k_stereo_8192_dB/view_results_and_paint_1920x1080");
  const double stage = reporter.Rate("fenxiview/192k_stereo_8192_dB/stage_computation");
  const double ratio = view > 0 ? stage / view : NAN;
  std::printf("\nper refresh: view results + paint %.3f ms (processor %.3f ms, of which the two results %.3f ms), "
              "spectrum computation %.3f ms, view x computation %.3g\n",
              view > 0 ? 1e3 / view : NAN, g_viewCpuMs, g_resultsCpuMs, stage > 0 ? 1e3 / stage : NAN, ratio);
  BenchTargets targets("fenxiview");
  targets.AtMost("192k stereo 8192 dB view results and paint 1920x1080, processor ms", g_viewCpuMs, 4.0);
  return targets.Finish();
}
