#pragma once
// Helpers of the recorder tests: a known two-channel signal, record files
// read back through sox (SoxFile.h), a file-size limit.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "SoxFile.h"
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

using soxfile::ReadWithSox;
using soxfile::SoxFile;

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
