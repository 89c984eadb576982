#pragma once
// The oscilloscope's calculation pipeline. Sources hand every block to
// SubmitBlock on their own thread; the calculation thread measures frequency
// and phase, copies the subscribed channels into records, forms the combined
// channels and acknowledges (the sink waits at most 500 ms and withdraws the
// block before it returns), then aligns the records on the software trigger
// and dispatches them: waveform dispatch -> filter stage -> consumers
// (waveform and Lissajous views, spectrum computations -> analysis views).
// Consumers run on the calculation thread under the manager lock.
//
// Subscriptions change on the UI thread under the manager lock: the Register/
// Unregister calls below take it; a consumer changing several subscriptions in
// one step holds Lock()/Unlock() (re-entrant) around direct calls of
// GetFilterCenter() / GetPinyuCenter(). No consumer may change subscriptions
// from inside its callback, and nobody takes the manager lock while holding a
// lock that a consumer takes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dsp/SbqBoxingCalCenter.h"
#include "dsp/SbqChufaCalCenter.h"
#include "dsp/SbqFilterCalCenter.h"
#include "dsp/SbqNeichaCalCenter.h"
#include "dsp/SbqPinlvCalCenter.h"
#include "dsp/SbqPinyuCalCenter.h"
#include "dsp/SbqSourceCenter.h"

class SbqCalCenterMng {
 public:
  static constexpr int kAcknowledgeMs = 500;
  static constexpr int kStopWaitMs = 3000;

  SbqCalCenterMng();  // starts the calculation thread
  virtual ~SbqCalCenterMng();  // stops and joins it
  SbqCalCenterMng(const SbqCalCenterMng&) = delete;
  SbqCalCenterMng& operator=(const SbqCalCenterMng&) = delete;

  // From any source thread, one sink at a time. True when the pipeline took
  // the block within 500 ms. On return nothing reads msg any more; its
  // entries carry the measured frequency and phase when it was taken.
  bool SubmitBlock(WaveUpdateMsg& msg);

  bool RegisterFiltered(int32_t key, std::shared_ptr<CBasicFilter> filter, void* user, FilterCallbackFn fn);
  void UnregisterFiltered(int32_t key, const CBasicFilter* filter, void* user);
  bool RegisterSpectrum(int32_t key, std::shared_ptr<CBasicFilter> filter, int32_t type, int32_t window,
                        int64_t fftLength, int64_t correlationLength, int64_t welchLength, int64_t segmentLength,
                        void* user, PinyuCallbackFn fn);
  void UnregisterSpectrum(int32_t key, const CBasicFilter* filter, int32_t type, int32_t window, int64_t fftLength,
                          int64_t correlationLength, int64_t welchLength, int64_t segmentLength, void* user);

  void Lock() { m_lock.lock(); }
  void Unlock() { m_lock.unlock(); }
  SbqChufaCalCenter& GetTrigger() { return m_trigger; }

  // The stages, for callers holding Lock().
  SbqFilterCalCenter& GetFilterCenter() { return m_filter; }
  SbqPinyuCalCenter& GetPinyuCenter() { return m_pinyu; }
  const SbqSourceCenter& GetSourceCenter() const { return m_source; }
  SbqNeichaCalCenter& GetInterpolation() { return m_neicha; }

  // Data wake-ups that found a block and dispatched it.
  int64_t ProcessedBlocks() const { return m_processed.load(std::memory_order_relaxed); }
  bool ThreadRunning() const { return m_thread.joinable(); }

 private:
  static void ThreadProc(SbqCalCenterMng* self);
  void ProcessBlock();

  // Stages, in construction order.
  SbqPinlvCalCenter m_pinlv;
  SbqSourceCenter m_source;
  SbqNeichaCalCenter m_neicha;
  SbqChufaCalCenter m_trigger;
  SbqBoxingCalCenter m_boxing{&m_source};
  SbqFilterCalCenter m_filter{&m_boxing};
  SbqPinyuCalCenter m_pinyu{&m_filter};

  std::recursive_mutex m_lock;  // the manager lock

  // Quit and data events (auto-reset), and the thread's end.
  std::mutex m_eventLock;
  std::condition_variable m_eventCv;
  bool m_quit = false;
  bool m_data = false;
  bool m_threadDone = false;

  // The hand-off.
  std::mutex m_handoffLock;  // one sink at a time
  std::mutex m_slotLock;
  std::condition_variable m_ackCv;
  WaveUpdateMsg* m_slot = nullptr;
  bool m_consumed = false;

  std::vector<SbqMeasureTarget> m_measureTargets;  // work lists, reused
  std::vector<SbqTriggerTarget> m_triggerTargets;
  std::atomic<int64_t> m_processed{0};

  std::thread m_thread;  // last: started when everything else exists
};
