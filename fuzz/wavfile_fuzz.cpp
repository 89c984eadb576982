// The WAV readers over arbitrary bytes: AdvWaveFile's chunk walk and every
// read kind, and CWaveFile's strict reader. The bytes go into a memory file,
// opened by path as the readers open real files.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wavedata/AdvWaveFile.h"
#include "wavedata/CWaveFile.h"

namespace {
// The memory file is created once; fd receives its descriptor, which is -1 if creation failed, and
// the caller checks it.
const std::string& MemFilePath(int& fd) {
  static int memfd = memfd_create("wavfile_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(memfd);
  fd = memfd;
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = -1;
  const std::string& path = MemFilePath(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  // Every read asks for kMax frames into kMax-sized buffers, so the readers must stop at the
  // file's frames rather than at the count.
  constexpr int64_t kMax = 4096;
  AdvWaveFile f;
  if (f.OpenRead(path)) {
    const int64_t frames = f.GetFrameCount();
    std::vector<double> d1(kMax), d2(kMax);
    std::vector<int32_t> i1(kMax), i2(kMax);
    std::vector<int16_t> s1(kMax);
    std::vector<int8_t> b1(kMax), b2(kMax);
    std::vector<float> f1(kMax);
    const int64_t n = f.ReadBothDouble(d1.data(), d2.data(), 0, kMax);
    // Reading both channels from frame 0 must return a count from 0 up to the frame count.
    if (n < 0 || n > frames) __builtin_trap();
    // The start positions frames/2 and frames-1 reach the file's end; with no frames the second
    // start is -1.
    f.ReadChannelInt(1, i1.data(), frames / 2, kMax);
    f.ReadChannelShort(0, s1.data(), frames - 1, kMax);
    f.ReadChannelFloat(0, f1.data(), 0, kMax);
    f.ReadBoth8(b1.data(), b2.data(), 0, kMax);
    f.ReadBothByDepth(i1.data(), i2.data(), 0, kMax);
    // A read starting exactly at the frame count must return 0.
    if (f.ReadChannelByDepth(0, i1.data(), frames, kMax) != 0) __builtin_trap();
    f.CloseRead();
  }
  CWaveFile g;
  if (g.OpenRead(path)) {
    std::vector<int32_t> a(kMax), b(kMax);
    std::vector<uint8_t> c(kMax), e(kMax);
    int64_t total = 0;
    // Four 16-bit stereo reads of 1024 each, then an 8-bit one, are summed. The single-channel
    // reads are not counted, and the total must stay within GetSampleCount.
    for (int i = 0; i < 4; ++i) total += g.ReadStereo16(kMax / 4, a.data(), b.data());
    total += g.ReadStereo8(kMax, c.data(), e.data());
    g.ReadChannel8(1, c.data(), kMax);
    g.ReadChannel16(0, a.data(), kMax);
    if (total > g.GetSampleCount()) __builtin_trap();
  }
  return 0;
}
