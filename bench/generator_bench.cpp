// The generator's refill path at 192 kHz stereo with CH2 = CH1 x CH2: the
// processor time of one refill (generate both channels, mix, saturate,
// interleave) per second of sound, printed as a ratio against the
// synthesisers alone generating the same samples in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "generator/ShKCreatWave.h"
#include "platform/FakeAudioBackend.h"

namespace {

constexpr uint32_t kRate = 192000;

void AddWaves(CBasicCreatWave& ch1, CBasicCreatWave& ch2) {
  ch1.AddWave(wavekind::Sine, 20000, 1000, 0, 0, wavecombine::Base, 0.5);
  ch2.AddWave(wavekind::Sine, 30000, 50, 0, 0, wavecombine::Base, 0.5);
}

void BM_Refill(benchmark::State& state) {
  FakeAudioBackend fake;  // never takes a frame: its refill thread stays idle
  ShKCreatWave out(nullptr, nullptr);
  out.Device().SetBackend(&fake);
  out.SetSampleRate(kRate);
  out.SetBufferSize(192000);
  AddWaves(out.Synth(1), out.Synth(2));
  out.StartCh1();
  out.StartCh2();
  out.SetMixMode(2, outputmix::Multiply);
  const int64_t frames = out.BlockFrames();
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
  out.FillBuffer(pcm.data(), frames);  // the display block of the change
  for (auto _ : state) {
    out.FillBuffer(pcm.data(), frames);
    benchmark::DoNotOptimize(pcm.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
  out.Close();
}

void BM_SynthesisersAlone(benchmark::State& state) {
  CBasicCreatWave ch1, ch2;
  ch1.SetSampleRate(kRate);
  ch2.SetSampleRate(kRate);
  AddWaves(ch1, ch2);
  const int64_t frames = kRate / 4;
  std::vector<int32_t> b1(static_cast<size_t>(frames)), b2(static_cast<size_t>(frames));
  for (auto _ : state) {
    ch1.Generate(b1.data(), frames * 4);
    ch2.Generate(b2.data(), frames * 4);
    benchmark::DoNotOptimize(b1.data());
    benchmark::DoNotOptimize(b2.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

BENCHMARK(BM_SynthesisersAlone);
BENCHMARK(BM_Refill);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter("items_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double refill = reporter.Rate("BM_Refill"), synth = reporter.Rate("BM_SynthesisersAlone");
  if (refill > 0 && synth > 0) {
    std::printf("refill at 192 kHz stereo, CH2 = CH1*CH2: %.2f ms processor time per second of sound\n",
                1e3 * kRate / refill);
    std::printf("synthesisers alone: %.2f ms per second of sound\n", 1e3 * kRate / synth);
    std::printf("ratio refill / synthesisers alone: %.2f (target <= 1.5)\n", synth / refill);
  }
  benchmark::Shutdown();
  return 0;
}
