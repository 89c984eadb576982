// Our FFTs against FFTW (planned with FFTW_MEASURE, planning not timed) and
// KissFFT (the Debian build, single precision), all in the same run. Prints ns
// per transform, the ratios, and our accuracy against FFTW relative to the
// largest bin.
//
// Our transforms work in place on split arrays, so each of our iterations
// first copies the input into the work arrays. FFTW's complex plan is in place
// too and copies the same way. FFTW's real plan reads its input unchanged, but
// it is given the same copy of the samples into its input array each
// iteration, so both real transforms are timed from "samples written to the
// transform's input" to "spectrum out". KissFFT copies nothing (a handicap
// for us, kept).

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/Fft.h"

namespace {

const int kSizes[] = {10, 13, 15, 16, 20};

std::vector<double> RandomInput(int64_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v) x = d(rng);
  return v;
}

void OursComplex(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << L;
  const std::vector<double> inRe = RandomInput(n, 1), inIm = RandomInput(n, 2);
  std::vector<double> re(inRe.size()), im(inIm.size());
  FftPrepare(L);
  for (auto _ : state) {
    std::memcpy(re.data(), inRe.data(), sizeof(double) * n);
    std::memcpy(im.data(), inIm.data(), sizeof(double) * n);
    Fft(re.data(), im.data(), n, L, 1);
    benchmark::DoNotOptimize(re.data());
  }
}

void FftwComplex(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << L;
  const std::vector<double> inRe = RandomInput(n, 1), inIm = RandomInput(n, 2);
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* buf = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_MEASURE);
  for (int64_t i = 0; i < n; ++i) {
    in[i][0] = inRe[i];
    in[i][1] = inIm[i];
  }
  for (auto _ : state) {
    std::memcpy(buf, in, sizeof(fftw_complex) * n);
    fftw_execute(p);
    benchmark::DoNotOptimize(buf);
  }
  fftw_destroy_plan(p);
  fftw_free(buf);
  fftw_free(in);
}

void KissComplex(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << L;
  const std::vector<double> inRe = RandomInput(n, 1), inIm = RandomInput(n, 2);
  std::vector<kiss_fft_cpx> in(n), out(n);
  for (int64_t i = 0; i < n; ++i) in[i] = {static_cast<float>(inRe[i]), static_cast<float>(inIm[i])};
  kiss_fft_cfg cfg = kiss_fft_alloc(static_cast<int>(n), 0, nullptr, nullptr);
  for (auto _ : state) {
    kiss_fft(cfg, in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  kiss_fft_free(cfg);
}

void OursReal(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << L;
  const std::vector<double> x = RandomInput(n, 3);
  std::vector<double> re(x.size()), im(x.size());
  FftPrepare(L - 1);
  for (auto _ : state) {
    std::memcpy(re.data(), x.data(), sizeof(double) * n);
    RealFft(re.data(), im.data(), n, L);
    benchmark::DoNotOptimize(re.data());
  }
}

void FftwReal(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << L;
  const std::vector<double> x = RandomInput(n, 3);
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  fftw_plan p = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE);
  for (auto _ : state) {
    std::memcpy(in, x.data(), sizeof(double) * n);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(p);
  fftw_free(out);
  fftw_free(in);
}

void KissReal(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const int64_t n = int64_t{1} << L;
  const std::vector<double> x = RandomInput(n, 3);
  std::vector<float> in(x.begin(), x.end());
  std::vector<kiss_fft_cpx> out(n / 2 + 1);
  kiss_fftr_cfg cfg = kiss_fftr_alloc(static_cast<int>(n), 0, nullptr, nullptr);
  for (auto _ : state) {
    kiss_fftr(cfg, in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  kiss_fftr_free(cfg);
}

// max |ours - FFTW| / max |FFTW| over all bins.
double ComplexError(int L) {
  const int64_t n = int64_t{1} << L;
  std::vector<double> re = RandomInput(n, 1), im = RandomInput(n, 2);
  fftw_complex* buf = fftw_alloc_complex(n);
  fftw_plan p = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  for (int64_t i = 0; i < n; ++i) {
    buf[i][0] = re[i];
    buf[i][1] = im[i];
  }
  fftw_execute(p);
  Fft(re.data(), im.data(), n, L, 1);
  double err = 0, peak = 0;
  for (int64_t i = 0; i < n; ++i) {
    peak = std::max(peak, std::hypot(buf[i][0], buf[i][1]));
    err = std::max(err, std::hypot(re[i] - buf[i][0], im[i] - buf[i][1]));
  }
  fftw_destroy_plan(p);
  fftw_free(buf);
  return err / peak;
}

double RealError(int L) {
  const int64_t n = int64_t{1} << L;
  std::vector<double> re = RandomInput(n, 3), im(static_cast<size_t>(n));
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  fftw_plan p = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
  std::copy(re.begin(), re.end(), in);
  fftw_execute(p);
  RealFft(re.data(), im.data(), n, L);
  double err = 0, peak = 0;
  for (int64_t k = 0; k < n; ++k) {
    // The upper half mirrors the lower one.
    const int64_t j = k <= n / 2 ? k : n - k;
    const double wr = out[j][0], wi = k <= n / 2 ? out[j][1] : -out[j][1];
    peak = std::max(peak, std::hypot(wr, wi));
    err = std::max(err, std::hypot(re[k] - wr, im[k] - wi));
  }
  fftw_destroy_plan(p);
  fftw_free(out);
  fftw_free(in);
  return err / peak;
}

// Collects the time per iteration of every benchmark besides printing it:
// the median when the runs are repeated (--benchmark_repetitions), else the
// single run's time.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();  // in the run's time unit (ns)
        haveMedian[name] = true;
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !haveMedian[name]) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, bool> haveMedian;
};

}  // namespace

int main(int argc, char** argv) {
  for (int L : kSizes) {
    benchmark::RegisterBenchmark("Fft/ours", OursComplex)->Arg(L)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Fft/fftw", FftwComplex)->Arg(L)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Fft/kiss", KissComplex)->Arg(L)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("RealFft/ours", OursReal)->Arg(L)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("RealFft/fftw", FftwReal)->Arg(L)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("RealFft/kiss", KissReal)->Arg(L)->Unit(benchmark::kNanosecond);
  }
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-8s %6s %12s %12s %12s %10s %10s %10s\n", "kind", "size", "ours ns", "fftw ns", "kiss ns",
              "ours/fftw", "kiss/ours", "err/fftw");
  for (const char* kind : {"Fft", "RealFft"}) {
    for (int L : kSizes) {
      auto get = [&](const char* who) {
        auto it = reporter.times.find(std::string(kind) + "/" + who + "/" + std::to_string(L));
        return it == reporter.times.end() ? NAN : it->second;
      };
      const double ours = get("ours"), fftw = get("fftw"), kiss = get("kiss");
      const double err = std::string(kind) == "Fft" ? ComplexError(L) : RealError(L);
      std::printf("%-8s   2^%-2d %12.0f %12.0f %12.0f %10.2f %10.2f %10.1e\n", kind, L, ours, fftw, kiss,
                  ours / fftw, kiss / ours, err);
    }
  }
  benchmark::Shutdown();
  return 0;
}
