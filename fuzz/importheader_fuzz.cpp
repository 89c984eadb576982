// The recorder import's header check over arbitrary bytes: it never divides
// by a field it has not checked, and a file it passes is one the reader
// opens with the same channels and frames.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "wavedata/AdvWaveFile.h"
#include "wavedata/ImportHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int memfd = memfd_create("importheader_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(memfd);
  if (memfd < 0 || ftruncate(memfd, 0) != 0) return 0;
  if (size && pwrite(memfd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  const wavimport::Header h = wavimport::Check(path);
  if (h.verdict != wavimport::Verdict::Ok) {
    if (h.frames != 0 || h.blocks != 0) __builtin_trap();
    return 0;
  }
  const int channels = h.info.format.channels;
  if (channels < 1 || channels > 2) __builtin_trap();
  if (h.frames < 0 || h.frames * h.info.format.blockAlign > static_cast<int64_t>(size)) __builtin_trap();
  if (h.blocks != (h.frames + wavimport::kBlockFrames - 1) / wavimport::kBlockFrames) __builtin_trap();
  AdvWaveFile f;
  if (!f.OpenRead(path) || f.GetChannels() != channels || f.GetFrameCount() != h.frames) __builtin_trap();
  f.CloseRead();
  return 0;
}
