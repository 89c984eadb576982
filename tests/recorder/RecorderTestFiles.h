#pragma once
// Helpers of the recorder tests: a known two-channel signal, and record files
// read back through sox (the peer decoder) as interleaved int16 frames.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "TestEnv.h"

namespace rectest {

// Frame i of the test signal: distinct, full-range values on both channels.
inline int16_t Left(int64_t i) { return static_cast<int16_t>(static_cast<uint16_t>(i * 7919u + 13u)); }
inline int16_t Right(int64_t i) { return static_cast<int16_t>(static_cast<uint16_t>(~(i * 104729u))); }

inline std::vector<int32_t> Channel(int ch, int64_t first, int64_t count) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) v[static_cast<size_t>(i)] = ch == 0 ? Left(first + i) : Right(first + i);
  return v;
}

struct SoxFile {
  bool ok = false;
  int channels = 0;
  int64_t rate = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Decodes a WAV file with sox; ok is false when sox refuses it.
SoxFile ReadWithSox(const std::string& path);

// Sets the soft file-size limit of this process (bytes; -1 lifts it) and
// makes writes past it fail with EFBIG instead of a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(int64_t bytes);
  ~FileSizeLimit();

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

}  // namespace rectest
