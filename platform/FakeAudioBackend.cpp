/*
 * Simulates a sound card in memory. Each Open makes a shared Device, holding queued capture bytes,
 * an allowance of playback frames, queued errors and counters, together with a FakePcm that the
 * stream under test drives. The test feeds or allows through Device while the worker reads or
 * writes through FakePcm; both lock the Device's mutex. Every change recomputes readiness, which
 * sets or clears the eventfd the worker polls and wakes the test's waits. The backend records the
 * last device, name, query direction and open count for inspection.
 */
#include "platform/FakeAudioBackend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

// The eventfd starts at zero, so the device polls as not ready until something is fed or allowed.
FakeAudioBackend::Device::Device(AudioDirection dir, const AudioFormat& format, int64_t blockFrames)
    : m_dir(dir), m_format(format), m_blockFrames(blockFrames), m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FakeAudioBackend::Device::~Device() {
  if (m_fd >= 0) close(m_fd);
}

// Keeps the eventfd readable exactly while data, room or an error is pending. It writes 1 when
// readiness appears and reads the counter back to zero when readiness goes, and m_signalled stops
// a second write from raising the count. It also wakes every waiter, so the wait helpers re-check
// after each change.
void FakeAudioBackend::Device::UpdateReadiness() {
  bool ready = m_dir == AudioDirection::Capture ? (!m_input.empty() || !m_errors.empty())
                                                : (m_allowed > 0 || !m_errors.empty());
  if (ready && !m_signalled) {
    uint64_t one = 1;
    if (write(m_fd, &one, sizeof one) == sizeof one) m_signalled = true;
  } else if (!ready && m_signalled) {
    uint64_t v = 0;
    if (read(m_fd, &v, sizeof v) == sizeof v) m_signalled = false;
  }
  m_changed.notify_all();
}

void FakeAudioBackend::Device::Feed(const void* bytes, size_t size) {
  std::lock_guard<std::mutex> g(m_lock);
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  m_input.insert(m_input.end(), p, p + size);
  UpdateReadiness();
}

void FakeAudioBackend::Device::FeedError(int err) {
  std::lock_guard<std::mutex> g(m_lock);
  // The error is tied to the offset where the input fed so far ends, so it comes only after every
  // earlier byte has been read. After 16 bytes fed and 8 consumed, offset 16 is recorded.
  m_errors.emplace_back(m_consumed + m_input.size(), err);
  UpdateReadiness();
}

void FakeAudioBackend::Device::Allow(int64_t frames) {
  std::lock_guard<std::mutex> g(m_lock);
  m_allowed += frames;
  UpdateReadiness();
}

void FakeAudioBackend::Device::WriteError(int err) {
  std::lock_guard<std::mutex> g(m_lock);
  // Playback errors carry offset 0 and are returned by the next write.
  m_errors.emplace_back(0, err);
  UpdateReadiness();
}

std::vector<uint8_t> FakeAudioBackend::Device::Written() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_written;
}

bool FakeAudioBackend::Device::WaitWritten(size_t bytes, int timeoutMs) const {
  std::unique_lock<std::mutex> g(m_lock);
  return m_changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return m_written.size() >= bytes; });
}

bool FakeAudioBackend::Device::WaitDrained(int timeoutMs) const {
  std::unique_lock<std::mutex> g(m_lock);
  return m_changed.wait_for(g, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_input.empty() && m_errors.empty(); });
}

bool FakeAudioBackend::Device::IsClosed() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_closed;
}

int FakeAudioBackend::Device::StartCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_starts;
}

int FakeAudioBackend::Device::DropCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_drops;
}

class FakePcm : public AudioPcm {
 public:
  explicit FakePcm(std::shared_ptr<FakeAudioBackend::Device> d) : m_d(std::move(d)) {}
  // Closing marks the device closed but keeps its queues, since the test may still hold the Device
  // from LastDevice.
  ~FakePcm() override {
    std::lock_guard<std::mutex> g(m_d->m_lock);
    m_d->m_closed = true;
    m_d->m_changed.notify_all();
  }

  int PollDescriptors(std::vector<pollfd>& fds) override {
    fds.push_back({m_d->m_fd, POLLIN, 0});
    return 1;
  }
  // The one eventfd is readable both for capture data and for playback room, so its POLLIN becomes
  // the event that the stream's direction expects.
  int PollRevents(pollfd* fds, int count, unsigned short* revents) override {
    *revents = 0;
    if (count >= 1 && (fds[0].revents & POLLIN))
      *revents = m_d->m_dir == AudioDirection::Capture ? POLLIN : POLLOUT;
    return 0;
  }
  int Start() override {
    std::lock_guard<std::mutex> g(m_d->m_lock);
    ++m_d->m_starts;
    return 0;
  }
  int Prepare() override { return 0; }
  int Drop() override {
    std::lock_guard<std::mutex> g(m_d->m_lock);
    ++m_d->m_drops;
    return 0;
  }
  // Only the two xrun results recover; any other error is returned as it is, and the worker treats
  // it as fatal.
  int Recover(int err) override { return (err == -EPIPE || err == -ESTRPIPE) ? 0 : err; }

