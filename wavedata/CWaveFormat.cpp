#include "wavedata/CWaveFormat.h"

#include "platform/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

void CWaveFormat::SetPcm(int channels_, uint32_t rate, int bits) {
  formatTag = 1;
  channels = static_cast<uint16_t>(channels_);
  samplesPerSec = rate;
  avgBytesPerSec = static_cast<uint32_t>(static_cast<uint64_t>(channels_) * bits * rate / 8);
  blockAlign = static_cast<uint16_t>(channels_ * bits / 8);
  bitsPerSample = static_cast<uint16_t>(bits);
  extraSize = 0;
}

namespace wavfile {
namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The 14 bytes of KSDATAFORMAT_SUBTYPE_PCM after its leading 16-bit tag.
constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

int64_t FileSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

// Fills the format from a fmt chunk's bytes; false for a non-PCM format.
bool ParseFmtChunk(const uint8_t* p, int64_t size, CWaveFormat& f) {
  if (size < 16) return false;
  f.formatTag = Get16(p);
  f.channels = Get16(p + 2);
  f.samplesPerSec = Get32(p + 4);
  f.avgBytesPerSec = Get32(p + 8);
  f.blockAlign = Get16(p + 12);
  f.bitsPerSample = Get16(p + 14);
  if (f.formatTag == kTagPcm) return true;
  if (f.formatTag != kTagExtensible || size < 40 || Get16(p + 16) < 22) return false;
  // Extensible: the sub-format GUID at offset 24 must be PCM.
  if (Get16(p + 24) != kTagPcm || std::memcmp(p + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0) return false;
  f.formatTag = kTagPcm;
  return true;
}

bool ReadStrictHeader(int fd, int64_t fileSize, HeaderInfo& info) {
  uint8_t h[kHeaderBytes];
  if (ReadAt(fd, h, kHeaderBytes, 0) != kHeaderBytes) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt ", 8) != 0) return false;
  if (!ParseFmtChunk(h + 20, 16, info.format) || info.format.formatTag != kTagPcm) return false;
  if (std::memcmp(h + 36, "data", 4) != 0) return false;
  info.dataOffset = kHeaderBytes;
  info.claimedBytes = Get32(h + 40);
  info.dataBytes = std::min<int64_t>(info.claimedBytes, fileSize - kHeaderBytes);
  return true;
}

// Small reads of a file through one window of it, so that a walk over many
// small chunks costs a few large reads.
class WindowReader {
 public:
  explicit WindowReader(int fd) : m_fd(fd) {}
  // The n bytes (n <= 64) at offset; false when the file ends before them.
  bool Read(int64_t offset, void* out, int64_t n) {
    if (offset < m_start || offset + n > m_start + m_length) {
      m_start = offset;
      m_length = ReadAt(m_fd, m_window, sizeof m_window, offset);
      if (m_length < n) return false;
    }
    std::memcpy(out, m_window + (offset - m_start), static_cast<size_t>(n));
    return true;
  }

 private:
  int m_fd;
  int64_t m_start = 0;
  int64_t m_length = 0;
  uint8_t m_window[16384];
};

// Which version of a file: a file written since has another size or time.
struct FileVersion {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const FileVersion&) const = default;
};

FileVersion VersionOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Where a file's format and data chunks lie (the offsets of their bodies).
struct ChunkPlaces {
  FileVersion version;
  int64_t fmtBody = 0;
  int64_t fmtSize = 0;
  int64_t dataBody = 0;
};

// A format chunk's body; false when it cannot be read or holds no PCM format.
// checkFormat false keeps a format of any tag as the file states it.
bool ReadFmtBody(WindowReader& in, int64_t body, int64_t size, CWaveFormat& format, bool& pcm) {
  uint8_t f[40] = {};
  const int64_t n = std::min<int64_t>(size, sizeof f);
  if (n < 16 || !in.Read(body, f, n)) return false;
  pcm = ParseFmtChunk(f, n, format);
  return true;
}

void TakeData(int64_t body, int64_t size, int64_t fileSize, HeaderInfo& info) {
  info.dataOffset = body;
  info.claimedBytes = size;
  info.dataBytes = std::min(size, fileSize - body);
}

std::atomic<int64_t> s_walks{0};

// checkFormat false keeps a fmt chunk of any format tag (as the file states
// it) instead of refusing it. places gets where the two chunks lie.
bool WalkChunks(int fd, int64_t fileSize, HeaderInfo& info, bool checkFormat, ChunkPlaces& places) {
  s_walks.fetch_add(1, std::memory_order_relaxed);
  WindowReader in(fd);
  uint8_t h[12];
  if (!in.Read(0, h, 12)) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return false;
  bool haveFmt = false;
  int64_t pos = 12;
  for (int64_t chunks = 0; pos + 8 <= fileSize && chunks < kMaxChunksBeforeData; ++chunks) {
    uint8_t c[8];
    if (!in.Read(pos, c, 8)) return false;
    const int64_t size = Get32(c + 4);
    const int64_t body = pos + 8;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      bool pcm = false;
      if (!ReadFmtBody(in, body, size, info.format, pcm)) return false;
      // A format the readers do not take ends the walk: refused, or (not
      // checking) reported as the file states it.
      if (!pcm) return !checkFormat;
      haveFmt = true;
      places.fmtBody = body;
      places.fmtSize = size;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFmt) return false;
      TakeData(body, size, fileSize, info);
      places.dataBody = body;
      return true;
    }
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return false;
}

