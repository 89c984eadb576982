// One full paint of a 1920 x 1080 plot with two traces of 48 kHz samples,
// against the same two traces drawn from their raw samples with one QPainter
// polyline each (what a plain Qt chart does), both into a frame image of the
// same size, for one hour and for ten seconds of data. The plot's paint is
// measured fresh (a changed zoom, so the registry recomputes every column)
// and as a repaint of an unchanged view. Prints the ratios and the targets:
// at one hour at least 10x faster than the polylines, at ten seconds within
// 2x of them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "framework/ColorRef.h"
#include "plot/AdvPlot.h"
#include "wavedata/WaveMng.h"

namespace {

constexpr int64_t kRate = 48000;
constexpr int kW = 1920, kH = 1080;
constexpr int64_t kBlock = int64_t{1} << 20;  // the import layout

struct Data {
  std::vector<int16_t> a, b;  // the two traces' samples
  std::unique_ptr<WaveMng> mng;
  std::unique_ptr<AdvPlot> plot;
};

std::map<std::string, std::unique_ptr<Data>> g_data;
std::map<std::string, double> g_ns;  // mean ns per iteration by case

// sin(w n + phase) by the two-term recurrence, far cheaper than std::sin
// for hours of samples.
struct Oscillator {
  Oscillator(double radPerSecond, double phase)
      : k(2 * std::cos(radPerSecond / kRate)), prev(std::sin(phase - radPerSecond / kRate)), cur(std::sin(phase)) {}
  double Next() {
    const double v = cur;
    const double next = k * cur - prev;
    prev = cur, cur = next;
    return v;
  }
  double k, prev, cur;
};

// A slow sweep plus a ripple, and a second signal of other frequencies.
void Fill(std::vector<int16_t>& a, std::vector<int16_t>& b) {
  Oscillator a1(0.01, 0), a2(440.0, 0), b1(0.03, M_PI / 2), b2(1000.0, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<int16_t>(12000 * a1.Next() + 3000 * a2.Next() + static_cast<double>(i % 97));
    b[i] = static_cast<int16_t>(9000 * b1.Next() + 2000 * b2.Next());
  }
}

Data* Build(const std::string& key, int64_t samples) {
  auto d = std::make_unique<Data>();
  d->a.resize(static_cast<size_t>(samples));
  d->b.resize(static_cast<size_t>(samples));
  Fill(d->a, d->b);
  d->mng = std::make_unique<WaveMng>(nullptr);
  const WaveTrackInfo info(sampletype::Int16, channelcode::First, static_cast<int32_t>(kRate));
  lineattribute la, lb;
  la.label = "CH1", la.colour = 0xFFFF00, la.axis = -1;
  lb.label = "CH2", lb.colour = 0x00FF00, lb.axis = 1;
  if (!d->mng->AddWaveTrack("CH1", -1, kBlock, &info, &la, 0.0, static_cast<double>(kBlock)) ||
      !d->mng->AddWaveTrack("CH2", -1, kBlock, &info, &lb, 0.0, static_cast<double>(kBlock)))
    return nullptr;
  for (int64_t i = 0; i < samples; i += kBlock) {
    const int64_t n = std::min(kBlock, samples - i);
    d->mng->AppendTrackSamples("CH1", d->a.data() + i, n);
    d->mng->AppendTrackSamples("CH2", d->b.data() + i, n);
  }
  d->plot = std::make_unique<AdvPlot>();
  d->plot->resize(kW, kH);
  d->plot->SetWaveMng(d->mng.get());
  d->plot->SetLeftCaption("CH1", false);
  d->plot->SetRightCaption("CH2", false);
  d->plot->SetReadoutTopLeft("CH1: 5.00 V/div", false);
  d->plot->SetReadoutTopRight("10 ms/div", false);
  for (YAxisInfo* y : {&d->plot->LeftAxis(), &d->plot->RightAxis()})
    AdvPlot::NiceRange(&y->minimum, &y->maximum, &y->ladderIndex, y->divisions, -16000, 16000);
  d->plot->RightAxis().minimum -= 4000, d->plot->RightAxis().maximum -= 4000;
  Data* raw = d.get();
  g_data[key] = std::move(d);
  return raw;
}

void SetX(AdvPlot& plot, double max) {
  std::lock_guard<std::recursive_mutex> g(plot.Lock());
  plot.XAxis().minimum = 0;
  plot.XAxis().maximum = max;
}

void Record(benchmark::State& s, const std::string& name, double ns) {
  g_ns[name] = ns / static_cast<double>(s.iterations());
}

// The plot's paint; fresh = every paint at another zoom (about 0.1% apart).
void Paint(benchmark::State& s, const std::string& key, bool fresh) {
  Data* d = g_data[key].get();
  const double n = static_cast<double>(d->a.size());
  QImage frame;
  SetX(*d->plot, n);
  d->plot->RenderFrame(&frame);
  double total = 0;
  int64_t k = 0;
  for (auto _ : s) {
    if (fresh) SetX(*d->plot, n * (1.0 - 0.001 * static_cast<double>(++k % 2)));
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = d->plot->RenderFrame(&frame);
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) s.SkipWithError("paint failed");
    benchmark::DoNotOptimize(frame.constBits());
  }
  Record(s, key + (fresh ? "/paint_fresh" : "/repaint"), total);
}

