/*
 * Helpers for the track tests. They build a memory track whose x is the sample index, write 16-bit
 * WAV fixtures and read whole files. Query copies a track's plot answer into a comparable Answer.
 * Oracle computes the expected answer by brute force over the same blocks, so the two can be
 * compared with ==.
 */
#include "TrackFixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "wavedata/AdvWaveFile.h"

namespace trackfx {

WaveTrack MakeMemoryTrack(int32_t maxBlocks, int64_t blockLen) {
  return WaveTrack("t", maxBlocks, blockLen, WaveTrackInfo(sampletype::Float64), lineattribute(), 0.0,
                   static_cast<double>(blockLen), nullptr);
}

bool WriteWav16(const std::string& path, const std::vector<int32_t>& ch0, const std::vector<int32_t>& ch1,
                uint32_t rate) {
  // With an empty second channel the file is mono, otherwise stereo.
  AdvWaveFile f(ch1.empty() ? 1 : 2, rate, 16);
  if (!f.OpenWrite(path)) return false;
  bool ok = f.WriteSamples16(0, ch0.data(), static_cast<int64_t>(ch0.size()));
  // CloseWrite runs even after a failed write, and the result holds only if every step succeeded.
  if (!ch1.empty()) ok = f.WriteSamples16(1, ch1.data(), static_cast<int64_t>(ch1.size())) && ok;
  return f.CloseWrite() && ok;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // If the file cannot be opened the stream is at its end, so the result is empty.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Answer Query(AbsWaveTrack& track, double xmin, double xmax, int32_t width) {
  plotpoints pp(width);
  pp.xmin = xmin;
  pp.xmax = xmax;
  lineattribute attr;
  Answer a;
  a.ok = track.GetPlotPoints(&pp, &attr);
  // A refused query keeps ok false and spp -1, so it equals a refused Oracle answer.
  if (!a.ok) return a;
  a.spp = pp.samplesPerPixel;
  a.dataStart = pp.dataStart;
  a.dataEnd = pp.dataEnd;
  for (int32_t i = 0; i < pp.len; ++i) {
    a.columns.push_back(pp.columns[static_cast<size_t>(i)]);
    a.mins.push_back(pp.mins[static_cast<size_t>(i)]);
    a.maxs.push_back(pp.maxs[static_cast<size_t>(i)]);
  }
  // Unused columns past len must stay -1. Any other value appends -99, so the comparison with
  // Oracle fails.
  for (int32_t i = pp.len; i < width; ++i)
    if (pp.columns[static_cast<size_t>(i)] != -1) a.columns.push_back(-99);  // must stay unused
  return a;
}

Answer Oracle(const std::vector<std::vector<double>>& blocks, int64_t blockLen, double xmin, double xmax,
              int32_t width) {
  Answer a;
  const double n = static_cast<double>(blocks.size());
  // Refused are no blocks, an empty or reversed window, a width below 1, and a window that ends at
  // or before 0 or starts at or after the data's end.
  if (blocks.empty() || xmax <= xmin || width < 1 || 0 >= xmax || n * static_cast<double>(blockLen) <= xmin)
    return a;
  a.ok = true;
  a.spp = (xmax - xmin) * static_cast<double>(blockLen) / static_cast<double>(blockLen) / width;
  a.dataStart = std::max(xmin, 0.0);
  a.dataEnd = std::min(xmax, n * static_cast<double>(blockLen));
  // Items are raw samples, or 256- or 65536-sample records when spp reaches those sizes. For
  // example, spp 300 uses 256-sample records.
  const int64_t level = a.spp >= 65536 ? 65536 : a.spp >= 256 ? 256 : 1;
  const double L = static_cast<double>(blockLen);
  // left is floor(xmin / spp), the pixel of the window's left edge.
  const int64_t left = static_cast<int64_t>(std::floor((xmin - 0.0) * L / L / a.spp));
  std::map<int64_t, std::pair<double, double>> cols;
  for (size_t j = 0; j < blocks.size(); ++j) {
    const auto& b = blocks[j];
    for (size_t r = 0; r < b.size(); r += static_cast<size_t>(level)) {
      // An item ends at the block's fill, so the last item of a partly filled block can be short.
      const size_t e = std::min(b.size(), r + static_cast<size_t>(level));
      const double mn = *std::min_element(b.begin() + static_cast<std::ptrdiff_t>(r), b.begin() + static_cast<std::ptrdiff_t>(e));
      const double mx = *std::max_element(b.begin() + static_cast<std::ptrdiff_t>(r), b.begin() + static_cast<std::ptrdiff_t>(e));
      const double first = static_cast<double>(static_cast<int64_t>(j) * blockLen + static_cast<int64_t>(r));
      // For example, blockLen 1000, j 2, r 256, spp 10 and xmin 500 give floor(2256 / 10) - 50 =
      // 175.
      const int64_t c = static_cast<int64_t>(std::floor(first / a.spp)) - left;
      if (c < 0 || c >= width) continue;
      auto it = cols.find(c);
      // Items falling into one pixel merge into one min and max.
      if (it == cols.end()) cols[c] = {mn, mx};
      else it->second = {std::min(it->second.first, mn), std::max(it->second.second, mx)};
    }
  }
  // The map yields the columns in ascending order, and only pixels that got an item appear.
  for (const auto& [c, v] : cols) {
    a.columns.push_back(static_cast<int32_t>(c));
    a.mins.push_back(v.first);
    a.maxs.push_back(v.second);
  }
  return a;
}

}  // namespace trackfx
