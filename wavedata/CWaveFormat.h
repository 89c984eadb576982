#pragma once
// The PCM format block of a WAV file, and the pieces the two WAV classes
// (AdvWaveFile, CWaveFile) share: the 44-byte header, the header reader with
// its checks, and the buffered writer that keeps the file valid after every
// flush.

#include <cstdint>
#include <string>
#include <vector>

class CWaveFormat {
 public:
  virtual ~CWaveFormat() = default;

  // Tag 1, the channels, rate and bits; average bytes per second and block
  // align follow from them.
  void SetPcm(int channels, uint32_t rate, int bits);

  uint16_t formatTag = 1;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;  // not used
};

// Why the last open, read or write of a WAV object failed.
enum class WaveFileError {
  None,
  OpenFailed,   // the file could not be created or opened
  InvalidFile,  // its header was refused
  WriteFailed,  // a write reached the disk only in part, or not at all
  SizeLimit,    // the write would take the file past the 4 GiB limit
};

namespace wavfile {

constexpr int64_t kHeaderBytes = 44;
constexpr int64_t kBufferSize = 512000;
// The RIFF size field (data bytes + 36, + 1 pad byte) must fit in 32 bits.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFLL - 37;

// The 44-byte header of a file holding dataBytes bytes of samples.
void BuildHeader(const CWaveFormat& format, uint64_t dataBytes, uint8_t out[kHeaderBytes]);

// True when a format is one the readers can read: PCM (or extensible PCM),
// 1 or 2 channels, 8, 16, 24 or 32 bits, block align = channels x bytes,
// rate >= 1. The strict reader also wants 8 or 16 bits.
bool CheckPcmFormat(const CWaveFormat& format, bool strict);

struct HeaderInfo {
  CWaveFormat format;
  int64_t dataOffset = 0;    // file offset of the first sample
  int64_t dataBytes = 0;     // data chunk size, clamped to what the file holds
  int64_t claimedBytes = 0;  // data chunk size as the header states it
};

// The most chunks the full reader walks before it finds the data chunk; a
// file with more is refused as damaged.
constexpr int64_t kMaxChunksBeforeData = 1 << 21;

// Reads the header of an open file. The full reader walks the chunks (fmt of
// any size, extensible PCM, LIST/JUNK/fact/... before the data, pad bytes);
// the strict one takes only the canonical 44-byte layout. False when the
// header is refused.
//
// Given the file's path, the full reader walks a file's chunks only once:
// it remembers where the format and data chunks of that path lie, and later
// reads of the same file, unchanged since (same size and modification time),
// read just those two chunks, their ids checked. Any thread.
bool ReadHeader(int fd, bool strict, HeaderInfo& info, const std::string& path = {});
// The full reader's chunk walk without the format checks: the format fields
// as the file states them (a non-PCM tag kept), for callers that tell the
// user what they refuse. False when the chunks cannot be walked.
bool ReadHeaderUnchecked(int fd, HeaderInfo& info, const std::string& path = {});
// Chunk walks done since the program started (the benchmark checks that
// repeated reads of one file walk it once).
int64_t ChunkWalkCount();

// Writes all of [data, data + size) at offset; returns the bytes that reached
// the file (less than size on failure).
int64_t WriteAt(int fd, const void* data, int64_t size, int64_t offset);
// Reads up to size bytes at offset; returns the bytes read (stops at the end
// of the file or on an error).
int64_t ReadAt(int fd, void* data, int64_t size, int64_t offset);

// Opens a file; exclusive takes an advisory lock that other exclusive opens
// of this program respect. Returns the descriptor or -1.
int OpenFile(const std::string& path, bool forWriting, bool exclusive);

// The writer both WAV classes use. Samples are collected in a 512000-byte
// buffer; a two-channel file gets its frames as pairs of calls (channel 0,
// then channel 1 with the same count) and stores each pair as one unit, so a
// flush never falls between the two channels. Every flush appends the buffer
// and then rewrites the RIFF and data sizes, so the file on disk is a valid
// WAV file after every flush; a failed flush counts only the bytes that
// reached the file, and the writer then refuses further samples.
class PcmWriter {
 public:
  explicit PcmWriter(int64_t maxDataBytes = kMaxDataBytes) : m_maxDataBytes(maxDataBytes) {}
  ~PcmWriter();
  PcmWriter(const PcmWriter&) = delete;
  PcmWriter& operator=(const PcmWriter&) = delete;

  // Creates (replaces) the file and writes the header with data size 0.
  // The format must have 1 or 2 channels of 8 or 16 bits.
  bool Open(const std::string& path, const CWaveFormat& format, bool exclusive);
  bool Write8(int channel, const uint8_t* samples, int64_t count);
  bool Write16(int channel, const int32_t* samples, int64_t count);
  // Flushes, completes and closes the file. False when anything written since
  // Open did not reach the file. Does nothing (true) when not open.
  bool Close();
  // Appends the collected samples now and rewrites the sizes; false when
  // they did not all reach the file (or an earlier flush failed).
  bool Flush();

  bool IsOpen() const { return m_fd >= 0; }
  int64_t DataBytes() const { return m_dataBytes; }  // bytes of samples in the file
  int64_t BufferFill() const { return m_fill; }
  WaveFileError LastError() const { return m_error; }

 private:
  template <typename Put>
  bool StoreFrames(int64_t frames, Put put);
  template <typename T>
  bool WriteChannel(int channel, const T* samples, int64_t count, int bits);
  bool WriteSizes(int64_t pad);
  bool EarlyFlushDue(int64_t before, int64_t added) const;

  int64_t m_maxDataBytes;
  int m_fd = -1;
  std::string m_path;  // for the log
  CWaveFormat m_format;
  std::vector<uint8_t> m_buffer;
  int64_t m_fill = 0;
  int64_t m_dataBytes = 0;
  bool m_failed = false;
  WaveFileError m_error = WaveFileError::None;
  std::vector<int32_t> m_pending;  // channel 0 of a pair, until channel 1 comes
  bool m_havePending = false;
};

}  // namespace wavfile
