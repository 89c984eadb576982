#pragma once
// The exclusive-access twin of AdvWaveFile: the same writer (its format is
// filled in by the caller before OpenWrite), and a strict reader that takes
// only the canonical 44-byte layout of 8- or 16-bit PCM with 1 or 2 channels
// and reads sequentially, one position per channel. Exclusive access is an
// advisory lock: two CWaveFile objects of this program never share a file.

#include <cstdint>
#include <string>

#include "wavedata/CWaveFormat.h"

class Cbasicfile {
 public:
  virtual ~Cbasicfile() = default;
  virtual bool WriteSamples8(int channel, const uint8_t* samples, int64_t count) = 0;
  virtual bool WriteSamples16(int channel, const int32_t* samples, int64_t count) = 0;
  virtual bool OpenWrite(const std::string& path) = 0;
  virtual bool CloseWrite() = 0;
  virtual int64_t ReadStereo16(int64_t count, int32_t* first, int32_t* second) = 0;
  virtual int64_t ReadStereo8(int64_t count, uint8_t* first, uint8_t* second) = 0;
  virtual int64_t ReadChannel8(int channel, uint8_t* dst, int64_t count) = 0;
  virtual int64_t ReadChannel16(int channel, int32_t* dst, int64_t count) = 0;
  virtual bool OpenRead(const std::string& path) = 0;
  virtual void CloseRead() = 0;
  virtual int64_t GetSampleCount() = 0;
  virtual int64_t GetBufferSize() = 0;

  CWaveFormat format;
};

class CWaveFile : public Cbasicfile {
 public:
  CWaveFile() = default;
  ~CWaveFile() override;
  CWaveFile(const CWaveFile&) = delete;
  CWaveFile& operator=(const CWaveFile&) = delete;

  // As AdvWaveFile's writer; OpenWrite writes `format` into the header.
  bool WriteSamples8(int channel, const uint8_t* samples, int64_t count) override;
  bool WriteSamples16(int channel, const int32_t* samples, int64_t count) override;
  bool OpenWrite(const std::string& path) override;
  bool CloseWrite() override;

  // Sequential reads; each returns the frames read (0 at the end of the data)
  // and moves the read positions by them. 8-bit samples are the stored
  // (unsigned) bytes; 16-bit samples are widened to int32.
  int64_t ReadStereo16(int64_t count, int32_t* first, int32_t* second) override;
  int64_t ReadStereo8(int64_t count, uint8_t* first, uint8_t* second) override;
  int64_t ReadChannel8(int channel, uint8_t* dst, int64_t count) override;
  int64_t ReadChannel16(int channel, int32_t* dst, int64_t count) override;
  bool OpenRead(const std::string& path) override;
  void CloseRead() override;
  // Frames in the data chunk (data bytes / block align).
  int64_t GetSampleCount() override;
  int64_t GetBufferSize() override { return wavfile::kBufferSize; }

  int64_t GetDataBytes() const;
  WaveFileError GetLastError() const { return m_lastWasRead ? m_readError : m_writer.LastError(); }

 private:
  int64_t ReadSequential(int bits, int chA, void* a, int chB, void* b, int64_t count);

  wavfile::PcmWriter m_writer;
  int m_readFd = -1;
  int64_t m_dataBytes = 0;
  int64_t m_position[2] = {0, 0};  // bytes into the data chunk, per channel
  WaveFileError m_readError = WaveFileError::None;
  bool m_lastWasRead = false;
};
