// Synthesis speed: samples per second of each shape through
// CBasicCreatWave::Generate (4800-sample blocks, as the generator's refill
// asks for them), each printed as a ratio against a plain std::sin loop
// filling the same block (the direct formula without the synthesiser).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "dsp/CBasicCreatWave.h"

namespace {

// One block is 4800 int32 samples, the size the generator's refill asks for.
constexpr int64_t kBlock = 4800;

void GenerateBlocks(benchmark::State& state, CBasicCreatWave& s) {
  std::vector<int32_t> block(kBlock);
  for (auto _ : state) {
    // Generate takes its size in bytes, so 4800 samples are 19200 bytes.
    s.Generate(block.data(), kBlock * 4);
    benchmark::DoNotOptimize(block.data());
  }
  // Counting samples as items gives the items_per_second rate that the reporter reads.
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_Shape(benchmark::State& state) {
  CBasicCreatWave s;
  // The benchmark argument is the WaveKind value itself, so one function covers every shape.
  s.AddWave(static_cast<WaveKind>(state.range(0)), 10000, 997, 30, 0, wavecombine::Base, 0.5);
  GenerateBlocks(state, s);
}

void BM_ThreeWaveMix(benchmark::State& state) {
  CBasicCreatWave s;
  s.AddWave(wavekind::Sine, 10000, 997, 0, 0, wavecombine::Base, 0.5);
  s.AddWave(wavekind::Triangle, 3000, 50, 0, 0, wavecombine::Add, 0.5);
  s.AddWave(wavekind::WhiteNoise, 100, 1, 0, 0, wavecombine::Add, 0.5);
  GenerateBlocks(state, s);
}

void BM_PlainSinLoop(benchmark::State& state) {
  std::vector<int32_t> block(kBlock);
  double phase = 0;
  // This is the per-sample phase step of 997 Hz at 48 kHz, with the synthesiser's pi, so both
  // loops compute the same wave.
  const double step = 2 * 3.141592654 * 997 / 48000;
  for (auto _ : state) {
    for (int64_t i = 0; i < kBlock; ++i) {
      block[static_cast<size_t>(i)] = static_cast<int32_t>(std::sin(phase) * 10000);
      phase += step;
      // Wrapping keeps the phase within one cycle, as the synthesiser's position does, so std::sin
      // always gets a small argument.
      if (phase > 2 * 3.141592654) phase -= 2 * 3.141592654;
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

}  // namespace

BENCHMARK(BM_PlainSinLoop);
BENCHMARK(BM_Shape)->Arg(wavekind::Sine)->Arg(wavekind::Triangle)->Arg(wavekind::Rectangle)->Arg(wavekind::RisingSaw)
    ->Arg(wavekind::FallingSaw)->Arg(wavekind::WhiteNoise);
BENCHMARK(BM_ThreeWaveMix);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter("items_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double peer = reporter.Rate("BM_PlainSinLoop");
  // Indexed by the benchmark argument 1 to 6, since the runs are named BM_Shape/<arg>; index 0 is
  // unused.
  const char* names[] = {"", "sine", "triangle", "rectangle", "rising saw", "falling saw", "white noise"};
  for (int k = 1; k <= 6; ++k) {
    const double r = reporter.Rate("BM_Shape/" + std::to_string(k));
    // A ratio is printed only when both rates are positive.
    if (r > 0 && peer > 0)
      std::printf("ratio %s / plain sin loop: %.2f (%.1f vs %.1f M samples/s)\n", names[k], r / peer, r / 1e6,
                  peer / 1e6);
  }
  const double mix = reporter.Rate("BM_ThreeWaveMix");
  if (mix > 0 && peer > 0) std::printf("ratio three-wave mix / plain sin loop: %.2f\n", mix / peer);
  benchmark::Shutdown();
  return 0;
}
