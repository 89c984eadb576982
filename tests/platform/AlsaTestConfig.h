#pragma once
// The ALSA configuration of the sound-card tests: an asoundrc in the test's
// own folder, added to ALSA's configuration path once per test process
// (before any thread starts), with two devices made of ALSA's own plugins:
//   "qv_capture"  - the file plugin over the null device; capture reads the
//                   raw S16_LE file CaptureFile() (write it before opening);
//   "qv_playback" - the file plugin over the null device; playback writes
//                   everything played into PlaybackFile().
// Neither has a clock: transfers run as fast as the reader or writer.

#include <alsa/asoundlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestEnv.h"

namespace alsatest {

inline const std::string& Folder() {
  static const std::string folder = [] {
    std::string dir = testenv::makeTempDir("alsa");
    std::ofstream rc(dir + "/asoundrc");
    rc << "pcm.qv_capture {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
       << "  infile \"" << dir << "/capture.raw\"\n  format \"raw\"\n}\n"
       << "pcm.qv_playback {\n  type file\n  slave.pcm \"null\"\n"
       << "  file \"" << dir << "/playback.raw\"\n  format \"raw\"\n}\n";
    rc.close();
    std::string path = std::string(snd_config_topdir()) + "/alsa.conf:" + dir + "/asoundrc";
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    return dir;
  }();
  return folder;
}

inline std::string CaptureFile() { return Folder() + "/capture.raw"; }
inline std::string PlaybackFile() { return Folder() + "/playback.raw"; }

// Interleaved stereo test samples: frame i holds (Left(i), Right(i)); the
// first frames are the 16-bit extremes.
inline int16_t Left(int64_t i) {
  static const int16_t head[] = {-32768, 32767, -1, 0, 1};
  if (i < 5) return head[i];
  return static_cast<int16_t>(static_cast<uint16_t>(i * 7919u + 13u));
}
inline int16_t Right(int64_t i) {
  static const int16_t head[] = {32767, -32768, 0, -1, 2};
  if (i < 5) return head[i];
  return static_cast<int16_t>(static_cast<uint16_t>(~(i * 104729u)));
}

inline std::vector<int16_t> Frames(int64_t frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    v[2 * i] = Left(i);
    v[2 * i + 1] = Right(i);
  }
  return v;
}

// Writes Frames(frames) as the capture device's input file.
inline void WriteCaptureFile(int64_t frames) {
  std::vector<int16_t> v = Frames(frames);
  std::ofstream f(CaptureFile(), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * 2));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace alsatest
