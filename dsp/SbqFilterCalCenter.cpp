/*
 * Manages filtered subscriptions. Each BoxingFilterInfo registers with the waveform dispatch stage
 * for one key. On every block, OnBlock either filters a private copy or points at the block's own
 * samples. It then fills in samples, count, minimum, maximum and block, and calls the consumers in
 * registration order. SbqFilterCalCenter keeps one info per key and filter pointer, adds consumers
 * to it, and destroys the info when its last consumer leaves; the destructor unregisters it from
 * the dispatch stage.
 */
#include "dsp/SbqFilterCalCenter.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

BoxingFilterInfo::BoxingFilterInfo(int32_t key, std::shared_ptr<CBasicFilter> filter, SbqBoxingCalCenter* stage)
    : key(key), m_filter(std::move(filter)), m_stage(stage) {
  // This is false when there is no stage or when the stage refuses. SbqFilterCalCenter::Register
  // checks it before keeping the info.
  m_registered = m_stage && m_stage->Register(key, this);
}

BoxingFilterInfo::~BoxingFilterInfo() {
  // The info unregisters before it is freed, because the stage holds this pointer for its
  // callbacks.
  if (m_stage) m_stage->Unregister(key, this);
  m_callbacks.clear();
}

// A user that is already subscribed only gets its callback replaced, so a user never appears
// twice.
bool BoxingFilterInfo::AddConsumer(void* user, FilterCallbackFn fn) {
  for (filtercallback& c : m_callbacks) {
    if (c.user == user) {
      c.fn = fn;
      return true;
    }
  }
  // If emplace_back throws, the vector is left unchanged, and false reports that nothing was
  // added.
  try {
    m_callbacks.emplace_back(user, fn);
  } catch (...) {
    return false;
  }
  return true;
}

void BoxingFilterInfo::RemoveConsumer(void* user) {
  auto it = std::find_if(m_callbacks.begin(), m_callbacks.end(), [&](const filtercallback& c) { return c.user == user; });
  if (it != m_callbacks.end()) m_callbacks.erase(it);
}

bool BoxingFilterInfo::OnBlock(void* self, SbqCalMsg* msg) {
  auto* info = static_cast<BoxingFilterInfo*>(self);
  // A missing or empty block reaches no consumer but is still acknowledged with true.
  if (!info || !msg || msg->count <= 0) return true;
  if (info->m_filter) {
    // A block the filter could not filter is not passed on as filtered.
    if (!info->FilterCopy(msg)) {
      Log(LogCategory::Pipeline, "channel %d: filter \"%s\" could not filter a block of %d samples; not passed on",
          info->key, info->m_filter->GetName().c_str(), msg->count);
      return true;
    }
    // The samples point into m_filtered, which the next block overwrites. Consumers can rely on
    // them only during their callback.
    info->samples = info->m_filtered.data();
    info->count = msg->count;
    // The minimum and maximum are recomputed here, because filtering changes the range of the
    // values.
    BoxingInfo::MinMax(info->samples, info->count, msg->sampleType, info->minimum, info->maximum);
  } else {
    // Without a filter no copy is made: consumers read the block's own memory and its own
    // extremes.
    info->samples = msg->Samples();
    info->count = msg->count;
    info->minimum = msg->minimum;
    info->maximum = msg->maximum;
  }
  info->block = msg;
  for (filtercallback& c : info->m_callbacks) c.fn(c.user, info);
  return true;
}

bool BoxingFilterInfo::FilterCopy(const SbqCalMsg* msg) noexcept {
  const auto count = static_cast<size_t>(msg->count);
  try {
    // The vector is resized only when the block length changes, so blocks of a steady size reuse
    // one allocation.
    if (m_filtered.size() != count) m_filtered.resize(count);
  } catch (...) {
    m_filtered.clear();
    return false;
  }
  // The filter works on this copy, so the block itself stays unfiltered.
  std::memcpy(m_filtered.data(), msg->Samples(), count * sizeof(int32_t));
  return m_filter->Apply(m_filtered.data(), msg->count);
}

SbqFilterCalCenter::~SbqFilterCalCenter() { Clear(); }

// Infos are identified by key and filter pointer, not by the filter's settings.
BoxingFilterInfo* SbqFilterCalCenter::Find(int32_t key, const CBasicFilter* filter) const {
  for (const auto& i : m_infos)
    if (i->key == key && i->Filter() == filter) return i.get();
  return nullptr;
}

bool SbqFilterCalCenter::Register(int32_t key, std::shared_ptr<CBasicFilter> filter, void* user,
                                  FilterCallbackFn fn) {
  BoxingFilterInfo* info = Find(key, filter.get());
  try {
    if (!info) {
      m_infos.reserve(m_infos.size() + 1);  // so that the push below cannot fail
      auto made = std::make_unique<BoxingFilterInfo>(key, std::move(filter), m_boxing);
      // Returning here destroys made, whose destructor unregisters it from the stage.
      if (m_boxing && !made->IsRegistered()) return false;
      m_infos.push_back(std::move(made));
      info = m_infos.back().get();
    }
    if (info->AddConsumer(user, fn)) return true;
    // If the consumer could not be added, an info left with no consumers is removed. An info that
    // still has other consumers stays.
    if (info->Empty()) Unregister(key, info->Filter(), user);
    return false;
  } catch (...) {
    return false;  // no memory for the subscription: nothing was registered
  }
}

void SbqFilterCalCenter::Unregister(int32_t key, const CBasicFilter* filter, void* user) {
  for (auto it = m_infos.begin(); it != m_infos.end(); ++it) {
    if ((*it)->key != key || (*it)->Filter() != filter) continue;
    (*it)->RemoveConsumer(user);
    // Erasing the entry destroys the info, which unregisters it. The loop returns at once because
    // erase invalidated it.
    if ((*it)->Empty()) m_infos.erase(it);
    return;
  }
}

// Destroying every info unregisters each one from the dispatch stage.
void SbqFilterCalCenter::Clear() { m_infos.clear(); }
