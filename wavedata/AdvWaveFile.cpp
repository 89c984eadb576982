/*
 * Implements a WAV object that is either idle, writing through a PcmWriter, or reading through a
 * file descriptor, and each open call refuses while either side is open. Writing calls pass
 * straight to the writer. Reads pull whole frames from the data chunk into a 64 KiB scratch
 * buffer, then decode one or two channels into the caller's typed arrays. Every typed Read entry
 * point funnels into the ReadFrames template, and the ByDepth variants pick the type that fits the
 * file's depth. m_lastWasRead records which side ran last, so GetLastError reports that side's
 * error.
 */
#include "wavedata/AdvWaveFile.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <type_traits>

namespace {

// One stored sample as a signed value: 8-bit samples are unsigned with 128 as
// zero, wider ones little-endian two's complement.
inline int32_t DecodeSample(const uint8_t* p, int bits) {
  switch (bits) {
    case 8:
      return static_cast<int32_t>(p[0]) - 128;
    case 16:
      return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    case 24: {
      const uint32_t u = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
      // Shifting the 24 bits to the top and back sign-extends them: bytes FF FF FF give 0xFFFFFF00
      // as int32 -256, then -1.
      return static_cast<int32_t>(u << 8) >> 8;
    }
    // Every other depth, meaning 32 bits, takes four bytes as they are.
    default:
      return static_cast<int32_t>(p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16) |
                                  (static_cast<uint32_t>(p[3]) << 24));
  }
}

// A sample value in a destination type: integer destinations narrower than
// the file's depth take the sample's top bits.
template <typename T>
inline T ToDestination(int32_t v, int bits) {
  if constexpr (std::is_same_v<T, int16_t>) {
    // A 24-bit sample 0x123456 read into int16 is shifted by 8 and keeps 0x1234; a 16-bit or
    // narrower file keeps the value.
    return static_cast<int16_t>(bits > 16 ? v >> (bits - 16) : v);
  } else if constexpr (std::is_same_v<T, int8_t>) {
    return static_cast<int8_t>(bits > 8 ? v >> (bits - 8) : v);
  } else {
    // Wider destinations (int32, float, double) take the decoded integer without scaling.
    return static_cast<T>(v);
  }
}

// With 4-byte stereo frames, one chunk holds 65536 / 4 = 16384 frames.
constexpr int64_t kScratchBytes = 1 << 16;

}  // namespace

AdvWaveFile::AdvWaveFile(int channels, uint32_t rate, int bits) : m_channels(channels), m_rate(rate), m_bits(bits) {}

AdvWaveFile::~AdvWaveFile() {
  CloseWrite();
  CloseRead();
}

