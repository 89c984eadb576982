#pragma once
// A move-only handle of one subscription: made by subscribing, it
// unsubscribes exactly what it subscribed when it is reset, replaced or
// destroyed. A consumer keeps its handles as members, so none of its
// subscriptions can outlive it, and the handles are the one record of what
// it holds.
//
// The pipeline's two pairs (RegisterFiltered/UnregisterFiltered and
// RegisterSpectrum/UnregisterSpectrum) have their factories here; any other
// register/unregister pair makes its handle from the release action.
//
//   SbqSubscription sub = SbqSubscription::Filtered(pipeline, ChannelCh1, filter, this, &OnData);
//   ...
//   sub.Reset();  // unsubscribed (also done by the destructor)
//
// Handles are used on the thread that changes subscriptions (the UI thread),
// never inside a consumer's callback. Filtered and Spectrum take the
// pipeline's manager lock themselves; it is re-entrant, so callers may hold
// it around several changes.

#include <cstdint>
#include <functional>
#include <memory>

#include "dsp/SbqFilterCalCenter.h"
#include "dsp/SbqPinyuCalCenter.h"

class CBasicFilter;
class SbqCalCenterMng;

class SbqSubscription {
 public:
  SbqSubscription() = default;
  // A subscription already made; release undoes it (called once).
  SbqSubscription(int32_t key, std::shared_ptr<CBasicFilter> filter, std::function<void()> release);
  ~SbqSubscription() { Reset(); }
  SbqSubscription(SbqSubscription&& other) noexcept;
  SbqSubscription& operator=(SbqSubscription&& other) noexcept;
  SbqSubscription(const SbqSubscription&) = delete;
  SbqSubscription& operator=(const SbqSubscription&) = delete;

  // Subscribes (key, filter or null, user, fn) with the filter stage. An
  // empty handle when the pipeline is null or refuses.
  static SbqSubscription Filtered(SbqCalCenterMng* pipeline, int32_t key, std::shared_ptr<CBasicFilter> filter,
                                  void* user, FilterCallbackFn fn);
  // Subscribes one computation with the spectrum stage; an empty handle when
  // the pipeline is null or refuses (lengths it does not take).
  static SbqSubscription Spectrum(SbqCalCenterMng* pipeline, int32_t key, std::shared_ptr<CBasicFilter> filter,
                                  int32_t type, int32_t window, const PinyuLengths& lengths, void* user,
                                  PinyuCallbackFn fn);

  // Unsubscribes (once); the handle is empty afterwards.
  void Reset();
  bool Active() const { return static_cast<bool>(m_release); }
  explicit operator bool() const { return Active(); }
  int32_t Key() const { return m_key; }
  // The filter the subscription was made with (null for none).
  CBasicFilter* Filter() const { return m_filter.get(); }

 private:
  int32_t m_key = 0;
  std::shared_ptr<CBasicFilter> m_filter;
  std::function<void()> m_release;
};
