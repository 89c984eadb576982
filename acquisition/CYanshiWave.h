#pragma once
// The demo source: lets the oscilloscope run without hardware. Two wave
// synthesisers, one for "CH1" and one for "CH2", make one block per active
// channel every period on a worker thread; the blocks go to the sink like
// those of any other source (SampleType 0x4000A, rate = that synthesiser's
// sample rate). Every block starts at sample 0 of its waves, so the picture
// stands still.
//
// The owner's thread starts and stops the channels and edits the
// synthesisers (each guarded by its own lock). The worker makes and delivers
// the blocks under the source lock (lock order: source lock, then a
// synthesiser's lock). Stopping the last channel joins the worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "dsp/CBasicCreatWave.h"
#include "wavedata/WaveUpdateMsg.h"

class CYanshiWave {
 public:
  CYanshiWave(void* user, WaveSinkCallback sink);
  ~CYanshiWave();  // stops both channels, empties both synthesisers
  CYanshiWave(const CYanshiWave&) = delete;
  CYanshiWave& operator=(const CYanshiWave&) = delete;

  // Allocates the channel's block buffer, starts the worker unless a channel
  // already runs, and switches the channel on. False (channel off) when the
  // buffer cannot be allocated, the block length is below 1, or the worker
  // cannot be started (after the message "启动线程失败！  <errno>").
  bool StartCh1();
  bool StartCh2();
  // Switches the channel off; with both off the worker is stopped and joined.
  void StopCh1();
  void StopCh2();

  // The phase of CH2's first component wave (nothing when it has none).
  void SetPhaseDifference(int32_t degrees);

  bool IsCh1On() const { return m_ch1On.load(); }
  bool IsCh2On() const { return m_ch2On.load(); }
  bool IsWorkerRunning() const { return m_worker.joinable(); }
  // The synthesiser of channel 1 ("CH1") or 2 ("CH2").
  CBasicCreatWave& Synth(int channel) { return channel == 2 ? m_ch2Wave : m_ch1Wave; }
  // Runs edit on the channel's synthesiser under the source lock, so that no
  // block is made from a list that is only half replaced (the synthesiser's
  // own lock guards each single change only).
  void EditSynth(int channel, const std::function<void(CBasicCreatWave&)>& edit);

  // Settings. The period is read by the worker at every wait; the block
  // length takes effect at the next start of a channel.
  std::atomic<int32_t> m_samplesPerBlock{10000};
  std::atomic<int32_t> m_periodMs{500};

  CBasicCreatWave m_ch1Wave;
  CBasicCreatWave m_ch2Wave;

  // The shortest wait between blocks: a period of 0 would make the worker
  // spin, delivering blocks without pause.
  static constexpr int32_t kMinPeriodMs = 10;
  static int32_t EffectivePeriodMs(int32_t periodMs);

 private:
  bool StartChannel(int channel);
  void StopChannel(int channel);
  bool StartThread();
  void StopThread();
  void WorkerThread();
  void GenerateBlocks();

  std::atomic<bool> m_ch1On{false};
  std::atomic<bool> m_ch2On{false};
  uint32_t m_sequence = 1;  // under the source lock
  std::thread m_worker;
  std::mutex m_quitLock;
  std::condition_variable m_quitEvent;
  bool m_quit = false;
  void* m_user;
  WaveSinkCallback m_sink;
  std::vector<int32_t> m_ch1Block;
  std::vector<int32_t> m_ch2Block;
  std::mutex m_lock;  // the source lock
};
