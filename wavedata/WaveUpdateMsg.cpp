/*
 * Reads typed samples out of raw arrays and holds a message's entries. AddInfo appends heap
 * entries in call order, the index getters reach them by position, and the channel getters reach
 * the first entry with a matching channel. The destructor frees the entries but leaves their
 * sample arrays alone.
 */
#include "wavedata/WaveUpdateMsg.h"

#include <cstring>

namespace sampletype {
double SampleAt(const void* data, SampleType t, int64_t i) {
  // Sample i starts at byte i times the sample size, so i = 3 of an Int16 array reads bytes 6 and
  // 7; memcpy reads it whatever the array's alignment.
  const auto* p = static_cast<const unsigned char*>(data);
  switch (t) {
    case Int8: {
      int8_t v;
      std::memcpy(&v, p + i, 1);
      return v;
    }
    case Int16: {
      int16_t v;
      std::memcpy(&v, p + i * 2, 2);
      return v;
    }
    case Int32:
    // Both 4-byte integer codes decode alike.
    case Int32Live: {
      int32_t v;
      std::memcpy(&v, p + i * 4, 4);
      return v;
    }
    case Float32: {
      float v;
      std::memcpy(&v, p + i * 4, 4);
      return v;
    }
    case Float64: {
      double v;
      std::memcpy(&v, p + i * 8, 8);
      return v;
    }
    default:
      return 0.0;
  }
}
}  // namespace sampletype

WaveUpdateMsg::~WaveUpdateMsg() {
  for (WaveUpdateMsfInfo* info : m_infos) delete info;
}

void WaveUpdateMsg::AddInfo(int32_t sequence, int32_t channel, int32_t count_, int32_t sampleType,
                            const void* data, int32_t rate) {
  auto* info = new WaveUpdateMsfInfo;
  info->sequence = sequence;
  info->channel = channel;
  info->count = count_;
  info->sampleType = sampleType;
  info->data = data;
  info->rate = rate;
  m_infos.push_back(info);
  ++count;
}

int32_t WaveUpdateMsg::GetChannelAt(int32_t index) const {
  const WaveUpdateMsfInfo* info = GetInfoAt(index);
  return info ? info->channel : 0;
}

WaveUpdateMsfInfo* WaveUpdateMsg::GetInfoAt(int32_t index) const {
  // A negative index, or one at or past either count or the vector's size, yields null.
  if (index < 0 || index >= count || static_cast<size_t>(index) >= m_infos.size()) return nullptr;
  return m_infos[static_cast<size_t>(index)];
}

const WaveUpdateMsfInfo* WaveUpdateMsg::Find(int32_t channel) const {
  // Channels are not checked for duplicates, so the first entry added for a channel hides later
  // ones.
  for (const WaveUpdateMsfInfo* info : m_infos)
    if (info->channel == channel) return info;
  return nullptr;
}

int32_t WaveUpdateMsg::GetSampleType(int32_t channel) const {
  const WaveUpdateMsfInfo* info = Find(channel);
  return info ? info->sampleType : 0;
}

int32_t WaveUpdateMsg::GetCount(int32_t channel) const {
  const WaveUpdateMsfInfo* info = Find(channel);
  return info ? info->count : 0;
}

const void* WaveUpdateMsg::GetData(int32_t channel) const {
  const WaveUpdateMsfInfo* info = Find(channel);
  return info ? info->data : nullptr;
}

int32_t WaveUpdateMsg::GetFrequency(int32_t channel) const {
  const WaveUpdateMsfInfo* info = Find(channel);
  return info ? info->frequency : 0;
}
