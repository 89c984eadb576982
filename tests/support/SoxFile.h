#pragma once
// Sound files read back through sox (the peer decoder) as interleaved int16
// frames.

#include <cstdint>
#include <string>
#include <vector>

namespace soxfile {

struct SoxFile {
  bool ok = false;
  int channels = 0;
  int64_t rate = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Decodes a file with sox; ok is false when sox refuses it.
SoxFile ReadWithSox(const std::string& path);

}  // namespace soxfile
