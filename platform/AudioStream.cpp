/*
 * Runs one PCM stream on a worker thread that blocks in poll on two eventfds (quit and control)
 * plus the PCM's own descriptors, and on each wake-up moves frames through a one-block staging
 * buffer. Capture reads until the block is full and hands it to the owner's callback. Playback
 * asks the owner's refill for a block and writes it out, possibly over several wake-ups. The
 * owner's thread opens and starts the stream, requests pause or resume through the atomic
 * m_pauseWanted and the control eventfd, and closes by setting m_quitting, signalling the quit
 * eventfd and joining. Xruns are recovered and counted; any other negative result ends the worker
 * through Fail.
 */
#include "platform/AudioStream.h"

#include "platform/Log.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Reading an eventfd returns its counter and resets it to zero, so several Pause or Resume signals
// coalesce into one wake-up; the fd is non-blocking, so a read with nothing pending returns at
// once.
void DrainEventFd(int fd) {
  uint64_t v = 0;
  ssize_t r = read(fd, &v, sizeof v);
  (void)r;
}

// These two results are the only ones the worker recovers from instead of stopping.
bool IsXrun(int64_t err) { return err == -EPIPE || err == -ESTRPIPE; }

}  // namespace

AudioStream::AudioStream() = default;

AudioStream::~AudioStream() { Close(); }

int AudioStream::Open(AudioBackend& backend, const std::string& device, AudioDirection dir, const AudioFormat& format,
                      int64_t blockFrames) {
  // A second Open on an open stream is refused; the owner must Close first.
  if (m_pcm) return -EBUSY;
  if (blockFrames < 1 || format.blockAlign < 1) return -EINVAL;
  std::unique_ptr<AudioPcm> pcm;
  int err = backend.Open(device, dir, format, blockFrames, &pcm);
  if (err < 0) return err;
  if (!pcm) return -ENODEV;
  // The eventfds are made only after the backend opened. On any failure below, the local pcm is
  // released when it leaves scope, so the stream stays closed.
  m_quitFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_controlFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_quitFd < 0 || m_controlFd < 0) {
    err = -errno;
    if (m_quitFd >= 0) close(m_quitFd);
    if (m_controlFd >= 0) close(m_controlFd);
    m_quitFd = m_controlFd = -1;
    return err;
  }
  try {
    // The buffer holds exactly one block: 1024 frames at blockAlign 4 give 4096 bytes.
    m_staging.assign(static_cast<size_t>(blockFrames) * format.blockAlign, 0);
  } catch (...) {
    close(m_quitFd);
    close(m_controlFd);
    m_quitFd = m_controlFd = -1;
    return -ENOMEM;
  }
  // Members are set only after every step that can fail, so a failed Open leaves nothing half-set.
  m_pcm = std::move(pcm);
  m_dir = dir;
  m_format = format;
  m_blockFrames = blockFrames;
  m_staged = m_written = 0;
  m_quitting = false;
  m_pauseWanted = false;
  m_paused = false;
  m_xruns = 0;
  m_lastError = 0;
  return 0;
}

int AudioStream::StartCapture(CaptureFn onBlock, FaultFn onFault, void* user) {
  if (!m_pcm || m_dir != AudioDirection::Capture || m_worker.joinable()) return -EINVAL;
  m_onBlock = onBlock;
  m_onFault = onFault;
  m_user = user;
  // The PCM is started on the caller's thread before any worker exists, so a start error returns
  // here with no thread to join.
  int err = m_pcm->Start();
  if (err < 0) return err;
  return StartWorker();
}

int AudioStream::StartPlayback(RefillFn refill, FaultFn onFault, void* user, int prefillBlocks) {
  if (!m_pcm || m_dir != AudioDirection::Playback || m_worker.joinable() || !refill) return -EINVAL;
  m_refill = refill;
  m_onFault = onFault;
  m_user = user;
  // Each prefill block reuses the staging buffer. When the device takes only part of a block,
  // m_staged and m_written keep the unwritten tail, and the worker's first PlaybackStep writes it
  // before refilling. With prefillBlocks 2 and room for both, refill runs twice and m_written ends
  // equal to m_staged.
  for (int i = 0; i < prefillBlocks; ++i) {
    m_refill(m_user, m_staging.data(), m_blockFrames);
    m_staged = m_blockFrames;
    m_written = 0;
    int64_t n = m_pcm->Write(m_staging.data(), m_blockFrames);
    if (n == -EAGAIN) break;  // the worker queues it when there is room
    if (n < 0) return static_cast<int>(n);
    m_written = n;
    if (m_written < m_staged) break;
  }
  return StartWorker();
}

