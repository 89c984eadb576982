#pragma once
// The WAV reader and writer with shared access: the recorder writes its record
// files with it while its own tracks, the import and file-backed blocks read
// WAV files (also the one being recorded) with their own objects.
//
// Reading accepts PCM with 1 or 2 channels of 8 (unsigned, 128 = 0), 16, 24 or
// 32 bits, also in the extensible layout, with any chunks before the data.
// Samples come back as signed values: 8-bit -128..127, 16-bit as int16,
// 24-bit sign-extended, 32-bit as is. An int16 or int8 destination narrower
// than the file's samples gets their top bits. Reads never go past the data
// chunk (clamped to the file), and return the whole frames read.
// Writing makes 8- or 16-bit files with the canonical 44-byte header, valid
// on disk after every flush (see wavfile::PcmWriter).
//
// Sizes, offsets and frame numbers are 64-bit. An object is idle, writing or
// reading, and is used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "wavedata/CWaveFormat.h"

class Advbasicfile {
 public:
  virtual ~Advbasicfile() = default;
  virtual int64_t GetFileLength() = 0;
  virtual bool WriteSamples8(int channel, const uint8_t* samples, int64_t count) = 0;
  virtual bool WriteSamples16(int channel, const int32_t* samples, int64_t count) = 0;
  virtual bool OpenWrite(const std::string& path) = 0;
  virtual bool CloseWrite() = 0;
  virtual int64_t ReadBothDouble(double* first, double* second, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadChannelDouble(int channel, double* dst, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadBothFloat(float* first, float* second, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadChannelFloat(int channel, float* dst, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadBothInt(int32_t* first, int32_t* second, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadChannelInt(int channel, int32_t* dst, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadBothShort(int16_t* first, int16_t* second, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadChannelShort(int channel, int16_t* dst, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadBoth8(int8_t* first, int8_t* second, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadChannel8(int channel, int8_t* dst, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadBothByDepth(void* first, void* second, int64_t start, int64_t frames) = 0;
  virtual int64_t ReadChannelByDepth(int channel, void* dst, int64_t start, int64_t frames) = 0;
  virtual bool OpenRead(const std::string& path) = 0;
  virtual void CloseRead() = 0;
  virtual int64_t GetFrameCount() = 0;
  virtual int64_t GetBufferSize() = 0;
};

class AdvWaveFile : public Advbasicfile {
 public:
  // The format used for writing; OpenRead replaces it with the file's.
  explicit AdvWaveFile(int channels = 2, uint32_t rate = 48000, int bits = 16);
  ~AdvWaveFile() override;
  AdvWaveFile(const AdvWaveFile&) = delete;
  AdvWaveFile& operator=(const AdvWaveFile&) = delete;

  // Size of the open file in bytes (header, flushed samples); -1 when none.
  int64_t GetFileLength() override;

  // Writing: false unless writing a file of that depth. 8-bit samples are
  // stored as given (unsigned bytes, 128 = 0); 16-bit ones are int32 values of
  // which the low 16 bits are stored. A two-channel file takes each block as
  // channel 0, then channel 1 with the same count. False (nothing stored)
  // when the samples would take the file past 4 GiB, and false when a flush
  // failed; the file then holds the frames that reached it.
  bool WriteSamples8(int channel, const uint8_t* samples, int64_t count) override;
  bool WriteSamples16(int channel, const int32_t* samples, int64_t count) override;
  // False when already open, for a format other than 1-2 channels of 8 or 16
  // bits, or when the file cannot be created (replaces an existing file).
  bool OpenWrite(const std::string& path) override;
  // Flushes and closes; false when samples did not all reach the file.
  bool CloseWrite() override;
  // Writes the collected samples to the file now (the file is then complete
  // up to them); false when they did not all reach it or when not writing.
  bool Flush();

  // Reads of `frames` frames from frame `start`; ReadBoth... takes channels
  // 0 and 1 (two-channel files only), ReadChannel... channel 0 or 1.
  int64_t ReadBothDouble(double* first, double* second, int64_t start, int64_t frames) override;
  int64_t ReadChannelDouble(int channel, double* dst, int64_t start, int64_t frames) override;
  int64_t ReadBothFloat(float* first, float* second, int64_t start, int64_t frames) override;
  int64_t ReadChannelFloat(int channel, float* dst, int64_t start, int64_t frames) override;
  int64_t ReadBothInt(int32_t* first, int32_t* second, int64_t start, int64_t frames) override;
  int64_t ReadChannelInt(int channel, int32_t* dst, int64_t start, int64_t frames) override;
  int64_t ReadBothShort(int16_t* first, int16_t* second, int64_t start, int64_t frames) override;
  int64_t ReadChannelShort(int channel, int16_t* dst, int64_t start, int64_t frames) override;
  // 8-bit files only (0 otherwise).
  int64_t ReadBoth8(int8_t* first, int8_t* second, int64_t start, int64_t frames) override;
  int64_t ReadChannel8(int channel, int8_t* dst, int64_t start, int64_t frames) override;
  // By the file's depth: 8 -> int8_t, 16 -> int16_t, 24 and 32 -> int32_t.
  int64_t ReadBothByDepth(void* first, void* second, int64_t start, int64_t frames) override;
  int64_t ReadChannelByDepth(int channel, void* dst, int64_t start, int64_t frames) override;

  // False when already open, when the file cannot be opened, or when its
  // header is refused (GetLastError() says which).
  bool OpenRead(const std::string& path) override;
  void CloseRead() override;
  int64_t GetFrameCount() override;
  int64_t GetBufferSize() override { return wavfile::kBufferSize; }

  int GetChannels() const { return m_channels; }
  uint32_t GetRate() const { return m_rate; }
  int GetBits() const { return m_bits; }
  int64_t GetDataOffset() const { return m_dataOffset; }
  // Bytes of samples: in the file plus in the buffer while writing, the data
  // chunk's size while reading. The recorder compares it with
  // wavfile::kMaxDataBytes to start a new file in time.
  int64_t GetDataBytes() const;
  bool IsWriting() const { return m_writer.IsOpen(); }
  bool IsReading() const { return m_readFd >= 0; }
  WaveFileError GetLastError() const;
  const std::string& GetLastPath() const { return m_lastPath; }

 private:
  template <typename T>
  int64_t ReadFrames(T* first, int chFirst, T* second, int chSecond, int64_t start, int64_t frames);
  bool CanReadChannel(int channel) const { return m_readFd >= 0 && channel >= 0 && channel < m_channels; }

  int m_channels;
  uint32_t m_rate;
  int m_bits;
  wavfile::PcmWriter m_writer;
  int m_readFd = -1;
  int64_t m_dataBytes = 0;   // reading: the data chunk's size
  int64_t m_dataOffset = 44;
  WaveFileError m_readError = WaveFileError::None;
  bool m_lastWasRead = false;
  std::string m_lastPath;
  std::vector<uint8_t> m_scratch;
};