// The peer: both traces' raw samples as one polyline each over the plot
// area, handed to QPainter in pieces of 1 Mi points that join end to end.
void Polyline(benchmark::State& s, const std::string& key) {
  Data* d = g_data[key].get();
  const IRect r = d->plot->PlotRect();
  QImage frame(kW, kH, QImage::Format_RGB32);
  std::vector<QPointF> pts;
  double total = 0;
  for (auto _ : s) {
    const auto t0 = std::chrono::steady_clock::now();
    frame.fill(Qt::black);
    QPainter p(&frame);
    p.setClipRect(r.left, r.top, r.Width(), r.Height());
    const std::vector<int16_t>* traces[] = {&d->a, &d->b};
    const COLORREF colours[] = {0xFFFF00, 0x00FF00};
    for (int t = 0; t < 2; ++t) {
      p.setPen(MakeWinPen(0, 1, colours[t]));
      const auto& v = *traces[t];
      const double n = static_cast<double>(v.size());
      constexpr size_t kPiece = size_t{1} << 20;
      for (size_t from = 0; from + 1 < v.size(); from += kPiece) {
        const size_t to = std::min(v.size(), from + kPiece + 1);
        pts.resize(to - from);
        for (size_t i = from; i < to; ++i)
          pts[i - from] = QPointF(r.left + r.Width() * static_cast<double>(i) / n,
                                  r.bottom - r.Height() * (v[i] + 16000.0) / 32000.0);
        p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
      }
    }
    p.end();
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(frame.constBits());
  }
  Record(s, key + "/polyline", total);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::pair<std::string, int64_t> sizes[] = {{"10_seconds", kRate * 10}, {"one_hour", kRate * 3600}};
  for (const auto& [key, samples] : sizes) {
    if (Build(key, samples) == nullptr) {
      std::fprintf(stderr, "plotpaint_bench: could not build the tracks\n");
      return 1;
    }
    const std::string k = key;
    benchmark::RegisterBenchmark((k + "/polyline").c_str(), [k](benchmark::State& s) { Polyline(s, k); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark((k + "/paint_fresh").c_str(), [k](benchmark::State& s) { Paint(s, k, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((k + "/repaint").c_str(), [k](benchmark::State& s) { Paint(s, k, false); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  auto ms = [](const std::string& n) { return g_ns[n] / 1e6; };
  const double hourRatio = g_ns["one_hour/paint_fresh"] > 0 ? g_ns["one_hour/polyline"] / g_ns["one_hour/paint_fresh"] : 0;
  const double tenRatio = g_ns["10_seconds/polyline"] > 0 ? g_ns["10_seconds/paint_fresh"] / g_ns["10_seconds/polyline"] : 0;
  std::printf("\none hour:   plot paint %.2f ms (repaint %.2f ms), polylines %.1f ms: paint %.1fx faster\n",
              ms("one_hour/paint_fresh"), ms("one_hour/repaint"), ms("one_hour/polyline"), hourRatio);
  std::printf("10 seconds: plot paint %.2f ms (repaint %.2f ms), polylines %.2f ms: paint takes %.2fx the polylines\n",
              ms("10_seconds/paint_fresh"), ms("10_seconds/repaint"), ms("10_seconds/polyline"), tenRatio);
  BenchTargets targets("plotpaint");
  targets.AtLeast("one hour, paint x faster than polylines", hourRatio > 0 ? hourRatio : NAN, 10);
  targets.AtMost("10 seconds, paint x the polylines", tenRatio > 0 ? tenRatio : NAN, 2);
  return targets.Finish();
}
