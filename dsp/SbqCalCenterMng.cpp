/*
 * Runs the calculation thread and hands blocks to it from source threads. SubmitBlock publishes a
 * block in m_slot, raises the data flag and waits up to kAcknowledgeMs for m_consumed. ThreadProc
 * wakes on that flag and calls ProcessBlock, which reads the block under the slot lock and
 * acknowledges it, then triggers and dispatches the records without touching the block. The
 * manager lock is held through all of ProcessBlock and by every subscription call, so
 * subscriptions never change mid-dispatch.
 */
#include "dsp/SbqCalCenterMng.h"

#include "platform/Log.h"

#include <chrono>
#include <system_error>

SbqCalCenterMng::SbqCalCenterMng() {
  m_trigger.Set(TriggerSoftware, TriggerEach, TriggerRising, 0, 0);
  m_measureTargets.reserve(8);
  m_triggerTargets.reserve(8);
  try {
    // The thread starts last, once the trigger settings and work-list reservations it uses are in
    // place.
    m_thread = std::thread(&SbqCalCenterMng::ThreadProc, this);
  } catch (const std::system_error&) {
    // No thread: no block is ever taken; every sink call returns after 500 ms.
  }
}

SbqCalCenterMng::~SbqCalCenterMng() {
  {
    std::lock_guard<std::mutex> ev(m_eventLock);
    // Set under m_eventLock so the thread cannot test its predicate between the flag and the
    // notify and then miss the wake-up.
    m_quit = true;
  }
  m_eventCv.notify_all();
  if (m_thread.joinable()) {
    {
      std::unique_lock<std::mutex> ev(m_eventLock);
      m_eventCv.wait_for(ev, std::chrono::milliseconds(kStopWaitMs), [this] { return m_threadDone; });
    }
    // A consumer still busy after the bounded wait is waited for: the stages
    // must outlive every touch of the thread.
    m_thread.join();
  }
  // The stages go in reverse order as members: spectrum, filter, dispatch, ...
}

void SbqCalCenterMng::ThreadProc(SbqCalCenterMng* self) {
  for (;;) {
    {
      std::unique_lock<std::mutex> ev(self->m_eventLock);
      self->m_eventCv.wait(ev, [self] { return self->m_quit || self->m_data; });
      // A block still waiting at quit is not processed; its sink gets false when its wait times
      // out.
      if (self->m_quit) break;  // quit is tested before data
      // Clearing the flag makes it auto-reset, giving one wake-up per raise.
      self->m_data = false;
    }
    self->ProcessBlock();
  }
  {
    std::lock_guard<std::mutex> ev(self->m_eventLock);
    self->m_threadDone = true;
  }
  self->m_eventCv.notify_all();
}

bool SbqCalCenterMng::SubmitBlock(WaveUpdateMsg& msg) {
  // Serialises sinks so a second one cannot overwrite the slot while this one waits for its
  // acknowledgement.
  std::lock_guard<std::mutex> handoff(m_handoffLock);
  {
    std::lock_guard<std::mutex> slot(m_slotLock);
    m_slot = &msg;
    m_consumed = false;
  }
  {
    std::lock_guard<std::mutex> ev(m_eventLock);
    m_data = true;
  }
  m_eventCv.notify_all();
  std::unique_lock<std::mutex> slot(m_slotLock);
  // The calculation thread reads the message only while it holds the slot
  // lock, so once this wait has the lock back nobody is reading it.
  m_ackCv.wait_for(slot, std::chrono::milliseconds(kAcknowledgeMs), [this] { return m_consumed; });
  const bool taken = m_consumed;
  // The slot is cleared while m_slotLock is still held, so a ProcessBlock that wakes late finds
  // either no block or the next sink's block, never msg.
  m_slot = nullptr;
  m_consumed = false;
  if (!taken)
    Log(LogCategory::Pipeline, "block %d withdrawn: the calculation thread did not take it within %d ms",
        msg.count > 0 && msg.GetInfoAt(0) ? msg.GetInfoAt(0)->sequence : 0, kAcknowledgeMs);
  return taken;
}

void SbqCalCenterMng::ProcessBlock() {
  std::lock_guard<std::recursive_mutex> manager(m_lock);
  {
    std::unique_lock<std::mutex> slot(m_slotLock);
    if (!m_slot || m_consumed) return;  // withdrawn by its sink
    WaveUpdateMsg& msg = *m_slot;
    m_pinlv.MeasureChannels(msg);
    m_source.Update(msg);
    m_measureTargets.clear();
    // Records other than ChannelCh1 and ChannelCh2 go to MeasureCombined, together with pointers
    // through which their frequency and phase are written.
    for (const auto& r : m_source.Records())
      if (r->fresh && r->key != ChannelCh1 && r->key != ChannelCh2)
        m_measureTargets.push_back({r->key, r->Samples(), r->count, r->sampleRate, &r->frequency, &r->phase});
    m_pinlv.MeasureCombined(m_measureTargets);
    // The acknowledgement comes only after the last read of msg and still under the slot lock.
    m_consumed = true;
    m_ackCv.notify_all();
  }
  // From here on nothing reads the message.
  m_triggerTargets.clear();
  for (const auto& r : m_source.Records())
    m_triggerTargets.push_back({r->key, r->Samples(), r->count, r->fresh});
  m_trigger.Apply(m_triggerTargets);
  m_boxing.Dispatch(m_source.Records());
  // Clearing fresh after dispatch keeps a later block from dispatching a record again unless it is
  // marked fresh anew.
  for (const auto& r : m_source.Records()) r->fresh = false;
  m_processed.fetch_add(1, std::memory_order_relaxed);
}

bool SbqCalCenterMng::RegisterFiltered(int32_t key, std::shared_ptr<CBasicFilter> filter, void* user,
                                       FilterCallbackFn fn) {
  std::lock_guard<std::recursive_mutex> manager(m_lock);
  return m_filter.Register(key, std::move(filter), user, fn);
}

void SbqCalCenterMng::UnregisterFiltered(int32_t key, const CBasicFilter* filter, void* user) {
  std::lock_guard<std::recursive_mutex> manager(m_lock);
  m_filter.Unregister(key, filter, user);
}

bool SbqCalCenterMng::RegisterSpectrum(int32_t key, std::shared_ptr<CBasicFilter> filter, int32_t type,
                                       int32_t window, int64_t fftLength, int64_t correlationLength,
                                       int64_t welchLength, int64_t segmentLength, void* user, PinyuCallbackFn fn) {
  std::lock_guard<std::recursive_mutex> manager(m_lock);
  return m_pinyu.Register(key, std::move(filter), type, window,
                          {fftLength, correlationLength, welchLength, segmentLength}, user, fn);
}

void SbqCalCenterMng::UnregisterSpectrum(int32_t key, const CBasicFilter* filter, int32_t type, int32_t window,
                                         int64_t fftLength, int64_t correlationLength, int64_t welchLength,
                                         int64_t segmentLength, void* user) {
  std::lock_guard<std::recursive_mutex> manager(m_lock);
  m_pinyu.Unregister(key, filter, type, window, {fftLength, correlationLength, welchLength, segmentLength}, user);
}
