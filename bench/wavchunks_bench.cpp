// A zoomed-in read of a file-backed block (what a paint at raw zoom does:
// open the WAV file, find its data, read some thousand frames, close) of a
// file with a million empty JUNK chunks before its data, against the same
// read of a plain file with the same samples, in the same run. The chunk
// walk is done once per file, so the many chunks must not make the reads
// slower: target, within 2x of the plain file. A second target: the reads
// walk no chunks after the first one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "wavedata/CWaveFormat.h"
#include "wavedata/PhysicsBlockFile.h"

namespace {

constexpr int64_t kFrames = 1 << 20;       // stereo 16-bit frames of each file
constexpr int64_t kJunkChunks = 1000000;   // 8 MB of empty chunks
constexpr int64_t kReadFrames = 4096;      // one zoomed-in window

std::string TempPath(const char* name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/quivarel_bench_" + std::to_string(getpid()) + "_" + name;
}

void Put(std::string& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

// A 48 kHz stereo 16-bit file with `junk` empty JUNK chunks before its data.
bool WriteFile(const std::string& path, int64_t junk) {
  std::string b = "RIFF";
  Put(b, 0, 4);
  b += "WAVEfmt ";
  Put(b, 16, 4);
  Put(b, 1, 2);
  Put(b, 2, 2);
  Put(b, 48000, 4);
  Put(b, 48000 * 4, 4);
  Put(b, 4, 2);
  Put(b, 16, 2);
  b.reserve(static_cast<size_t>(8 * junk + 4 * kFrames + 64));
  for (int64_t i = 0; i < junk; ++i) b += std::string("JUNK\0\0\0\0", 8);
  b += "data";
  Put(b, static_cast<uint32_t>(4 * kFrames), 4);
  for (int64_t i = 0; i < kFrames; ++i) {
    Put(b, static_cast<uint32_t>(i * 7), 2);
    Put(b, static_cast<uint32_t>(-i * 5), 2);
  }
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 + i)] = static_cast<char>(riff >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  return out.good();
}

struct Files {
  std::string plain = TempPath("plain.wav");
  std::string junk = TempPath("junk.wav");
  bool ok = WriteFile(plain, 0) && WriteFile(junk, kJunkChunks);
};
Files* g_files = nullptr;

BlockFileInfo BlockOf(const std::string& path) {
  BlockFileInfo info;
  info.kind = storagekind::File;
  info.wavPath = path;
  info.wavOffset = kFrames / 2;
  info.blockLen = kFrames / 2;
  info.fill = kFrames / 2;
  info.sampleType = sampletype::Int16;
  info.channelCode = channelcode::Second;
  return info;
}

// Reads windows spread over the block, as paints of a panned view would.
void ReadBlock(benchmark::State& state, const std::string& path) {
  const BlockFileInfo info = BlockOf(path);
  std::vector<double> out(kReadFrames);
  int64_t start = 0;
  for (auto _ : state) {
    if (HdPhysicsBlockFile::ReadFrames(info, start, kReadFrames, out.data()) != kReadFrames) {
      state.SkipWithError("short read");
      return;
    }
    benchmark::DoNotOptimize(out.data());
    start = (start + 7 * kReadFrames) % (info.fill - kReadFrames);
  }
  state.SetItemsProcessed(state.iterations() * kReadFrames);
}

void BM_ReadPlainFile(benchmark::State& state) { ReadBlock(state, g_files->plain); }
void BM_ReadManyChunkFile(benchmark::State& state) { ReadBlock(state, g_files->junk); }

}  // namespace

BENCHMARK(BM_ReadPlainFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadManyChunkFile)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Files files;
  g_files = &files;
  if (!files.ok) {
    std::fprintf(stderr, "wavchunks_bench: could not write the files\n");
    return 1;
  }
  // The first read of each file finds its data chunk.
  std::vector<double> out(kReadFrames);
  const bool first = HdPhysicsBlockFile::ReadFrames(BlockOf(files.plain), 0, kReadFrames, out.data()) == kReadFrames &&
                     HdPhysicsBlockFile::ReadFrames(BlockOf(files.junk), 0, kReadFrames, out.data()) == kReadFrames;
  const int64_t walks = wavfile::ChunkWalkCount();
  RatioReporter reporter("items_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const int64_t walksDuring = wavfile::ChunkWalkCount() - walks;

  const double plain = reporter.Rate("BM_ReadPlainFile"), junk = reporter.Rate("BM_ReadManyChunkFile");
  const double ratio = plain > 0 && junk > 0 ? plain / junk : NAN;
  std::printf("ratio plain / many-chunk file read: %.2f (%.0f vs %.0f frames/s); chunk walks while reading: %lld\n",
              ratio, plain, junk, static_cast<long long>(walksDuring));
  BenchTargets targets("wavchunks");
  targets.Check("first reads of both files", first);
  targets.AtMost("many-chunk file block read, x plain file", ratio, 2.0);
  targets.AtMost("chunk walks after the first read", static_cast<double>(walksDuring), 0);
  unlink(files.plain.c_str());
  unlink(files.junk.c_str());
  return targets.Finish();
}
