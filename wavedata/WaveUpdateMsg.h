#pragma once
// The data-block message every source hands to its sink: one entry per active
// channel, built on the source's stack for one sink call. The message owns its
// entries, never the sample arrays they point to.

#include <cstdint>
#include <vector>

// Sample format code: (bytes per sample << 16) | kind.
using SampleType = int32_t;

namespace sampletype {
constexpr SampleType Int8 = 0x10001;
constexpr SampleType Int16 = 0x20001;
constexpr SampleType Int32 = 0x40001;      // 24-bit WAV import tracks
constexpr SampleType Int32Live = 0x4000A;  // every live source
constexpr SampleType Float32 = 0x4000F;
constexpr SampleType Float64 = 0x8000F;

// True for the six codes of the table; every other code is refused by readers.
constexpr bool IsKnown(SampleType t) {
  return t == Int8 || t == Int16 || t == Int32 || t == Int32Live || t == Float32 || t == Float64;
}
// Bytes per sample of a known code, 0 for an unknown one.
constexpr int BytesPerSample(SampleType t) { return IsKnown(t) ? (t >> 16) : 0; }
constexpr bool IsFloat(SampleType t) { return t == Float32 || t == Float64; }

// Sample i of an array of type t as a double; 0 for an unknown type.
double SampleAt(const void* data, SampleType t, int64_t i);
}  // namespace sampletype

class WaveUpdateMsfInfo {
 public:
  virtual ~WaveUpdateMsfInfo() = default;

  int32_t sequence = 0;
  int32_t channel = 0;  // 1 "CH1", 2 "CH2"
  int32_t count = 0;
  const void* data = nullptr;
  int32_t sampleType = 0;
  int32_t rate = 0;
  int32_t frequency = 0;  // result field, written by the frequency stage
  double phase = 0.0;     // result field
};

class WaveUpdateMsg {
 public:
  WaveUpdateMsg() = default;
  WaveUpdateMsg(const WaveUpdateMsg&) = delete;
  WaveUpdateMsg& operator=(const WaveUpdateMsg&) = delete;
  virtual ~WaveUpdateMsg();

  void AddInfo(int32_t sequence, int32_t channel, int32_t count, int32_t sampleType, const void* data,
               int32_t rate);

  int32_t GetChannelAt(int32_t index) const;
  WaveUpdateMsfInfo* GetInfoAt(int32_t index) const;

  // Fields of the first entry with this channel; 0 / null when there is none.
  int32_t GetSampleType(int32_t channel) const;
  int32_t GetCount(int32_t channel) const;
  const void* GetData(int32_t channel) const;
  int32_t GetFrequency(int32_t channel) const;

  int32_t count = 0;

 private:
  const WaveUpdateMsfInfo* Find(int32_t channel) const;
  std::vector<WaveUpdateMsfInfo*> m_infos;
};

// A sink: called once per block on the source's thread.
using WaveSinkCallback = bool (*)(void* user, WaveUpdateMsg* msg);