// Reads the two chunks where a walk of the same path found them; false when
// they are not there any more.
bool ReadAtPlaces(int fd, int64_t fileSize, const ChunkPlaces& at, HeaderInfo& info) {
  WindowReader in(fd);
  uint8_t h[12], f[8], d[8];
  if (!in.Read(0, h, 12) || !in.Read(at.fmtBody - 8, f, 8) || !in.Read(at.dataBody - 8, d, 8)) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 || std::memcmp(f, "fmt ", 4) != 0 ||
      Get32(f + 4) != at.fmtSize || std::memcmp(d, "data", 4) != 0)
    return false;
  bool pcm = false;
  if (!ReadFmtBody(in, at.fmtBody, at.fmtSize, info.format, pcm) || !pcm) return false;
  TakeData(at.dataBody, Get32(d + 4), fileSize, info);
  return true;
}

// The chunk places of the files read by path, at most kMaxRemembered of them.
class PlacesMemo {
 public:
  bool Find(const std::string& path, ChunkPlaces& out) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_places.find(path);
    if (it == m_places.end()) return false;
    out = it->second;
    return true;
  }
  void Keep(const std::string& path, const ChunkPlaces& places) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_places.size() >= kMaxRemembered) m_places.clear();
    m_places[path] = places;
  }

 private:
  static constexpr size_t kMaxRemembered = 256;
  std::mutex m_lock;
  std::unordered_map<std::string, ChunkPlaces> m_places;
};

PlacesMemo& Memo() {
  static PlacesMemo memo;
  return memo;
}

// The full reader: the remembered places of path, else a walk (remembered
// when it found the data).
bool ReadFullHeader(int fd, int64_t fileSize, HeaderInfo& info, bool checkFormat, const std::string& path) {
  const FileVersion version = path.empty() ? FileVersion{} : VersionOf(fd);
  ChunkPlaces places;
  if (!path.empty() && Memo().Find(path, places) && places.version == version) {
    HeaderInfo known;
    if (ReadAtPlaces(fd, fileSize, places, known)) {
      info = known;
      return true;
    }
  }
  places = ChunkPlaces{};
  places.version = version;
  if (!WalkChunks(fd, fileSize, info, checkFormat, places)) return false;
  if (!path.empty() && places.dataBody > 0) Memo().Keep(path, places);
  return true;
}

}  // namespace

void BuildHeader(const CWaveFormat& f, uint64_t dataBytes, uint8_t out[kHeaderBytes]) {
  std::memcpy(out, "RIFF", 4);
  Put32(out + 4, static_cast<uint32_t>(dataBytes + 36));
  std::memcpy(out + 8, "WAVEfmt ", 8);
  Put32(out + 16, 16);
  Put16(out + 20, f.formatTag);
  Put16(out + 22, f.channels);
  Put32(out + 24, f.samplesPerSec);
  Put32(out + 28, f.avgBytesPerSec);
  Put16(out + 32, f.blockAlign);
  Put16(out + 34, f.bitsPerSample);
  std::memcpy(out + 36, "data", 4);
  Put32(out + 40, static_cast<uint32_t>(dataBytes));
}

bool CheckPcmFormat(const CWaveFormat& f, bool strict) {
  if (f.formatTag != kTagPcm || f.channels < 1 || f.channels > 2 || f.samplesPerSec < 1) return false;
  const int bits = f.bitsPerSample;
  const bool depthOk = strict ? (bits == 8 || bits == 16) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  return depthOk && f.blockAlign == f.channels * bits / 8;
}

