/*
 * Keeps one BoxingInfo per subscribed key, which holds a reference on that key's record in the
 * source centre for as long as it exists. For each fresh record, it writes the minimum and maximum
 * into the record and then calls the key's consumers. Register creates the BoxingInfo on the first
 * subscription and Unregister destroys it when the last consumer leaves, so every stored
 * BoxingInfo has at least one consumer. Subscription changes and Dispatch run under m_lock.
 */
#include "dsp/SbqBoxingCalCenter.h"

#include <algorithm>

#include "dsp/SbqFilterCalCenter.h"

BoxingInfo::BoxingInfo(int32_t key, SbqSourceCenter* source) : m_key(key), m_source(source) {
  if (m_source) m_source->AddRef(key);
}

BoxingInfo::~BoxingInfo() {
  if (m_source) m_source->Release(m_key);
  m_callbacks.clear();
}

void BoxingInfo::AddConsumer(BoxingFilterInfo* subscriber) {
  // A subscriber that is already present keeps its place and is not added twice, so one
  // RemoveConsumer removes it.
  for (boxingcallback& c : m_callbacks) {
    if (c.user == subscriber) {
      c.fn = &BoxingFilterInfo::OnBlock;
      return;
    }
  }
  m_callbacks.emplace_back(subscriber, &BoxingFilterInfo::OnBlock);
}

void BoxingInfo::RemoveConsumer(BoxingFilterInfo* subscriber) {
  auto it = std::find_if(m_callbacks.begin(), m_callbacks.end(),
                         [&](const boxingcallback& c) { return c.user == subscriber; });
  if (it != m_callbacks.end()) m_callbacks.erase(it);
}

void BoxingInfo::MinMax(const int32_t* samples, int64_t count, int32_t sampleType, double& minimum,
                        double& maximum) {
  int32_t lo = samples[0], hi = samples[0];
  // For any other sample type, both results are sample 0.
  if (sampleType == sampletype::Int32Live) {
    for (int64_t i = 1; i < count; ++i) {
      lo = std::min(lo, samples[i]);
      hi = std::max(hi, samples[i]);
    }
  }
  minimum = lo;
  maximum = hi;
}

void BoxingInfo::Dispatch(SbqCalMsg* msg) {
  // A block without samples (never filled, or an entry of count 0) is not
  // dispatched: there is no sample 0 to start the minimum from.
  if (!msg || msg->count <= 0) return;
  MinMax(msg->Samples(), msg->count, msg->sampleType, msg->minimum, msg->maximum);
  for (boxingcallback& c : m_callbacks) c.fn(c.user, msg);
}

SbqBoxingCalCenter::~SbqBoxingCalCenter() { Clear(); }

bool SbqBoxingCalCenter::Register(int32_t key, BoxingFilterInfo* subscriber) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  BoxingInfo* info = nullptr;
  for (const auto& i : m_infos)
    if (i->Key() == key) info = i.get();
  try {
    if (!info) {
      m_infos.reserve(m_infos.size() + 1);  // so that the push below cannot fail
      m_infos.push_back(std::make_unique<BoxingInfo>(key, m_source));
      info = m_infos.back().get();
    }
    info->AddConsumer(subscriber);
  } catch (...) {
    // No memory: nothing stays registered (a record made for it goes again).
    if (info && info->Empty()) m_infos.pop_back();
    return false;
  }
  return true;
}

void SbqBoxingCalCenter::Unregister(int32_t key, BoxingFilterInfo* subscriber) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (auto it = m_infos.begin(); it != m_infos.end(); ++it) {
    if ((*it)->Key() != key) continue;
    (*it)->RemoveConsumer(subscriber);
    // Erasing destroys the BoxingInfo, which releases the record's reference; the function returns
    // at once because the iterator is now invalid.
    if ((*it)->Empty()) m_infos.erase(it);
    return;
  }
}

void SbqBoxingCalCenter::DispatchMessage(SbqCalMsg* msg) {
  // Keys are unique, so the first match is the only one. This function takes no lock itself;
  // Dispatch calls it under m_lock.
  for (const auto& i : m_infos) {
    if (i->Key() == msg->key) {
      i->Dispatch(msg);
      return;
    }
  }
}

void SbqBoxingCalCenter::Dispatch(const std::vector<std::unique_ptr<SbqCalMsg>>& records) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (const auto& r : records)
    if (r->fresh) DispatchMessage(r.get());
}

void SbqBoxingCalCenter::Clear() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_infos.clear();
}

size_t SbqBoxingCalCenter::KeyCount() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_infos.size();
}
