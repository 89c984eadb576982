// WAV file throughput against its peers, in the same run:
//  - reading a 16-bit stereo file with AdvWaveFile::ReadBothShort (1M-frame
//    blocks, as the import reads) against `cat` of the same file to
//    /dev/null, both from the page cache;
//  - writing it with AdvWaveFile in recorder-sized blocks (4800 frames per
//    channel pair) against a raw write of the same bytes in the same blocks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "wavedata/AdvWaveFile.h"

namespace {

// 8 Mi stereo 16-bit frames at 4 bytes each give 32 MiB.
constexpr int64_t kFrames = 8 * 1024 * 1024;  // 32 MiB of samples
constexpr int64_t kBlock = 4800;

// The process id in the name keeps concurrent runs from using the same file.
std::string TempPath(const char* name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/quivarel_bench_" + std::to_string(getpid()) + "_" + name;
}

// Holds the same samples twice: per channel for AdvWaveFile, and interleaved left/right as int16
// for the raw write, 4 bytes per frame.
struct Blocks {
  std::vector<int32_t> a, b;
  std::vector<int16_t> interleaved;
  Blocks() : a(kBlock), b(kBlock), interleaved(2 * kBlock) {
    for (int64_t i = 0; i < kBlock; ++i) {
      a[static_cast<size_t>(i)] = static_cast<int32_t>(i * 7);
      b[static_cast<size_t>(i)] = -static_cast<int32_t>(i * 5);
      interleaved[static_cast<size_t>(2 * i)] = static_cast<int16_t>(a[static_cast<size_t>(i)]);
      interleaved[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(b[static_cast<size_t>(i)]);
    }
  }
};

// Each block is written one channel at a time. The loop writes whole 4800-frame blocks, so it
// stops after 1748 blocks, 8390400 frames.
bool WriteWav(const std::string& path, const Blocks& blk) {
  AdvWaveFile f(2, 48000, 16);
  if (!f.OpenWrite(path)) return false;
  for (int64_t done = 0; done < kFrames; done += kBlock) {
    if (!f.WriteSamples16(0, blk.a.data(), kBlock) || !f.WriteSamples16(1, blk.b.data(), kBlock)) return false;
  }
  return f.CloseWrite();
}

// The function-local static writes the file once, on the first call; main calls this before the
// runs so that writing it is never timed.
const std::string& ReadFile() {
  static const std::string path = [] {
    const std::string p = TempPath("read.wav");
    Blocks blk;
    WriteWav(p, blk);
    return p;
  }();
  return path;
}

void BM_WavReadBothShort(benchmark::State& state) {
  const std::string& p = ReadFile();
  // The buffers hold one 1 Mi-frame read per channel.
  std::vector<int16_t> l(1 << 20), r(1 << 20);
  for (auto _ : state) {
    // Opening inside the loop puts the open and header parse into every timed pass.
    AdvWaveFile f;
    if (!f.OpenRead(p)) {
      state.SkipWithError("open failed");
      return;
    }
    int64_t total = 0;
    // The last read may return fewer frames; summing the counts and passing them to DoNotOptimize
    // keeps the reads from being dropped.
    for (int64_t at = 0; at < f.GetFrameCount(); at += 1 << 20) total += f.ReadBothShort(l.data(), r.data(), at, 1 << 20);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

void BM_CatSameFile(benchmark::State& state) {
  // The single quotes keep a TMPDIR with spaces intact; each pass includes starting a shell and
  // cat.
  const std::string cmd = "cat '" + ReadFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

void BM_WavWrite(benchmark::State& state) {
  const std::string p = TempPath("write.wav");
  Blocks blk;
  for (auto _ : state) {
    // WriteWav reopens and rewrites the same path each pass.
    if (!WriteWav(p, blk)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
  unlink(p.c_str());
}

void BM_RawWriteSameBytes(benchmark::State& state) {
  const std::string p = TempPath("raw.bin");
  Blocks blk;
  for (auto _ : state) {
    // O_TRUNC makes each pass rewrite from an empty file, as OpenWrite does.
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    for (int64_t done = 0; ok && done < kFrames; done += kBlock)
      ok = write(fd, blk.interleaved.data(), kBlock * 4) == kBlock * 4;
    if (fd >= 0) close(fd);
    if (!ok) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
  unlink(p.c_str());
}

}  // namespace

// Real time is used because cat runs in a child process and writes wait on the kernel, neither
// counted in this thread's CPU time; the runs are then named with a /real_time suffix.
BENCHMARK(BM_WavReadBothShort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WavWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawWriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ReadFile();
  RatioReporter reporter("bytes_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&reporter](const char* ours, const char* peer) {
    const double a = reporter.Rate(ours), b = reporter.Rate(peer);
    if (a > 0 && b > 0) std::printf("ratio %s / %s: %.2f (%.0f vs %.0f MB/s)\n", ours, peer, a / b, a / 1e6, b / 1e6);
  };
  // Each ratio compares our rate with its peer's rate, so values above 1 mean faster than the
  // peer.
  ratio("BM_WavReadBothShort/real_time", "BM_CatSameFile/real_time");
  ratio("BM_WavWrite/real_time", "BM_RawWriteSameBytes/real_time");
  // The read file is removed only after both ratios are printed.
  unlink(ReadFile().c_str());
  benchmark::Shutdown();
  return 0;
}
