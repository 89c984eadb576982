#pragma once
// A sound card that runs at the pace of a real one, made of ALSA's own
// plugins: the "default" capture device is the file plugin over the null
// device, reading its input from a FIFO. A feeder thread writes the signal
// into the FIFO one capture block at a time, at the signal's rate, into a
// pipe that holds several, so the capture's block reads wait for the next
// block as they would on a sound card. No frame is ever dropped: a capture
// that falls behind gets the stream late, never with a hole. The signal is a
// loop of interleaved stereo frames repeated without a seam (give it whole
// cycles).

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WriteWhole.h"

namespace paced {

// Writes the asoundrc and the FIFO into folder and points ALSA at them (once
// per process, before any ALSA use). Returns the FIFO's path.
inline std::string Setup(const std::string& folder) {
  static const std::string fifo = [&] {
    const std::string path = folder + "/capture.fifo";
    mkfifo(path.c_str(), 0600);
    std::ofstream rc(folder + "/asoundrc");
    rc << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n  infile \"" << path
       << "\"\n  format \"raw\"\n}\n";
    rc.close();
    const std::string config = std::string(snd_config_topdir()) + "/alsa.conf:" + folder + "/asoundrc";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    return path;
  }();
  return fifo;
}

// count frames of two sines (peak, frequency in Hz) at rate, interleaved
// left, right; whole seconds of whole-Hz sines loop without a seam.
inline std::vector<int16_t> TwoSines(int32_t rate, int64_t frames, double peak1, double f1, double peak2, double f2) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    v[2 * i] = static_cast<int16_t>(std::lround(peak1 * std::sin(2 * M_PI * f1 * i / rate)));
    v[2 * i + 1] = static_cast<int16_t>(std::lround(peak2 * std::sin(2 * M_PI * f2 * i / rate)));
  }
  return v;
}

class Feed {
 public:
  // Starts writing blocks of blockFrames frames of the loop, one every
  // blockFrames / rate seconds (later while the capture is behind and the
  // pipe is full).
  Feed(const std::string& fifo, int64_t blockFrames, int32_t rate, std::vector<int16_t> loop)
      : m_loop(std::move(loop)), m_blockFrames(blockFrames), m_rate(rate) {
    // Read and write: the FIFO opens at once and never reports a missing reader.
    m_fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd >= 0) fcntl(m_fd, F_SETPIPE_SZ, 1 << 20);
    m_thread = std::thread([this] { Run(); });
  }
  ~Feed() { Stop(); }
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  void Stop() {
    {
      std::lock_guard<std::mutex> g(m_quitLock);
      m_quit = true;
    }
    m_quitEvent.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  bool IsOpen() const { return m_fd >= 0; }
  int64_t BlocksWritten() const { return m_blocks.load(); }

 private:
  void Run() {
    const int64_t loopFrames = static_cast<int64_t>(m_loop.size() / 2);
    if (m_fd < 0 || loopFrames < 1) return;
    std::vector<int16_t> block(static_cast<size_t>(m_blockFrames) * 2);
    const auto start = std::chrono::steady_clock::now();
    int64_t position = 0;
    for (int64_t k = 0; !m_quit; ++k) {
      for (int64_t i = 0; i < m_blockFrames; ++i) {
        const int64_t p = (position + i) % loopFrames;
        block[2 * i] = m_loop[2 * p];
        block[2 * i + 1] = m_loop[2 * p + 1];
      }
      position = (position + m_blockFrames) % loopFrames;
      if (!WriteWhole(m_fd, block.data(), block.size() * sizeof(int16_t), m_quit)) break;
      ++m_blocks;
      const auto next = start + std::chrono::microseconds((k + 1) * m_blockFrames * 1000000 / m_rate);
      std::unique_lock<std::mutex> g(m_quitLock);
      m_quitEvent.wait_until(g, next, [this] { return m_quit.load(); });
    }
  }

  std::vector<int16_t> m_loop;
  int64_t m_blockFrames;
  int32_t m_rate;
  int m_fd = -1;
  std::mutex m_quitLock;
  std::condition_variable m_quitEvent;
  std::atomic<bool> m_quit{false};
  std::atomic<int64_t> m_blocks{0};
  std::thread m_thread;
};

}  // namespace paced
