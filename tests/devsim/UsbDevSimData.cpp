/*
 * Answers the host's commands once the handshake is done and sends sine data frames. The Simulator
 * hook hands bytes to OnHostBytes on the simulator's thread. OnHostBytes cuts them into full or
 * small commands, logs each under m_lock, and replies through Put. Recorder streaming runs on its
 * own thread in Stream until StopStream. Both threads write through Put under m_writeLock, and
 * WriteDataFrame applies the garbage, split and stop-mid-frame switches and counts only frames
 * sent whole.
 */
#include "UsbDevSimData.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>

namespace devsim {

namespace {

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

// A xorshift step on the state in place; a zero state stays zero, which is why the constructor
// turns a zero seed into 1.
uint32_t NextRandom(uint32_t& s) {
  s ^= s << 13, s ^= s >> 17, s ^= s << 5;
  return s;
}

}  // namespace

uint8_t SineByte(const Wave& w, int64_t index, uint32_t rate, bool isSigned) {
  const double pi = 3.14159265358979323846;
  const double t = rate ? static_cast<double>(index) / rate : 0.0;
  // With amplitude 100, 1000 Hz and a rate of 4000, index 1 is a quarter period, giving round(100
  // × 1) = 100. That is sent as 0x64 when signed, or as 228 when unsigned.
  long v = std::lround(w.amplitude * std::sin(2 * pi * w.frequency * t));
  v = v > 127 ? 127 : (v < -127 ? -127 : v);
  return isSigned ? static_cast<uint8_t>(static_cast<int8_t>(v)) : static_cast<uint8_t>(v + 128);
}

DataDevice::DataDevice(Simulator& sim, int masterFd, const Config& config, DataConfig data)
    : m_sim(sim),
      m_fd(masterFd), m_config(config), m_data(std::move(data)), m_rng(m_data.seed ? m_data.seed : 1) {
  // The hook captures this, so the simulator must be stopped before the device goes away; Halt
  // does that first.
  m_sim.onHostBytes = [this](Simulator&, const uint8_t* b, size_t n) { OnHostBytes(b, n); };
}

DataDevice::~DataDevice() { Halt(); }

void DataDevice::Halt() {
  // The flags are set first so Put gives up and no new frame starts while the simulator thread and
  // then the stream are joined.
  m_halted = true;
  m_silent = true;
  m_sim.Stop();
  StopStream();
}

std::vector<std::vector<uint8_t>> DataDevice::Commands() {
  std::lock_guard<std::mutex> g(m_lock);
  // Returns a copy, so the caller can read it while commands keep arriving.
  return m_commands;
}

size_t DataDevice::CommandCount() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_commands.size();
}

void DataDevice::OnHostBytes(const uint8_t* bytes, size_t count) {
  m_in.insert(m_in.end(), bytes, bytes + count);
  for (;;) {
    if (m_config.small) {
      if (m_in.size() < 6) return;
      // Bytes that cannot start a small command are dropped one at a time.
      if (m_in[0] != 0xFF) {
        m_in.erase(m_in.begin());
        continue;
      }
      std::vector<uint8_t> c(m_in.begin(), m_in.begin() + 6);
      m_in.erase(m_in.begin(), m_in.begin() + 6);
      OnSmallCommand(c);
    } else {
      if (m_in.size() < 3) return;
      if (m_in[1] != 0xFF) {
        m_in.erase(m_in.begin());
        continue;
      }
      // Code 8 carries a four-byte rate, making the command 11 bytes; every other code takes 8.
      const size_t length = m_in[2] == 8 ? 11 : 8;
      if (m_in.size() < length) return;
      std::vector<uint8_t> c(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(length));
      m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(length));
      OnFullCommand(c);
    }
  }
}

