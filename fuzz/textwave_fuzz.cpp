// The text waveform reader over arbitrary bytes: header and sample lines.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wavedata/TxtWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The memory file and its /proc path are created once per process. Each input first truncates
  // the file to zero so that no bytes of a longer earlier input remain.
  static const int fd = memfd_create("textwave_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  int32_t channels = 0, rate = 0;
  int64_t length = 0;
  if (!ReadTxtWaveHeader(path, &channels, &rate, &length)) return 0;
  // A header that reads must give one or two channels, a positive rate and a length no greater
  // than the file size. That last rule also bounds the two buffers allocated next.
  if ((channels != 1 && channels != 2) || rate < 1 || length < 0 || length > static_cast<int64_t>(size))
    __builtin_trap();
  std::vector<int32_t> a(static_cast<size_t>(length)), b(static_cast<size_t>(length));
  const bool read = ReadTxtWaveData(path, length, a.data(), b.data());
  // The read is repeated with no second buffer to reach the single-channel path, and its result is
  // ignored.
  ReadTxtWaveData(path, length, a.data(), nullptr);
  // The one-pass reader reads what the two steps read.
  std::vector<int32_t> x, y;
  // With default options the one-pass read must succeed exactly when the two-step read did; y is
  // compared only for two channels.
  if (ReadTxtWave(path, {}, &x, &y) != read) __builtin_trap();
  if (read && (x != a || (channels == 2 && y != b))) __builtin_trap();
  return 0;
}
