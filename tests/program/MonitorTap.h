#pragma once
// A second ALSA client on the bench's sink: captures "default" (the sink's
// monitor) at 48 kHz, 16-bit stereo with alsa-lib itself, on its own thread,
// keeping every frame from its start to its stop: what the generator played,
// as the other capturing clients hear it. It counts its own overruns (a tap
// that lost frames is no reference).

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MonitorTap {
 public:
  MonitorTap() = default;
  ~MonitorTap() { Stop(); }
  MonitorTap(const MonitorTap&) = delete;
  MonitorTap& operator=(const MonitorTap&) = delete;

  // Opens "default" for capture and starts the thread; false (with Error())
  // when the device does not open as asked.
  bool Start() {
    int err = snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_CAPTURE, 0);
    if (err == 0)
      err = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 0, 500000);
    if (err < 0) {
      m_error = snd_strerror(err);
      if (m_pcm) snd_pcm_close(m_pcm);
      m_pcm = nullptr;
      return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
  }
  void Stop() {
    m_quit = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_pcm) snd_pcm_close(m_pcm);
    m_pcm = nullptr;
  }
  // Interleaved frames so far.
  std::vector<int16_t> Frames() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames;
  }
  int64_t FrameCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<int64_t>(m_frames.size() / 2);
  }
  int64_t Overruns() const { return m_overruns.load(); }
  const std::string& Error() const { return m_error; }

 private:
  void Run() {
    std::vector<int16_t> block(2 * 2400);
    while (!m_quit) {
      const snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, block.data(), 2400);
      if (got == -EPIPE || got == -ESTRPIPE) {
        ++m_overruns;
        if (snd_pcm_recover(m_pcm, static_cast<int>(got), 1) < 0) return;
        continue;
      }
      if (got < 0) {
        if (got == -EAGAIN || got == -EINTR) continue;
        return;
      }
      std::lock_guard<std::mutex> g(m_lock);
      m_frames.insert(m_frames.end(), block.begin(), block.begin() + 2 * got);
    }
  }

  snd_pcm_t* m_pcm = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_quit{false};
  std::atomic<int64_t> m_overruns{0};
  mutable std::mutex m_lock;
  std::vector<int16_t> m_frames;
  std::string m_error;
};