std::vector<uint8_t> DataDevice::ScopeFrame(uint32_t rate, int64_t steps, uint32_t blockBytesExtra) const {
  const ScopeBlock& b = m_config.scope;
  // Two channels of one byte per step, so 4096 steps make 8192 sample bytes.
  const uint32_t bytes = static_cast<uint32_t>(steps * 2);
  std::vector<uint8_t> v = {2, static_cast<uint8_t>(b.ids.size())};
  v.insert(v.end(), b.ids.begin(), b.ids.end());
  Put32(v, m_data.scopeGain[0]), Put32(v, m_data.scopeGain[1]);
  Put32(v, m_data.scopeOffset[0]), Put32(v, m_data.scopeOffset[1]);
  // blockBytesExtra makes the declared block size exceed the sample bytes actually sent.
  Put32(v, bytes + blockBytesExtra);
  v.push_back(0), v.push_back(0);
  Put32(v, bytes);
  v.reserve(v.size() + bytes);
  for (int64_t i = 0; i < steps; ++i)
    for (int ch = 0; ch < 2; ++ch) v.push_back(SineByte(m_data.wave[ch], i, rate, b.isSigned == 1));
  return v;
}

std::vector<uint8_t> DataDevice::RecorderFrame(int64_t first, int64_t steps) const {
  const RecorderBlock& b = m_config.recorder;
  // Uses the commanded rate, or when none is set the last listed rate, or 1000 when no rates are
  // listed.
  const uint32_t rate = m_rate ? m_rate.load() : (b.rates.empty() ? 1000 : b.rates.back());
  std::vector<uint8_t> v = {4, static_cast<uint8_t>(b.ids.size())};
  v.insert(v.end(), b.ids.begin(), b.ids.end());
  Put32(v, m_data.recorderGain[0]), Put32(v, m_data.recorderGain[1]);
  Put32(v, static_cast<uint32_t>(steps * 2));
  for (int64_t i = first; i < first + steps; ++i)
    for (int ch = 0; ch < 2; ++ch) v.push_back(SineByte(m_data.wave[ch], i, rate, b.isSigned == 1));
  return v;
}

std::vector<uint8_t> DataDevice::SmallFrame(int64_t steps) const {
  const std::vector<uint8_t>& ids = m_data.smallIds;
  bool listed[2] = {false, false};
  // Ids other than 1 and 2 are listed and counted but get no gain or offset of their own.
  for (uint8_t id : ids)
    if (id == 1 || id == 2) listed[id - 1] = true;
  std::vector<uint8_t> v = {static_cast<uint8_t>(ids.size())};
  v.insert(v.end(), ids.begin(), ids.end());
  for (int ch = 0; ch < 2; ++ch)
    if (listed[ch]) Put32(v, m_data.scopeGain[ch]);
  for (int ch = 0; ch < 2; ++ch)
    if (listed[ch]) Put32(v, m_data.scopeOffset[ch]);
  Put32(v, static_cast<uint32_t>(steps * static_cast<int64_t>(ids.size())));
  for (int64_t i = 0; i < steps; ++i)
    for (size_t k = 0; k < ids.size(); ++k) {
      // bytes in channel order, CH1 first
      const int ch = (listed[0] && k == 0) ? 0 : 1;
      v.push_back(SineByte(m_data.wave[ch], i, m_config.rate, m_config.isSigned == 1));
    }
  return v;
}

