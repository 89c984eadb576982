#pragma once
// The filter stage of the calculation pipeline: one BoxingFilterInfo per pair
// of ChannelKey and filter. With a filter it filters a private copy of every
// block from a zero state; without one it passes the record's own samples on
// without a copy. Its consumers (waveform and Lissajous views, spectrum
// computations) run on the calculation thread. The manager lock guards it.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/CBasicFilter.h"
#include "dsp/SbqBoxingCalCenter.h"

// (user pointer, result) -> flag nobody reads.
using FilterCallbackFn = bool (*)(void* user, BoxingFilterInfo* info);

class filtercallback {
 public:
  filtercallback(void* user, FilterCallbackFn fn) : user(user), fn(fn) {}
  virtual ~filtercallback() = default;
  void* user;
  FilterCallbackFn fn;
};

class BoxingFilterInfo {
 public:
  // Registers itself with the waveform dispatch stage.
  BoxingFilterInfo(int32_t key, std::shared_ptr<CBasicFilter> filter, SbqBoxingCalCenter* stage);
  virtual ~BoxingFilterInfo();
  BoxingFilterInfo(const BoxingFilterInfo&) = delete;
  BoxingFilterInfo& operator=(const BoxingFilterInfo&) = delete;

  // False when there is no memory for the consumer (nothing is added).
  bool AddConsumer(void* user, FilterCallbackFn fn);
  void RemoveConsumer(void* user);
  bool Empty() const { return m_callbacks.empty(); }
  // The waveform dispatch stage took the subscription.
  bool IsRegistered() const { return m_registered; }
  // With a filter: the block is copied and filtered; a block that cannot be
  // (no memory for the copy, a filter that cannot filter) reaches no consumer.
  static bool OnBlock(void* self, SbqCalMsg* msg);

  // What consumers read.
  int32_t key;
  CBasicFilter* Filter() const { return m_filter.get(); }
  const SbqCalMsg* block = nullptr;  // frame id, key, rate, frequency, phase
  const int32_t* samples = nullptr;
  int32_t count = 0;
  double minimum = 0.0;
  double maximum = 0.0;

 private:
  // The block's samples copied into m_filtered and filtered; false when
  // either step fails.
  bool FilterCopy(const SbqCalMsg* msg) noexcept;

  std::shared_ptr<CBasicFilter> m_filter;  // held while subscribed
  SbqBoxingCalCenter* m_stage;
  bool m_registered = false;
  std::vector<int32_t> m_filtered;
  std::vector<filtercallback> m_callbacks;  // registration order
};

class SbqFilterCalCenter {
 public:
  explicit SbqFilterCalCenter(SbqBoxingCalCenter* boxing) : m_boxing(boxing) {}
  virtual ~SbqFilterCalCenter();
  SbqFilterCalCenter(const SbqFilterCalCenter&) = delete;
  SbqFilterCalCenter& operator=(const SbqFilterCalCenter&) = delete;

  // False when there is no memory for the subscription (nothing registered).
  bool Register(int32_t key, std::shared_ptr<CBasicFilter> filter, void* user, FilterCallbackFn fn);
  void Unregister(int32_t key, const CBasicFilter* filter, void* user);
  void Clear();

  size_t SubscriptionCount() const { return m_infos.size(); }

 private:
  BoxingFilterInfo* Find(int32_t key, const CBasicFilter* filter) const;

  SbqBoxingCalCenter* m_boxing;
  std::vector<std::unique_ptr<BoxingFilterInfo>> m_infos;  // creation order
};
