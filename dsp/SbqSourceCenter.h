#pragma once
// The channel records of the oscilloscope's calculation pipeline: one record
// per ChannelKey that somebody listens to, holding its current block as int32
// samples, and the combined channels formed from CH1 and CH2.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/ChannelKey.h"
#include "wavedata/WaveUpdateMsg.h"

class SbqCalMsg {
 public:
  explicit SbqCalMsg(int32_t key) : key(key) {}
  virtual ~SbqCalMsg() = default;

  // Copies an entry: its samples as int32 (other sample types are converted,
  // an unknown type gives an empty block), sequence, rate, frequency, phase.
  // The buffer is kept while the count stays the same.
  void CopyFrom(const WaveUpdateMsfInfo& entry);
  // Forms the combined channel of this record's key from the two entries over
  // the shorter count, in 32-bit wrap-around arithmetic.
  void Combine(const WaveUpdateMsfInfo& ch1, const WaveUpdateMsfInfo& ch2);
  // out[i] := the key's formula of a[i] (CH1) and b[i] (CH2); other keys leave
  // out unchanged.
  static void CombineSamples(const int32_t* ch2, int32_t key, const int32_t* ch1, int32_t* out, int64_t count);

  int32_t* Samples() { return samples.data(); }
  const int32_t* Samples() const { return samples.data(); }

  int32_t frameId = 0;
  int32_t key;
  int32_t sampleType = sampletype::Int32Live;
  std::vector<int32_t> samples;
  int32_t count = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  int32_t sampleRate = 0;
  int32_t frequency = 0;
  double phase = 0.0;
  int32_t refCount = 1;
  bool fresh = false;  // new samples since the last dispatch

 private:
  void Resize(int32_t n);
};

class SbqSourceCenter {
 public:
  SbqSourceCenter() = default;
  virtual ~SbqSourceCenter() = default;
  SbqSourceCenter(const SbqSourceCenter&) = delete;
  SbqSourceCenter& operator=(const SbqSourceCenter&) = delete;

  // Copies the entries into their records; when the message holds both a CH1
  // and a CH2 entry (the last of each), recomputes every combined record.
  void Update(const WaveUpdateMsg& msg);
  void CopyChannel(const WaveUpdateMsfInfo& entry);
  bool AddRef(int32_t key);
  void Release(int32_t key);
  void AddMessage(int32_t key);

  SbqCalMsg* Find(int32_t key) const;
  const std::vector<std::unique_ptr<SbqCalMsg>>& Records() const { return m_records; }

 private:
  std::vector<std::unique_ptr<SbqCalMsg>> m_records;  // creation order
};