bool DataDevice::WriteDataFrame(const std::vector<uint8_t>& frame, bool small) {
  if (m_silent) return false;
  if (m_data.garbageBetweenFrames) {
    const std::vector<uint8_t> junk = small ? std::vector<uint8_t>{0x00, 0x55, 0x33} : std::vector<uint8_t>{0x00, 0x55, 0x99};
    if (!Put(junk)) return false;
  }
  const int index = m_frames;
  // Once m_frames reaches stopMidFrameAfter, half the frame goes out and the device falls silent
  // for good; with 2, frames 0 and 1 go out whole and the third is cut.
  if (m_data.stopMidFrameAfter >= 0 && index >= m_data.stopMidFrameAfter) {
    m_silent = true;
    Put(std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2)));
    return false;
  }
  bool ok = true;
  if (!m_data.splitFrames) {
    ok = Put(frame);
  } else {
    size_t at = 0;
    while (ok && at < frame.size()) {
      // Pieces are 1 to 3000 bytes, with the last cut to what remains; about one piece in four is
      // followed by a 300 µs pause.
      size_t piece = 1 + NextRandom(m_rng) % 3000;
      if (piece > frame.size() - at) piece = frame.size() - at;
      ok = Put(std::vector<uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(at),
                                            frame.begin() + static_cast<std::ptrdiff_t>(at + piece)));
      at += piece;
      if (NextRandom(m_rng) % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  // Only a frame sent whole is counted.
  if (ok) ++m_frames;
  return ok;
}

void DataDevice::OnFullCommand(const std::vector<uint8_t>& c) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Logged before the silence check, so commands that arrive after a stop still appear in
    // Commands().
    m_commands.push_back(c);
  }
  if (m_silent) return;
  const uint8_t id = c[0], code = c[2];
  switch (code) {
    case 8:
      // The rate is little-endian at bytes 7 to 10, so 10 27 00 00 gives 10000.
      m_rate = uint32_t(c[7]) | (uint32_t(c[8]) << 8) | (uint32_t(c[9]) << 16) | (uint32_t(c[10]) << 24);
      Put({id, 0xFF, 1});
      break;
    case 1:
      Put({id, 0xFF, m_data.statusCode});
      break;
    case 2:
      if (id == 2) {
        const int64_t steps = int64_t(m_config.scope.depth) * 1024;
        // The first shortScopeFrames frames, counted over all data frames, lack one step while the
        // header adds two bytes, so the declared size still covers the full depth.
        if (m_frames < m_data.shortScopeFrames)
          WriteDataFrame(ScopeFrame(m_rate, steps - 1, 2), false);  // one step short of its block
        else
          WriteDataFrame(ScopeFrame(m_rate, steps), false);
      } else if (!m_stream.joinable()) {
        m_streaming = true;
        m_stream = std::thread(&DataDevice::Stream, this);
      }
      break;
    case 16:
      if (id == 4) {
        // The stream is joined first so no frame bytes follow the replies; then stillStopping
        // code-16 replies come before the acknowledgement.
        StopStream();
        for (int i = 0; i < m_data.stillStopping; ++i) Put({id, 0xFF, 16});
      }
      Put({id, 0xFF, 1});
      break;
    default:
      Put({id, 0xFF, 1});
      break;
  }
}

void DataDevice::Stream() {
  // Each frame holds half of recorderFrameBytes in steps, and the sine index carries on from frame
  // to frame.
  const int64_t steps = m_data.recorderFrameBytes / 2;
  int64_t first = 0;
  // A stop ends the stream between frames, as a device finishes the frame it sends.
  while (!m_quitStream && WriteDataFrame(RecorderFrame(first, steps), false)) first += steps;
  // Also cleared when the stream ends by itself, after a failed write or a mid-frame stop.
  m_streaming = false;
}

bool DataDevice::Put(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(m_writeLock);
  size_t done = 0;
  while (done < bytes.size()) {
    // Checked between partial writes, so Halt can interrupt a long frame.
    if (m_halted) return false;
    const ssize_t w = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd f{m_fd, POLLOUT, 0};
      ::poll(&f, 1, 20);
    } else {
      return false;
    }
  }
  return true;
}

void DataDevice::StopStream() {
  // The flag is read only between frames, so the join waits for the current frame. It is reset
  // afterwards so a later acquire can stream again.
  m_quitStream = true;
  if (m_stream.joinable()) m_stream.join();
  m_streaming = false;
  m_quitStream = false;
}

void DataDevice::OnSmallCommand(const std::vector<uint8_t>& c) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_commands.push_back(c);
  }
  if (m_silent) return;
  const std::vector<uint8_t> ok = {0xFF, 0x01, 0, 0, 0, 0};
  switch (c[1]) {
    case 0x01:
      // Any status other than 1 gets the refusal reply.
      Put(m_data.statusCode == 1 ? ok : std::vector<uint8_t>{0xFF, 0xFF, 0x10, 0, 0, 0});
      break;
    case 0x14:
      // One block of depth × 1024 steps per request, at the configured rate.
      WriteDataFrame(SmallFrame(int64_t(m_config.depth) * 1024), true);
      break;
    default:
      Put(ok);
      break;
  }
}

}  // namespace devsim
