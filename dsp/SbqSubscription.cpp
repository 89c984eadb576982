/*
 * Wraps one pipeline subscription in a move-only handle that holds its undo action. The factories
 * register first and build a handle only on success. The release lambda captures the exact
 * arguments of that registration, so Reset unregisters the same entry. Moves pass the action to
 * the new handle and clear it in the old one, so only one handle can ever run it.
 */
#include "dsp/SbqSubscription.h"

#include <utility>

#include "dsp/SbqCalCenterMng.h"

SbqSubscription::SbqSubscription(int32_t key, std::shared_ptr<CBasicFilter> filter, std::function<void()> release)
    : m_key(key), m_filter(std::move(filter)), m_release(std::move(release)) {}

SbqSubscription::SbqSubscription(SbqSubscription&& other) noexcept
    : m_key(other.m_key), m_filter(std::move(other.m_filter)), m_release(std::move(other.m_release)) {
  // Clearing the source's action means its destructor does nothing to the moved subscription.
  other.m_release = nullptr;
  other.m_key = 0;
}

SbqSubscription& SbqSubscription::operator=(SbqSubscription&& other) noexcept {
  if (this != &other) {
    // The subscription this handle held before is released before the other one is taken over.
    Reset();
    m_key = other.m_key;
    m_filter = std::move(other.m_filter);
    m_release = std::move(other.m_release);
    other.m_release = nullptr;
    other.m_key = 0;
  }
  return *this;
}

void SbqSubscription::Reset() {
  // The action is moved out before it is called, so the handle is already empty while release
  // runs, and a second Reset does nothing.
  std::function<void()> release = std::move(m_release);
  m_release = nullptr;
  if (release) release();
  // The filter is released only after unregistering, so the raw pointer captured in the lambda
  // still points to a live filter during that call.
  m_filter.reset();
  m_key = 0;
}

SbqSubscription SbqSubscription::Filtered(SbqCalCenterMng* pipeline, int32_t key,
                                          std::shared_ptr<CBasicFilter> filter, void* user, FilterCallbackFn fn) {
  if (!pipeline || !fn) return {};
  if (!pipeline->RegisterFiltered(key, filter, user, fn)) return {};
  // The lambda keeps only the raw pointer, for identity; the handle's shared_ptr keeps the filter
  // alive.
  const CBasicFilter* raw = filter.get();
  return SbqSubscription(key, std::move(filter),
                         [pipeline, key, raw, user] { pipeline->UnregisterFiltered(key, raw, user); });
}

SbqSubscription SbqSubscription::Spectrum(SbqCalCenterMng* pipeline, int32_t key,
                                          std::shared_ptr<CBasicFilter> filter, int32_t type, int32_t window,
                                          const PinyuLengths& lengths, void* user, PinyuCallbackFn fn) {
  if (!pipeline || !fn) return {};
  if (!pipeline->RegisterSpectrum(key, filter, type, window, lengths.fft, lengths.correlation, lengths.welchFft,
                                  lengths.welchSegment, user, fn))
    return {};
  const CBasicFilter* raw = filter.get();
  // The lengths are captured by value, so unregistering uses the same four lengths even if the
  // caller's struct changes.
  return SbqSubscription(key, std::move(filter), [pipeline, key, raw, type, window, lengths, user] {
    pipeline->UnregisterSpectrum(key, raw, type, window, lengths.fft, lengths.correlation, lengths.welchFft,
                                 lengths.welchSegment, user);
  });
}
