#pragma once
// Shared helpers of the track and block tests.

#include <cstdint>
#include <string>
#include <vector>

#include "wavedata/WaveTrack.h"

namespace trackfx {

// A memory track of doubles whose x is the sample index (span = blockLen).
WaveTrack MakeMemoryTrack(int32_t maxBlocks, int64_t blockLen);

// A 16-bit WAV file with the given channels (ch1 may be empty for mono).
bool WriteWav16(const std::string& path, const std::vector<int32_t>& ch0,
                const std::vector<int32_t>& ch1, uint32_t rate = 48000);

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);

// The point list of a track for a window, as (column, min, max) rows plus
// the reported samples per pixel; empty rows and spp -1 when refused.
struct Answer {
  bool ok = false;
  double spp = -1, dataStart = 0, dataEnd = 0;
  std::vector<int32_t> columns;
  std::vector<double> mins, maxs;
  bool operator==(const Answer&) const = default;
};
Answer Query(AbsWaveTrack& track, double xmin, double xmax, int32_t width);

// A brute-force answer over the samples of a track whose x is the sample
// index: every item (raw sample or record of the level, starting at its
// block-aligned first sample, ending at the block's fill) goes to pixel
// floor(first / spp) - floor(xmin / spp).
Answer Oracle(const std::vector<std::vector<double>>& blocks, int64_t blockLen, double xmin,
              double xmax, int32_t width);

}  // namespace trackfx
