// The generator's text exports of 1,048,576 points (Intel HEX, MIF and the C
// array, 16-bit words of a sine between 0 and 1022 as the export dialogs make
// them), each against its floor: the same number of bytes of ready-made text
// written with one write call, in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "wavedata/WaveExportFiles.h"

namespace {

// 1,048,576 is 2^20 points, exactly 1024 periods of the 1024-point sine below.
constexpr int64_t kPoints = 1048576;

// Uses TMPDIR, or /tmp when TMPDIR is unset or empty; the process id keeps concurrent runs apart,
// e.g. "/tmp/quivarel_bench_4242_export.hex".
std::string TempPath(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/quivarel_bench_" + std::to_string(getpid()) + "_" + name;
}

const std::vector<int32_t>& Samples() {
  // Built once and shared by every writer; 511 + truncated 511·sin spans 0..1022: i = 256 gives
  // 1022, i = 768 gives 0.
  static const std::vector<int32_t> s = [] {
    std::vector<int32_t> v(kPoints);
    for (int64_t i = 0; i < kPoints; ++i) v[i] = 511 + static_cast<int32_t>(511 * std::sin(2 * M_PI * i / 1024.0));
    return v;
  }();
  return s;
}

using Writer = std::function<bool(const std::string&)>;
const std::map<std::string, Writer>& Writers() {
  static const std::map<std::string, Writer> w = {
      {"hex", [](const std::string& p) { return WriteHexFileWords(p, Samples().data(), kPoints, 16); }},
      {"mif", [](const std::string& p) { return WriteMifFile(3, Samples().data(), p, kPoints, 3, 16); }},
      {"txt", [](const std::string& p) { return WriteCArrayFile(16, p, Samples().data(), kPoints); }},
  };
  return w;
}

// Returns 0 when stat fails, so a missing file gives zero bytes processed and a rate of 0.
int64_t FileSize(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_size : 0;
}

// Each iteration rewrites the same file; the bytes processed use the size of the last file
// written.
void BM_Export(benchmark::State& state, const std::string& kind) {
  const std::string p = TempPath("export." + kind);
  for (auto _ : state)
    if (!Writers().at(kind)(p)) state.SkipWithError("export failed");
  state.SetBytesProcessed(state.iterations() * FileSize(p));
  unlink(p.c_str());
}

// The floor: a text of the export's size, ready in memory, written at once.
void BM_Floor(benchmark::State& state, const std::string& kind) {
  const std::string p = TempPath("floor." + kind);
  // The real export is written once only to learn its size; the floor then writes that many '0'
  // bytes.
  if (!Writers().at(kind)(p)) state.SkipWithError("export failed");
  const std::string text(static_cast<size_t>(FileSize(p)), '0');
  for (auto _ : state) {
    // The file is reopened with truncation on every iteration, so each write creates the whole
    // file again, as the export does.
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    if (!ok) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  unlink(p.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const char* kind : {"hex", "mif", "txt"}) {
    // Registered at run time so that each kind is passed as an argument; with UseRealTime the
    // reported name gains "/real_time", which the lookups below append.
    benchmark::RegisterBenchmark((std::string("BM_Export/") + kind).c_str(), BM_Export, std::string(kind))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("BM_Floor/") + kind).c_str(), BM_Floor, std::string(kind))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  RatioReporter reporter("bytes_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  BenchTargets targets("export");
  for (const char* kind : {"hex", "mif", "txt"}) {
    const double ours = reporter.Rate(std::string("BM_Export/") + kind + "/real_time");
    const double floor = reporter.Rate(std::string("BM_Floor/") + kind + "/real_time");
    // floor rate / export rate is export time / floor time: floor 2 GB/s against export 500 MB/s
    // gives 4.0, missing the 3.0 bound. An export that did not run has rate 0, giving NaN, which
    // AtMost counts as missed.
    const double ratio = ours > 0 ? floor / ours : NAN;
    std::printf("ratio %s export time / one write of as many bytes: %.2f\n", kind, ratio);
    targets.AtMost(std::string(kind) + " export of 1048576 points, x one write", ratio, 3.0);
  }
  benchmark::Shutdown();
  return targets.Finish();
}