int64_t AdvWaveFile::GetFileLength() {
  // Only the bytes the writer has already put in the file count here; GetDataBytes also adds the
  // samples still in the buffer.
  if (m_writer.IsOpen()) return wavfile::kHeaderBytes + m_writer.DataBytes();
  if (m_readFd >= 0) {
    const off_t end = lseek(m_readFd, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<int64_t>(end);
  }
  return -1;
}

int64_t AdvWaveFile::GetDataBytes() const {
  if (m_writer.IsOpen()) return m_writer.DataBytes() + m_writer.BufferFill();
  // An idle object has no data and returns 0.
  return m_readFd >= 0 ? m_dataBytes : 0;
}

WaveFileError AdvWaveFile::GetLastError() const { return m_lastWasRead ? m_readError : m_writer.LastError(); }

bool AdvWaveFile::WriteSamples8(int channel, const uint8_t* samples, int64_t count) {
  m_lastWasRead = false;
  return m_writer.Write8(channel, samples, count);
}

bool AdvWaveFile::WriteSamples16(int channel, const int32_t* samples, int64_t count) {
  m_lastWasRead = false;
  return m_writer.Write16(channel, samples, count);
}

bool AdvWaveFile::OpenWrite(const std::string& path) {
  if (m_writer.IsOpen() || m_readFd >= 0) return false;
  m_lastWasRead = false;
  m_lastPath = path;
  // Out-of-range values stay out of range, so the writer refuses them.
  CWaveFormat format;
  format.SetPcm(std::clamp(m_channels, 0, 3), m_rate, std::clamp(m_bits, 0, 64));
  if (!m_writer.Open(path, format, false)) return false;
  // Writing always uses the fixed-size header, so the samples start right after it.
  m_dataOffset = wavfile::kHeaderBytes;
  return true;
}

bool AdvWaveFile::Flush() {
  if (!m_writer.IsOpen()) return false;
  m_lastWasRead = false;
  return m_writer.Flush();
}

bool AdvWaveFile::CloseWrite() {
  if (!m_writer.IsOpen()) return true;
  m_lastWasRead = false;
  return m_writer.Close();
}

bool AdvWaveFile::OpenRead(const std::string& path) {
  if (m_writer.IsOpen() || m_readFd >= 0) return false;
  m_lastWasRead = true;
  m_lastPath = path;
  const int fd = wavfile::OpenFile(path, false, false);
  if (fd < 0) {
    m_readError = WaveFileError::OpenFailed;
    return false;
  }
  wavfile::HeaderInfo info;
  if (!wavfile::ReadHeader(fd, false, info, path)) {
    // The descriptor is closed here, so a refused header leaves the object idle.
    close(fd);
    m_readError = WaveFileError::InvalidFile;
    return false;
  }
  m_readFd = fd;
  m_readError = WaveFileError::None;
  // The file's format replaces the one given at construction and stays after CloseRead, so a later
  // OpenWrite uses it.
  m_channels = info.format.channels;
  m_rate = info.format.samplesPerSec;
  m_bits = info.format.bitsPerSample;
  m_dataOffset = info.dataOffset;
  m_dataBytes = info.dataBytes;
  return true;
}

void AdvWaveFile::CloseRead() {
  if (m_readFd < 0) return;
  close(m_readFd);
  m_readFd = -1;
  m_dataBytes = 0;
  m_scratch.clear();
  // Releases the scratch memory; the next read allocates it again.
  m_scratch.shrink_to_fit();
}

int64_t AdvWaveFile::GetFrameCount() {
  if (m_readFd < 0) return 0;
  // Counts whole frames only: 10 data bytes of 16-bit stereo, with 4-byte frames, give 2.
  return m_dataBytes / (m_channels * (m_bits / 8));
}

template <typename T>
int64_t AdvWaveFile::ReadFrames(T* first, int chFirst, T* second, int chSecond, int64_t start, int64_t frames) {
  // The second array is optional; each requested channel must exist in the open file.
  if (!first || !CanReadChannel(chFirst) || (second && !CanReadChannel(chSecond))) return 0;
  const int width = m_bits / 8;
  const int64_t frameBytes = static_cast<int64_t>(width) * m_channels;
  const int64_t total = m_dataBytes / frameBytes;
  if (start < 0 || frames <= 0 || start >= total) return 0;
  // Clamps to the frames left: with 100 frames in total, start 90 and frames 50 read 10.
  frames = std::min(frames, total - start);
  try {
    // The buffer is allocated on the first read and kept until CloseRead; if allocation fails,
    // nothing is read.
    if (m_scratch.empty()) m_scratch.resize(kScratchBytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int64_t perChunk = kScratchBytes / frameBytes;
  int64_t done = 0;
  while (done < frames) {
    const int64_t want = std::min(perChunk, frames - done);
    // A short read is rounded down to whole frames, so a partial trailing frame is dropped.
    const int64_t got =
        wavfile::ReadAt(m_readFd, m_scratch.data(), want * frameBytes, m_dataOffset + (start + done) * frameBytes) /
        frameBytes;
    const uint8_t* p = m_scratch.data();
    // A channel's sample sits channel × width bytes into each frame.
    const int offA = chFirst * width, offB = chSecond * width;
    for (int64_t i = 0; i < got; ++i, p += frameBytes) {
      first[done + i] = ToDestination<T>(DecodeSample(p + offA, m_bits), m_bits);
      if (second) second[done + i] = ToDestination<T>(DecodeSample(p + offB, m_bits), m_bits);
    }
    done += got;
    if (got < want) break;  // the file is shorter than its header said
  }
  return done;
}

// Each expansion defines both reads for one destination type. The two-channel form needs a second
// array and reads channels 0 and 1, so CanReadChannel fails it on a mono file.
#define QV_WAV_READS(Suffix, Type)                                                                        \
  int64_t AdvWaveFile::ReadBoth##Suffix(Type* first, Type* second, int64_t start, int64_t frames) {      \
    if (!second) return 0;                                                                               \
    return ReadFrames(first, 0, second, 1, start, frames);                                               \
  }                                                                                                      \
  int64_t AdvWaveFile::ReadChannel##Suffix(int channel, Type* dst, int64_t start, int64_t frames) {      \
    return ReadFrames<Type>(dst, channel, nullptr, 0, start, frames);                                    \
  }

QV_WAV_READS(Double, double)
QV_WAV_READS(Float, float)
QV_WAV_READS(Int, int32_t)
QV_WAV_READS(Short, int16_t)
#undef QV_WAV_READS

int64_t AdvWaveFile::ReadBoth8(int8_t* first, int8_t* second, int64_t start, int64_t frames) {
  // Unlike the wider types, int8 destinations accept only 8-bit files.
  if (m_bits != 8 || !second) return 0;
  return ReadFrames(first, 0, second, 1, start, frames);
}

int64_t AdvWaveFile::ReadChannel8(int channel, int8_t* dst, int64_t start, int64_t frames) {
  if (m_bits != 8) return 0;
  return ReadFrames<int8_t>(dst, channel, nullptr, 0, start, frames);
}

int64_t AdvWaveFile::ReadBothByDepth(void* first, void* second, int64_t start, int64_t frames) {
  switch (m_bits) {
    case 8:
      return ReadBoth8(static_cast<int8_t*>(first), static_cast<int8_t*>(second), start, frames);
    case 16:
      return ReadBothShort(static_cast<int16_t*>(first), static_cast<int16_t*>(second), start, frames);
    case 24:
    // 24- and 32-bit files both decode to int32; any other depth reads nothing.
    case 32:
      return ReadBothInt(static_cast<int32_t*>(first), static_cast<int32_t*>(second), start, frames);
    default:
      return 0;
  }
}

int64_t AdvWaveFile::ReadChannelByDepth(int channel, void* dst, int64_t start, int64_t frames) {
  switch (m_bits) {
    case 8:
      return ReadChannel8(channel, static_cast<int8_t*>(dst), start, frames);
    case 16:
      return ReadChannelShort(channel, static_cast<int16_t*>(dst), start, frames);
    case 24:
    case 32:
      return ReadChannelInt(channel, static_cast<int32_t*>(dst), start, frames);
    default:
      return 0;
  }
}
