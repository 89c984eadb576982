/*
 * Reads and writes the strict WAV files described in CWaveFile.h, with at most one direction open
 * at a time: writes pass straight to the shared PcmWriter, and reads use a locked descriptor with
 * a byte position into the data chunk for each channel. All four read methods go through
 * ReadSequential, which copies whole frames out of 16 KiB reads. m_lastWasRead picks whether
 * GetLastError reports the reader's or the writer's error.
 */
#include "wavedata/CWaveFile.h"

#include <unistd.h>

#include <algorithm>

// Each close returns at once when its side is not open, so calling both here is harmless.
CWaveFile::~CWaveFile() {
  CloseWrite();
  CloseRead();
}

bool CWaveFile::WriteSamples8(int channel, const uint8_t* samples, int64_t count) {
  m_lastWasRead = false;
  return m_writer.Write8(channel, samples, count);
}

bool CWaveFile::WriteSamples16(int channel, const int32_t* samples, int64_t count) {
  m_lastWasRead = false;
  return m_writer.Write16(channel, samples, count);
}

bool CWaveFile::OpenWrite(const std::string& path) {
  // Reading and writing exclude each other: an open of either kind is refused while the other side
  // is open.
  if (m_writer.IsOpen() || m_readFd >= 0) return false;
  m_lastWasRead = false;
  return m_writer.Open(path, format, true);
}

bool CWaveFile::CloseWrite() {
  if (!m_writer.IsOpen()) return true;
  m_lastWasRead = false;
  return m_writer.Close();
}

bool CWaveFile::OpenRead(const std::string& path) {
  if (m_writer.IsOpen() || m_readFd >= 0) return false;
  m_lastWasRead = true;
  // The exclusive open takes the advisory lock, so a file already held by another CWaveFile of
  // this program fails here as OpenFailed.
  const int fd = wavfile::OpenFile(path, false, true);
  if (fd < 0) {
    m_readError = WaveFileError::OpenFailed;
    return false;
  }
  wavfile::HeaderInfo info;
  if (!wavfile::ReadHeader(fd, true, info)) {
    close(fd);
    m_readError = WaveFileError::InvalidFile;
    return false;
  }
  m_readFd = fd;
  m_readError = WaveFileError::None;
  format = info.format;
  // Already clamped to the bytes the file really holds beyond the 44-byte header.
  m_dataBytes = info.dataBytes;
  m_position[0] = m_position[1] = 0;
  return true;
}

void CWaveFile::CloseRead() {
  if (m_readFd < 0) return;
  close(m_readFd);
  m_readFd = -1;
  m_dataBytes = 0;
  m_position[0] = m_position[1] = 0;
}

// For example, 16-bit stereo has blockAlign 4, so 1000 data bytes give 250 frames.
int64_t CWaveFile::GetSampleCount() { return m_readFd >= 0 ? m_dataBytes / format.blockAlign : 0; }

int64_t CWaveFile::GetDataBytes() const {
  // While writing, the count includes bytes still waiting in the buffer.
  if (m_writer.IsOpen()) return m_writer.DataBytes() + m_writer.BufferFill();
  return m_readFd >= 0 ? m_dataBytes : 0;
}

// Reads up to count frames of channel chA (and chB when b is given) from chA's
// position; both positions used move on by the bytes read.
int64_t CWaveFile::ReadSequential(int bits, int chA, void* a, int chB, void* b, int64_t count) {
  const int channels = format.channels;
  if (m_readFd < 0 || format.bitsPerSample != bits || !a || count <= 0) return 0;
  if (chA < 0 || chA >= channels || (b && (chB < 0 || chB >= channels))) return 0;
  const int width = bits / 8;
  const int64_t frameBytes = format.blockAlign;
  const int64_t pos = m_position[chA];
  // Counted from chA's position: with 400 bytes left and 4-byte frames, a request for 1000 yields
  // 100.
  const int64_t frames = std::min(count, (m_dataBytes - pos) / frameBytes);
  if (frames <= 0) return 0;
  uint8_t raw[1 << 14];
  // With 4-byte frames, 16384 / 4 = 4096 frames per read.
  const int64_t perChunk = static_cast<int64_t>(sizeof raw) / frameBytes;
  int64_t done = 0;
  while (done < frames) {
    const int64_t want = std::min(perChunk, frames - done);
    const int64_t got =
        wavfile::ReadAt(m_readFd, raw, want * frameBytes, wavfile::kHeaderBytes + pos + done * frameBytes) / frameBytes;
    for (int64_t i = 0; i < got; ++i) {
      for (int k = 0; k < (b ? 2 : 1); ++k) {
        const uint8_t* p = raw + i * frameBytes + (k == 0 ? chA : chB) * width;
        void* dst = k == 0 ? a : b;
        if (bits == 8)
          static_cast<uint8_t*>(dst)[done + i] = p[0];
        else
          static_cast<int32_t*>(dst)[done + i] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
      }
    }
    done += got;
    // A short read means the file ended, so the loop stops.
    if (got < want) break;
  }
  m_position[chA] = pos + done * frameBytes;
  // Both channels move to the same position, which keeps a stereo read aligned.
  if (b) m_position[chB] = pos + done * frameBytes;
  return done;
}

int64_t CWaveFile::ReadStereo16(int64_t count, int32_t* first, int32_t* second) {
  return second ? ReadSequential(16, 0, first, 1, second, count) : 0;
}

int64_t CWaveFile::ReadStereo8(int64_t count, uint8_t* first, uint8_t* second) {
  return second ? ReadSequential(8, 0, first, 1, second, count) : 0;
}

int64_t CWaveFile::ReadChannel8(int channel, uint8_t* dst, int64_t count) {
  return ReadSequential(8, channel, dst, 0, nullptr, count);
}

int64_t CWaveFile::ReadChannel16(int channel, int32_t* dst, int64_t count) {
  return ReadSequential(16, channel, dst, 0, nullptr, count);
}
