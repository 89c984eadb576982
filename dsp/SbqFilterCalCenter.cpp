#include "dsp/SbqFilterCalCenter.h"

#include <algorithm>
#include <cstring>

BoxingFilterInfo::BoxingFilterInfo(int32_t key, std::shared_ptr<CBasicFilter> filter, SbqBoxingCalCenter* stage)
    : key(key), m_filter(std::move(filter)), m_stage(stage) {
  if (m_stage) m_stage->Register(key, this);
}

BoxingFilterInfo::~BoxingFilterInfo() {
  if (m_stage) m_stage->Unregister(key, this);
  m_callbacks.clear();
}

void BoxingFilterInfo::AddConsumer(void* user, FilterCallbackFn fn) {
  for (filtercallback& c : m_callbacks) {
    if (c.user == user) {
      c.fn = fn;
      return;
    }
  }
  m_callbacks.emplace_back(user, fn);
}

void BoxingFilterInfo::RemoveConsumer(void* user) {
  auto it = std::find_if(m_callbacks.begin(), m_callbacks.end(), [&](const filtercallback& c) { return c.user == user; });
  if (it != m_callbacks.end()) m_callbacks.erase(it);
}

bool BoxingFilterInfo::OnBlock(void* self, SbqCalMsg* msg) {
  auto* info = static_cast<BoxingFilterInfo*>(self);
  if (!info || !msg || msg->count <= 0) return true;
  if (info->m_filter) {
    if (static_cast<int32_t>(info->m_filtered.size()) != msg->count)
      info->m_filtered.resize(static_cast<size_t>(msg->count));
    std::memcpy(info->m_filtered.data(), msg->Samples(), static_cast<size_t>(msg->count) * sizeof(int32_t));
    info->m_filter->Apply(info->m_filtered.data(), msg->count);
    info->samples = info->m_filtered.data();
    info->count = msg->count;
    BoxingInfo::MinMax(info->samples, info->count, msg->sampleType, info->minimum, info->maximum);
  } else {
    info->samples = msg->Samples();
    info->count = msg->count;
    info->minimum = msg->minimum;
    info->maximum = msg->maximum;
  }
  info->block = msg;
  for (filtercallback& c : info->m_callbacks) c.fn(c.user, info);
  return true;
}

SbqFilterCalCenter::~SbqFilterCalCenter() { Clear(); }

BoxingFilterInfo* SbqFilterCalCenter::Find(int32_t key, const CBasicFilter* filter) const {
  for (const auto& i : m_infos)
    if (i->key == key && i->Filter() == filter) return i.get();
  return nullptr;
}

bool SbqFilterCalCenter::Register(int32_t key, std::shared_ptr<CBasicFilter> filter, void* user,
                                  FilterCallbackFn fn) {
  BoxingFilterInfo* info = Find(key, filter.get());
  if (!info) {
    m_infos.push_back(std::make_unique<BoxingFilterInfo>(key, std::move(filter), m_boxing));
    info = m_infos.back().get();
  }
  info->AddConsumer(user, fn);
  return true;
}

void SbqFilterCalCenter::Unregister(int32_t key, const CBasicFilter* filter, void* user) {
  for (auto it = m_infos.begin(); it != m_infos.end(); ++it) {
    if ((*it)->key != key || (*it)->Filter() != filter) continue;
    (*it)->RemoveConsumer(user);
    if ((*it)->Empty()) m_infos.erase(it);
    return;
  }
}

void SbqFilterCalCenter::Clear() { m_infos.clear(); }

std::vector<FilteredSubscriber> SbqFilterCalCenter::Subscribers() const {
  std::vector<FilteredSubscriber> out;
  for (const auto& i : m_infos)
    for (const filtercallback& c : i->Consumers()) out.push_back({i->key, i->Filter(), c.user});
  return out;
}