bool ReadHeader(int fd, bool strict, HeaderInfo& info, const std::string& path) {
  info = HeaderInfo{};
  const int64_t fileSize = FileSize(fd);
  if (fileSize < kHeaderBytes) return false;
  const bool ok = strict ? ReadStrictHeader(fd, fileSize, info) : ReadFullHeader(fd, fileSize, info, true, path);
  return ok && info.dataBytes >= 0 && CheckPcmFormat(info.format, strict);
}

bool ReadHeaderUnchecked(int fd, HeaderInfo& info, const std::string& path) {
  info = HeaderInfo{};
  const int64_t fileSize = FileSize(fd);
  if (fileSize < kHeaderBytes) return false;
  return ReadFullHeader(fd, fileSize, info, false, path) && info.dataBytes >= 0;
}

int64_t ChunkWalkCount() { return s_walks.load(std::memory_order_relaxed); }

int64_t WriteAt(int fd, const void* data, int64_t size, int64_t offset) {
  const auto* p = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, p + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t ReadAt(int fd, void* data, int64_t size, int64_t offset) {
  auto* p = static_cast<uint8_t*>(data);
  int64_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, p + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int OpenFile(const std::string& path, bool forWriting, bool exclusive) {
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC);
  // An exclusive writer must not truncate a file another exclusive user holds:
  // take the lock first, then truncate.
  const int fd = open(path.c_str(), exclusive && forWriting ? (flags & ~O_TRUNC) : flags, 0666);
  if (fd < 0) return -1;
  if (exclusive) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || (forWriting && ftruncate(fd, 0) != 0 && errno != EINVAL)) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

// ---------------------------------------------------------------------------

PcmWriter::~PcmWriter() { Close(); }

bool PcmWriter::Open(const std::string& path, const CWaveFormat& format, bool exclusive) {
  if (m_fd >= 0) return false;
  m_error = WaveFileError::None;
  if (!CheckPcmFormat(format, true)) {
    m_error = WaveFileError::InvalidFile;
    return false;
  }
  const int fd = OpenFile(path, true, exclusive);
  if (fd < 0) {
    LogFileFailure(path.c_str(), "cannot create the WAV file", errno);
    m_error = WaveFileError::OpenFailed;
    return false;
  }
  uint8_t header[kHeaderBytes];
  BuildHeader(format, 0, header);
  if (WriteAt(fd, header, kHeaderBytes, 0) != kHeaderBytes) {
    LogFileFailure(path.c_str(), "cannot write the WAV header", errno);
    close(fd);
    m_error = WaveFileError::WriteFailed;
    return false;
  }
  try {
    m_buffer.assign(kBufferSize, 0);
  } catch (const std::bad_alloc&) {
    close(fd);
    m_error = WaveFileError::WriteFailed;
    return false;
  }
  m_fd = fd;
  m_path = path;
  m_format = format;
  m_fill = 0;
  m_dataBytes = 0;
  m_failed = false;
  m_havePending = false;
  return true;
}

// The size fields: RIFF = data + 36 (+ pad), data size = data bytes.
bool PcmWriter::WriteSizes(int64_t pad) {
  uint8_t v[4];
  Put32(v, static_cast<uint32_t>(m_dataBytes + 36 + pad));
  bool ok = WriteAt(m_fd, v, 4, 4) == 4;
  Put32(v, static_cast<uint32_t>(m_dataBytes));
  ok = WriteAt(m_fd, v, 4, 40) == 4 && ok;
  return ok;
}

bool PcmWriter::Flush() {
  if (m_fill == 0) return !m_failed;
  const int64_t written = WriteAt(m_fd, m_buffer.data(), m_fill, kHeaderBytes + m_dataBytes);
  const bool dataOk = written == m_fill;
  if (!dataOk) LogFileFailure(m_path.c_str(), "WAV data write failed; the file keeps what reached it", errno);
  // Only whole frames that reached the file count.
  m_dataBytes += dataOk ? written : written - written % m_format.blockAlign;
  m_fill = 0;
  const bool sizesOk = WriteSizes(0);
  if (dataOk && !sizesOk) LogFileFailure(m_path.c_str(), "WAV size fields could not be updated", errno);
  if (!dataOk || !sizesOk) {
    m_failed = true;
    m_error = WaveFileError::WriteFailed;
  }
  return dataOk && sizesOk;
}

// The depth rules of when to flush right after a store, so that the next
// block of the same size still fits: 8-bit files when the old fill plus twice
// the bytes added passes the buffer, 16-bit files when the old fill plus one
// and a half times the bytes added passes half of it.
bool PcmWriter::EarlyFlushDue(int64_t before, int64_t added) const {
  if (m_format.bitsPerSample == 8) return before + 2 * added > kBufferSize;
  return 2 * before + 3 * added > kBufferSize;
}

template <typename Put>
bool PcmWriter::StoreFrames(int64_t frames, Put put) {
  const int64_t frameBytes = m_format.blockAlign;
  if (frames > m_maxDataBytes / frameBytes || m_dataBytes + m_fill + frames * frameBytes > m_maxDataBytes) {
    m_error = WaveFileError::SizeLimit;
    return false;
  }
  int64_t added = 0;  // bytes stored since the last flush
  for (int64_t i = 0; i < frames;) {
    const int64_t room = (kBufferSize - m_fill) / frameBytes;
    if (room == 0) {
      if (!Flush()) return false;
      added = 0;
      continue;
    }
    const int64_t k = std::min(room, frames - i);
    uint8_t* dst = m_buffer.data() + m_fill;
    for (int64_t j = 0; j < k; ++j, dst += frameBytes) put(dst, i + j);
    m_fill += k * frameBytes;
    added += k * frameBytes;
    i += k;
  }
  if (added > 0 && EarlyFlushDue(m_fill - added, added)) return Flush();
  return true;
}

namespace {
template <typename T>
void PutSample(uint8_t* dst, T v, int bits) {
  if (bits == 8) {
    dst[0] = static_cast<uint8_t>(v);
  } else {
    Put16(dst, static_cast<uint32_t>(v) & 0xFFFF);  // the low 16 bits
  }
}
}  // namespace

template <typename T>
bool PcmWriter::WriteChannel(int channel, const T* s, int64_t count, int bits) {
  if (m_fd < 0 || m_failed || m_format.bitsPerSample != bits || count < 0 || (count > 0 && !s)) return false;
  if (m_format.channels == 1) return StoreFrames(count, [&](uint8_t* d, int64_t i) { PutSample(d, s[i], bits); });
  if (channel == 0) {
    m_havePending = false;
    if (count > (m_maxDataBytes - m_dataBytes - m_fill) / m_format.blockAlign) {
      m_error = WaveFileError::SizeLimit;
      return false;
    }
    try {
      m_pending.assign(s, s + count);
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_havePending = true;
    return true;
  }
  if (channel != 1 || !m_havePending || static_cast<int64_t>(m_pending.size()) != count) {
    m_havePending = false;
    return false;
  }
  m_havePending = false;
  const int width = bits / 8;
  return StoreFrames(count, [&](uint8_t* d, int64_t i) {
    PutSample(d, m_pending[static_cast<size_t>(i)], bits);
    PutSample(d + width, s[i], bits);
  });
}

bool PcmWriter::Write8(int channel, const uint8_t* samples, int64_t count) {
  return WriteChannel(channel, samples, count, 8);
}

bool PcmWriter::Write16(int channel, const int32_t* samples, int64_t count) {
  return WriteChannel(channel, samples, count, 16);
}

bool PcmWriter::Close() {
  if (m_fd < 0) return true;
  bool ok = !m_failed;
  if (m_havePending && ok) {
    // A first channel without its second: keep it, with silence beside it.
    const int bits = m_format.bitsPerSample;
    std::vector<int32_t> silence(m_pending.size(), bits == 8 ? 128 : 0);
    ok = WriteChannel(1, silence.data(), static_cast<int64_t>(silence.size()), bits);
  }
  ok = Flush() && ok;
  if (ok && (m_dataBytes & 1)) {
    // RIFF chunks have even sizes: an odd data chunk gets a pad byte.
    const uint8_t zero = 0;
    ok = WriteAt(m_fd, &zero, 1, kHeaderBytes + m_dataBytes) == 1 && WriteSizes(1);
    if (!ok) m_error = WaveFileError::WriteFailed;
  }
  if (close(m_fd) != 0) {
    LogFileFailure(m_path.c_str(), "closing the WAV file failed", errno);
    ok = false;
  }
  m_fd = -1;
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  m_pending.clear();
  m_havePending = false;
  m_fill = 0;
  m_dataBytes = 0;
  return ok;
}

}  // namespace wavfile
