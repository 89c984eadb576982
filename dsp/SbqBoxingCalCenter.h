#pragma once
// The waveform dispatch stage of the calculation pipeline: the minimum and
// maximum of every record that has subscribers, handed to the filter stage's
// subscriptions (BoxingFilterInfo). A subscription of a key holds a reference
// on its record in the source centre, so only subscribed channels are copied.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/SbqSourceCenter.h"

class BoxingFilterInfo;

// (user pointer, record) -> flag nobody reads.
using BoxingCallbackFn = bool (*)(void* user, SbqCalMsg* msg);

class boxingcallback {
 public:
  boxingcallback(BoxingFilterInfo* user, BoxingCallbackFn fn) : user(user), fn(fn) {}
  virtual ~boxingcallback() = default;
  BoxingFilterInfo* user;
  BoxingCallbackFn fn;
};

class BoxingInfo {
 public:
  BoxingInfo(int32_t key, SbqSourceCenter* source);  // adds a reference on the record
  virtual ~BoxingInfo();                            // releases it
  BoxingInfo(const BoxingInfo&) = delete;
  BoxingInfo& operator=(const BoxingInfo&) = delete;

  void AddConsumer(BoxingFilterInfo* subscriber);
  void RemoveConsumer(BoxingFilterInfo* subscriber);
  // Minimum and maximum of the record, then every consumer in order. A record
  // without samples is not dispatched.
  void Dispatch(SbqCalMsg* msg);
  bool Empty() const { return m_callbacks.empty(); }
  int32_t Key() const { return m_key; }

  // Minimum and maximum of a block: sample 0 as a whole int32, then (for
  // sample type 0x4000A) the rest. count must be at least 1.
  static void MinMax(const int32_t* samples, int64_t count, int32_t sampleType, double& minimum, double& maximum);

 private:
  int32_t m_key;
  SbqSourceCenter* m_source;
  std::vector<boxingcallback> m_callbacks;  // registration order
};

class SbqBoxingCalCenter {
 public:
  explicit SbqBoxingCalCenter(SbqSourceCenter* source) : m_source(source) {}
  virtual ~SbqBoxingCalCenter();
  SbqBoxingCalCenter(const SbqBoxingCalCenter&) = delete;
  SbqBoxingCalCenter& operator=(const SbqBoxingCalCenter&) = delete;

  // False when there is no memory for the subscription (nothing registered).
  bool Register(int32_t key, BoxingFilterInfo* subscriber);
  void Unregister(int32_t key, BoxingFilterInfo* subscriber);
  // Every fresh record with samples, in list order.
  void Dispatch(const std::vector<std::unique_ptr<SbqCalMsg>>& records);
  void DispatchMessage(SbqCalMsg* msg);
  void Clear();

  size_t KeyCount() const;

 private:
  mutable std::recursive_mutex m_lock;
  SbqSourceCenter* m_source;
  std::vector<std::unique_ptr<BoxingInfo>> m_infos;  // creation order, one per key
};