int AudioStream::StartWorker() {
  m_quitting = false;
  // std::thread reports a failure to start by an exception; none leaves here.
  try {
    m_worker = std::thread(&AudioStream::WorkerLoop, this);
  } catch (...) {
    return -EAGAIN;
  }
  return 0;
}

void AudioStream::Signal(int fd) {
  uint64_t one = 1;
  ssize_t r = write(fd, &one, sizeof one);
  (void)r;
}

// Only the request is recorded here. The worker compares it with its own m_paused at the top of
// its loop and calls ApplyPause, so the device is touched only on the worker thread.
bool AudioStream::Pause() {
  if (!m_worker.joinable()) return false;
  m_pauseWanted = true;
  Signal(m_controlFd);
  return true;
}

bool AudioStream::Resume() {
  if (!m_worker.joinable()) return false;
  m_pauseWanted = false;
  Signal(m_controlFd);
  return true;
}

// The quit eventfd wakes the worker out of poll, and m_quitting is also checked between reads, so
// a capture loop that keeps getting data still ends. Drop runs only after join, so the PCM is
// never used by two threads at once.
void AudioStream::Close() {
  if (m_worker.joinable()) {
    m_quitting = true;
    Signal(m_quitFd);
    m_worker.join();
  }
  if (m_pcm) {
    m_pcm->Drop();
    m_pcm.reset();
  }
  if (m_quitFd >= 0) close(m_quitFd);
  if (m_controlFd >= 0) close(m_controlFd);
  m_quitFd = m_controlFd = -1;
  m_staging.clear();
  m_staged = m_written = 0;
  m_pauseWanted = false;
}

const char* AudioStream::DirectionName() const {
  return m_dir == AudioDirection::Capture ? "capture" : "playback";
}

namespace {
// strerrordesc_np takes a positive errno and gives null for an unknown number, hence the fallback
// text.
const char* ErrorName(int err) {
  const char* text = strerrordesc_np(-err);
  return text ? text : "unknown error";
}
}  // namespace

// Logs an xrun and the outcome of its recovery; returns err.
int AudioStream::LogRecovery(int xrun, int err) const {
  // An -EPIPE xrun is an overrun for capture and an underrun for playback; -ESTRPIPE is a suspend.
  const char* what = xrun == -EPIPE ? (m_dir == AudioDirection::Capture ? "overrun" : "underrun") : "suspended";
  const auto count = static_cast<long long>(m_xruns.load());
  if (err < 0)
    Log(LogCategory::Audio, "%s: %s (xrun %lld); recovery failed: %s (%d)", DirectionName(), what, count,
        ErrorName(err), err);
  else
    Log(LogCategory::Audio, "%s: %s (xrun %lld); recovered", DirectionName(), what, count);
  return err;
}

void AudioStream::Fail(int err) {
  Log(LogCategory::Audio, "%s: the stream stops: %s (%d)", DirectionName(), ErrorName(err), err);
  m_lastError = err;
  if (m_onFault) m_onFault(m_user, err);
}

// The quit and control eventfds always sit at fds[0] and fds[1], so the PCM's descriptors start at
// index 2. While paused, only the two eventfds are polled, and the wait has no timeout.
void AudioStream::WorkerLoop() {
  std::vector<pollfd> fds;
  for (;;) {
    bool pause = m_pauseWanted.load();
    if (pause != m_paused) ApplyPause(pause);
    fds.clear();
    fds.push_back({m_quitFd, POLLIN, 0});
    fds.push_back({m_controlFd, POLLIN, 0});
    int npcm = 0;
    if (!m_paused) {
      npcm = m_pcm->PollDescriptors(fds);
      if (npcm < 0) {
        Fail(npcm);
        return;
      }
    }
    int r = poll(fds.data(), fds.size(), -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(-errno);
      return;
    }
    // Quit is checked before control and before the PCM, so a close wins over a pending pause
    // change or pending data.
    if (fds[0].revents || m_quitting.load()) break;
    // A control signal only restarts the loop, whose top then applies the requested pause state.
    if (fds[1].revents) {
      DrainEventFd(m_controlFd);
      continue;
    }
    if (m_paused) continue;
    unsigned short revents = 0;
    int err = m_pcm->PollRevents(fds.data() + 2, npcm, &revents);
    if (err < 0) {
      Fail(err);
      return;
    }
    if (!revents) continue;
    err = m_dir == AudioDirection::Capture ? CaptureStep() : PlaybackStep();
    if (err < 0) {
      Fail(err);
      return;
    }
    if (m_quitting.load()) break;
  }
  // Only the quit breaks reach this point, since fatal errors return earlier. An unpaused capture
  // stream reads what remains and hands on its part-filled block; a paused one already discarded
  // it.
  if (m_dir == AudioDirection::Capture && !m_paused) FinishCapture();
}

