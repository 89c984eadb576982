/*
 * Grades a WAV header read through an open descriptor. The tests run in a fixed order, and the
 * first one that fails sets the verdict. Only a header that passes every test gets its frame and
 * block counts. Check opens the path, runs CheckFd and closes the descriptor.
 */
#include "wavedata/ImportHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavimport {

Header CheckFd(int fd, const std::string& path) {
  Header h;
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    h.fileBytes = -1;
    return h;
  }
  h.fileBytes = st.st_size;
  // A header that cannot be read keeps the default Unreadable verdict.
  if (!wavfile::ReadHeaderUnchecked(fd, h.info, path)) return h;
  const CWaveFormat& f = h.info.format;
  if (h.fileBytes > kMaxFileBytes) {
    h.verdict = Verdict::TooLarge;
  } else if (f.channels > 2) {
    h.verdict = Verdict::TooManyChannels;
  } else if (f.channels == 0) {
    h.verdict = Verdict::Unreadable;
  } else if (f.samplesPerSec == 0) {
    h.verdict = Verdict::NoRate;
  } else if (!wavfile::CheckPcmFormat(f, false)) {
    h.verdict = Verdict::Unsupported;
  } else {
    h.frames = h.info.dataBytes / f.blockAlign;  // blockAlign = channels x bytes >= 1 here
    h.claimedFrames = h.info.claimedBytes / f.blockAlign;
    // Rounds up: 1048577 frames give 2 blocks.
    h.blocks = (h.frames + kBlockFrames - 1) / kBlockFrames;
    h.verdict = h.frames > 0 ? Verdict::Ok : Verdict::NoFrames;
  }
  return h;
}

Header Check(const std::string& path) {
  const int fd = wavfile::OpenFile(path, false, false);
  Header h = CheckFd(fd, path);
  if (fd >= 0) close(fd);
  return h;
}

}  // namespace wavimport
