#pragma once
// One sound-card stream with its worker thread: the worker polls the PCM and a
// quit eventfd, moves whole blocks of interleaved frames between the PCM and
// its owner, recovers from xruns (and counts them), and ends on a fatal error.
// Close is bounded: quit, join, drop, close. Nothing is ever ended by force;
// the only waits of a stop are the worker's current owner callback (a sink or
// a refill), which the owner keeps short.
//
// Open, Start*, Pause, Resume and Close are called by the owner's thread; the
// callbacks run on the worker.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioBackend.h"

class AudioStream {
 public:
  // Capture: one whole block of interleaved frames; count is shorter only for
  // the part-filled block handed on at an xrun and at the stop.
  using CaptureFn = void (*)(void* user, const void* frames, int64_t count);
  // Playback: fill one whole block of interleaved frames.
  using RefillFn = void (*)(void* user, void* frames, int64_t count);
  // The stream stopped on a fatal error (worker thread; no further callbacks).
  using FaultFn = void (*)(void* user, int err);

  AudioStream();
  ~AudioStream();  // Close()
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // Opens device on backend; blocks of blockFrames frames (>= 1). 0 or a
  // negative error (the stream stays closed).
  int Open(AudioBackend& backend, const std::string& device, AudioDirection dir, const AudioFormat& format,
           int64_t blockFrames);
  bool IsOpen() const { return m_pcm != nullptr; }

  // Starts capture and the worker. 0 or a negative error.
  int StartCapture(CaptureFn onBlock, FaultFn onFault, void* user);
  // Fills and queues prefillBlocks blocks on the calling thread, then starts
  // the worker, which refills one block each time the device has room for it.
  int StartPlayback(RefillFn refill, FaultFn onFault, void* user, int prefillBlocks = 2);

  // Pause drops what the device holds (and a part-filled capture block);
  // Resume restarts the stream. Both are carried out by the worker and answer
  // false when no worker runs.
  bool Pause();
  bool Resume();
  bool IsPaused() const { return m_pauseWanted.load(); }

  // Quit, join, drop, close. A capture stream first reads what the device
  // holds for the current block and hands the part-filled block on (worker).
  // Nothing when closed.
  void Close();

  int64_t XrunCount() const { return m_xruns.load(); }
  // The fatal error that ended the worker, 0 when none.
  int LastError() const { return m_lastError.load(); }
  int64_t BlockFrames() const { return m_blockFrames; }
  const AudioFormat& Format() const { return m_format; }

 private:
  int StartWorker();
  void WorkerLoop();
  int CaptureStep();
  int PlaybackStep();
  void ApplyPause(bool pause);
  void FinishCapture();
  void HandOnStaged();
  void Fail(int err);
  void Signal(int fd);
  // Log lines (category audio).
  const char* DirectionName() const;
  int LogRecovery(int xrun, int err) const;

  std::unique_ptr<AudioPcm> m_pcm;
  AudioDirection m_dir = AudioDirection::Capture;
  AudioFormat m_format;
  int64_t m_blockFrames = 0;
  std::vector<uint8_t> m_staging;  // one block
  int64_t m_staged = 0;            // capture: frames read into the block; playback: frames filled
  int64_t m_written = 0;           // playback: frames of the staged block already queued

  CaptureFn m_onBlock = nullptr;
  RefillFn m_refill = nullptr;
  FaultFn m_onFault = nullptr;
  void* m_user = nullptr;

  std::thread m_worker;
  int m_quitFd = -1;
  int m_controlFd = -1;
  std::atomic<bool> m_quitting{false};
  std::atomic<bool> m_pauseWanted{false};
  bool m_paused = false;  // worker's own state
  std::atomic<int64_t> m_xruns{0};
  std::atomic<int> m_lastError{0};
};
