/*
 * Keeps one int32 block for each channel key that is listened to, and rebuilds the combined
 * channels from CH1 and CH2. Update hands each entry of a message to the record with the entry's
 * channel key through CopyFrom. It remembers the last CH1 and CH2 entries, and only when both are
 * present does it run Combine on every record whose key is neither CH1 nor CH2. Records are
 * reference-counted: AddRef creates a record that starts at count 1, or increments an existing
 * one, and Release erases a record when its count drops to 0 or below. Converting every block to
 * int32 lets later stages read any record as int32, whatever the source type.
 */
#include "dsp/SbqSourceCenter.h"

#include <algorithm>
#include <cstring>

#include "dsp/FilterKernels.h"

namespace {

// An entry's samples as int32: the 4-byte integer codes are copied as they
// are, every other known code is converted (saturated), so that no later stage
// reads past a buffer of narrower samples.
void CopySamplesAsInt32(const WaveUpdateMsfInfo& e, int32_t* out, int64_t n) {
  // Both int32 codes already have the target layout, so one block copy is enough.
  if (e.sampleType == sampletype::Int32Live || e.sampleType == sampletype::Int32) {
    std::memcpy(out, e.data, static_cast<size_t>(n) * sizeof(int32_t));
    return;
  }
  // Every other known type is read one sample at a time through SampleAt and clamped into the
  // int32 range.
  for (int64_t i = 0; i < n; ++i) out[i] = SaturateToInt32(sampletype::SampleAt(e.data, e.sampleType, i));
}

// A null buffer, a count of 0 or less, or an unknown type counts as 0 samples, so callers make an
// empty block instead of reading data they cannot interpret.
int32_t UsableCount(const WaveUpdateMsfInfo& e) {
  return (e.data && e.count > 0 && sampletype::IsKnown(e.sampleType)) ? e.count : 0;
}

}  // namespace

void SbqCalMsg::Resize(int32_t n) {
  // The vector is reallocated only when the count changes; a stream of same-sized blocks reuses
  // one buffer.
  if (static_cast<int32_t>(samples.size()) != n) samples.resize(static_cast<size_t>(n));
  count = n;
}

void SbqCalMsg::CopyFrom(const WaveUpdateMsfInfo& entry) {
  const int32_t n = UsableCount(entry);
  frameId = entry.sequence;
  // Int32 keeps its code, and any other source type is marked Int32Live, because the stored
  // samples are now int32 whatever they were before.
  sampleType = (entry.sampleType == sampletype::Int32) ? sampletype::Int32 : sampletype::Int32Live;
  Resize(n);
  if (n > 0) CopySamplesAsInt32(entry, samples.data(), n);
  sampleRate = entry.rate;
  frequency = entry.frequency;
  phase = entry.phase;
  fresh = true;
}

// The operands are cast to unsigned so that overflow wraps instead of being undefined; for
// example, ChannelSum of 0x7FFFFFFF and 1 gives 0x80000000, which is INT32_MIN.
void SbqCalMsg::CombineSamples(const int32_t* ch2, int32_t key, const int32_t* ch1, int32_t* out, int64_t count) {
  // Unsigned arithmetic wraps; the conversion back to int32 is modular.
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  switch (key) {
    case ChannelSum:
      for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(u(ch1[i]) + u(ch2[i]));
      break;
    case ChannelDiff12:
      for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(u(ch1[i]) - u(ch2[i]));
      break;
    case ChannelDiff21:
      for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(u(ch2[i]) - u(ch1[i]));
      break;
    case ChannelProduct:
      for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(u(ch1[i]) * u(ch2[i]));
      break;
    default:
      break;
  }
}

void SbqCalMsg::Combine(const WaveUpdateMsfInfo& ch1, const WaveUpdateMsfInfo& ch2) {
  // Only the overlap is combined: with 1000 CH1 and 800 CH2 samples, n is 800. An unusable entry
  // makes n equal 0 and the block empty.
  const int32_t n = std::min(UsableCount(ch1), UsableCount(ch2));
  Resize(n);
  if (n > 0) {
    // When both type codes have 4 in their upper 16 bits and neither is a float, the source
    // buffers are read directly as int32 and nothing is copied.
    const bool direct = (ch1.sampleType >> 16) == 4 && !sampletype::IsFloat(ch1.sampleType) &&
                        (ch2.sampleType >> 16) == 4 && !sampletype::IsFloat(ch2.sampleType);
    if (direct) {
      CombineSamples(static_cast<const int32_t*>(ch2.data), key, static_cast<const int32_t*>(ch1.data),
                     samples.data(), n);
    } else {
      // Otherwise both inputs are first converted into temporary int32 buffers of n samples.
      std::vector<int32_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
      CopySamplesAsInt32(ch1, a.data(), n);
      CopySamplesAsInt32(ch2, b.data(), n);
      CombineSamples(b.data(), key, a.data(), samples.data(), n);
    }
  }
  // Frame id and rate come from CH1. Phase is set to 0 and frequency keeps its previous value.
  frameId = ch1.sequence;
  sampleType = sampletype::Int32Live;
  sampleRate = ch1.rate;
  phase = 0.0;
  fresh = true;
}

SbqCalMsg* SbqSourceCenter::Find(int32_t key) const {
  for (const auto& r : m_records)
    if (r->key == key) return r.get();
  return nullptr;
}

void SbqSourceCenter::CopyChannel(const WaveUpdateMsfInfo& entry) {
  if (SbqCalMsg* r = Find(entry.channel)) r->CopyFrom(entry);
}

void SbqSourceCenter::Update(const WaveUpdateMsg& msg) {
  const WaveUpdateMsfInfo* ch1 = nullptr;
  const WaveUpdateMsfInfo* ch2 = nullptr;
  for (int32_t i = 0; i < msg.count; ++i) {
    const WaveUpdateMsfInfo* e = msg.GetInfoAt(i);
    if (!e) continue;
    CopyChannel(*e);
    if (e->channel == ChannelCh1) ch1 = e;
    if (e->channel == ChannelCh2) ch2 = e;
  }
  // Combined records are refreshed only when one message carries both inputs; otherwise they keep
  // their last block.
  if (!ch1 || !ch2) return;
  for (const auto& r : m_records)
    if (r->key != ChannelCh1 && r->key != ChannelCh2) r->Combine(*ch1, *ch2);
}

void SbqSourceCenter::AddMessage(int32_t key) { m_records.push_back(std::make_unique<SbqCalMsg>(key)); }

bool SbqSourceCenter::AddRef(int32_t key) {
  if (SbqCalMsg* r = Find(key))
    ++r->refCount;
  else
    AddMessage(key);
  return true;
}

void SbqSourceCenter::Release(int32_t key) {
  for (auto it = m_records.begin(); it != m_records.end(); ++it) {
    if ((*it)->key != key) continue;
    // The iterator is not used after erase, because the function returns at once.
    if (--(*it)->refCount <= 0) m_records.erase(it);
    return;
  }
}