// Pausing drops the device's queued frames and, for capture, the partial block. Resuming prepares
// the PCM again, and a capture stream is also started again, as StartCapture did.
void AudioStream::ApplyPause(bool pause) {
  if (pause) {
    m_pcm->Drop();
    if (m_dir == AudioDirection::Capture) m_staged = 0;
  } else {
    m_pcm->Prepare();
    if (m_dir == AudioDirection::Capture) m_pcm->Start();
  }
  m_paused = pause;
}

void AudioStream::HandOnStaged() {
  if (m_staged > 0 && m_onBlock) m_onBlock(m_user, m_staging.data(), m_staged);
  m_staged = 0;
}

// Reads into the free tail of the block until the device has nothing more (-EAGAIN or 0). With
// blockFrames 256 and 200 staged, the read asks for 56 frames; if it gets all 56, the block is
// handed on and the next read fills it from offset 0.
int AudioStream::CaptureStep() {
  const int64_t ba = m_format.blockAlign;
  for (;;) {
    int64_t n = m_pcm->Read(m_staging.data() + m_staged * ba, m_blockFrames - m_staged);
    if (n == -EAGAIN || n == 0) return 0;
    if (IsXrun(n)) {
      // Samples were lost: no block spans the gap.
      ++m_xruns;
      // The frames before the xrun are handed on as a short block rather than joined to frames
      // from after the gap.
      HandOnStaged();
      int err = LogRecovery(static_cast<int>(n), m_pcm->Recover(static_cast<int>(n)));
      if (err < 0) return err;
      err = m_pcm->Start();
      if (err < 0 && err != -EBADFD) return err;  // -EBADFD: it started by itself
      return 0;
    }
    if (n < 0) return static_cast<int>(n);
    m_staged += n;
    if (m_staged >= m_blockFrames) {
      m_staged = m_blockFrames;
      HandOnStaged();
    }
    // A device that always has data (a plugin without a clock) must still stop.
    if (m_quitting.load()) return 0;
  }
}

// One last non-blocking read fills what it can. A negative or zero result is ignored, and whatever
// was staged is still handed on.
void AudioStream::FinishCapture() {
  const int64_t ba = m_format.blockAlign;
  if (m_staged < m_blockFrames) {
    int64_t n = m_pcm->Read(m_staging.data() + m_staged * ba, m_blockFrames - m_staged);
    if (n > 0) m_staged += n;
  }
  HandOnStaged();
}

// A refill happens only once the staged block is fully written; then the block's unwritten tail is
// written. After a recovered xrun, the same unwritten frames are tried again.
int AudioStream::PlaybackStep() {
  const int64_t ba = m_format.blockAlign;
  for (;;) {
    if (m_written >= m_staged) {
      m_refill(m_user, m_staging.data(), m_blockFrames);
      m_staged = m_blockFrames;
      m_written = 0;
    }
    int64_t n = m_pcm->Write(m_staging.data() + m_written * ba, m_staged - m_written);
    if (n == -EAGAIN || n == 0) return 0;
    if (IsXrun(n)) {
      ++m_xruns;
      int err = LogRecovery(static_cast<int>(n), m_pcm->Recover(static_cast<int>(n)));
      if (err < 0) return err;
      continue;
    }
    if (n < 0) return static_cast<int>(n);
    m_written += n;
    // One refill per wake-up: the next block is made when the device has room.
    if (m_written >= m_staged) return 0;
  }
}