  int64_t Read(void* frames, int64_t count) override {
    std::lock_guard<std::mutex> g(m_d->m_lock);
    auto& d = *m_d;
    // An error due at or before the consumed offset is returned before any further bytes.
    if (!d.m_errors.empty() && d.m_errors.front().first <= d.m_consumed) {
      int err = d.m_errors.front().second;
      d.m_errors.pop_front();
      d.UpdateReadiness();
      return err;
    }
    const size_t ba = d.m_format.blockAlign;
    size_t limit = d.m_input.size();
    // Reading stops at the next error's offset and takes whole frames only: with 10 bytes queued
    // and blockAlign 4, two frames are read and 2 bytes stay queued.
    if (!d.m_errors.empty()) limit = std::min(limit, d.m_errors.front().first - d.m_consumed);
    size_t n = std::min<size_t>(static_cast<size_t>(count), limit / ba);
    if (n == 0) {
      d.UpdateReadiness();
      return -EAGAIN;
    }
    std::copy_n(d.m_input.begin(), n * ba, static_cast<uint8_t*>(frames));
    d.m_input.erase(d.m_input.begin(), d.m_input.begin() + n * ba);
    d.m_consumed += n * ba;
    d.UpdateReadiness();
    return static_cast<int64_t>(n);
  }

  int64_t Write(const void* frames, int64_t count) override {
    std::lock_guard<std::mutex> g(m_d->m_lock);
    auto& d = *m_d;
    if (!d.m_errors.empty()) {
      int err = d.m_errors.front().second;
      d.m_errors.pop_front();
      d.UpdateReadiness();
      return err;
    }
    // At most the allowance is taken. With count 256 and 100 allowed, 100 frames are written and
    // the allowance drops to 0, which clears the eventfd until the test allows more.
    int64_t n = std::min(count, d.m_allowed);
    if (n <= 0) {
      d.UpdateReadiness();
      return -EAGAIN;
    }
    const uint8_t* p = static_cast<const uint8_t*>(frames);
    d.m_written.insert(d.m_written.end(), p, p + n * d.m_format.blockAlign);
    d.m_allowed -= n;
    d.UpdateReadiness();
    return n;
  }

  int64_t BufferFrames() const override { return 2 * m_d->m_blockFrames; }

 private:
  std::shared_ptr<FakeAudioBackend::Device> m_d;
};

int FakeAudioBackend::Open(const std::string& device, AudioDirection dir, const AudioFormat& format,
                           int64_t blockFrames, std::unique_ptr<AudioPcm>* pcm) {
  // An unset check accepts every open. A negative result returns before any device is made, so
  // LastDevice and OpenCount stay unchanged.
  int err = check ? check(device, dir, format) : 0;
  if (err < 0) return err;
  auto d = std::make_shared<Device>(dir, format, blockFrames);
  pcm->reset(new FakePcm(d));
  std::lock_guard<std::mutex> g(m_lock);
  m_last = d;
  m_lastName = device;
  ++m_opens;
  // Wakes WaitOpened callers once the count has risen.
  m_opened.notify_all();
  return 0;
}

int FakeAudioBackend::QueryFormat(const std::string& device, AudioDirection dir, const AudioFormat& format) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_lastQuery = dir;
  }
  // Positive results from check are reported as 0, since a query answers only 0 or a negative
  // error.
  int err = check ? check(device, dir, format) : 0;
  return err < 0 ? err : 0;
}

std::string FakeAudioBackend::ErrorText(int err) const {
  if (err == 0) return {};
  std::string s = std::strerror(-err);
  if (s.size() > 256) s.resize(256);
  return s;
}

std::shared_ptr<FakeAudioBackend::Device> FakeAudioBackend::LastDevice() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_last;
}

int FakeAudioBackend::OpenCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_opens;
}

bool FakeAudioBackend::WaitOpened(int n, int timeoutMs) const {
  std::unique_lock<std::mutex> g(m_lock);
  return m_opened.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return m_opens >= n; });
}

std::string FakeAudioBackend::LastDeviceName() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_lastName;
}

AudioDirection FakeAudioBackend::LastQueryDirection() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_lastQuery;
}
