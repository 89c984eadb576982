#pragma once
// The check a WAV file passes before the recorder imports it: every header
// field is looked at before anything is divided by it or any track changes,
// and each refusal says why, so the import can tell the user.

#include <cstdint>
#include <string>

#include "wavedata/CWaveFormat.h"

namespace wavimport {

// Frames per import block (and per track block of an imported file).
constexpr int64_t kBlockFrames = 1048576;
// The largest file the import takes (a record file never grows past it).
constexpr int64_t kMaxFileBytes = 4294967296LL;

enum class Verdict {
  Ok,
  Unreadable,       // cannot be opened, no RIFF/WAVE chunks, 0 channels
  TooLarge,         // larger than kMaxFileBytes
  TooManyChannels,  // more than 2 channels
  Unsupported,      // not integer PCM of 8, 16, 24 or 32 bits, or a broken block align
  NoRate,           // a sample rate of 0
  NoFrames,         // a data chunk without a whole frame
};

struct Header {
  Verdict verdict = Verdict::Unreadable;
  int64_t fileBytes = 0;  // -1 when the file could not be opened
  wavfile::HeaderInfo info;
  int64_t frames = 0;  // whole frames the file holds (data clamped to the file)
  int64_t claimedFrames = 0;  // whole frames the data chunk's size claims
  int64_t blocks = 0;  // frames / kBlockFrames rounded up
};

// Checks an open file (path, when given, lets later reads of it skip the
// chunk walk: wavfile::ReadHeader).
Header CheckFd(int fd, const std::string& path = {});
// Opens and checks the file at path.
Header Check(const std::string& path);

}  // namespace wavimport
