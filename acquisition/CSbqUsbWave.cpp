/*
 * Runs an oscilloscope device one block per acquire command. Start queues open, status, the
 * highest rate, the trigger mode, the trigger source where it is 2 or 4, and an acquire command.
 * Each data frame is converted into m_ch1/m_ch2, which are sized to the memory depth, and then
 * delivered. DeliverBlock then reads the frequencies measured on the message, compares them with
 * the previous block's in NextRate to choose the next rate, and queues the next acquire. After
 * every block or dropped frame, m_running, m_paused and m_pending decide whether to request, stop,
 * or hold a request back for Resume.
 */
#include "acquisition/CSbqUsbWave.h"

#include <algorithm>

CSbqUsbWave::CSbqUsbWave(UsbDev* device, void* user, WaveSinkCallback sink) : BasicUsbWave(user, sink, device) {
  m_deviceId = UsbIdOscillograph;
  m_statusWaitMs = kStatusWaitMs;
  const UsbFunctionInfo info = ReadFunctionInfo();
  // The last listed rate counts as the highest; with no rates both rates stay 0.
  const int32_t highest = info.rates.empty() ? 0 : static_cast<int32_t>(info.rates.back());
  m_rate = highest;
  m_userRate = highest;
}

CSbqUsbWave::~CSbqUsbWave() { EndForDestruction(); }

int32_t CSbqUsbWave::GetMemoryDepth() { return ReadFunctionInfo().depthSamples; }

int32_t CSbqUsbWave::GetHardwareTriggerSources() {
  const uint8_t bits = ReadFunctionInfo().triggerSources;
  // Bit 0 maps to source 2 and bit 1 to source 4, the only sources SetTriggerSource sends; for
  // example bits 3 give 6.
  return ((bits & 1) ? 2 : 0) + ((bits & 2) ? 4 : 0);
}

int32_t CSbqUsbWave::GetSupportedTriggerConditions() { return ReadFunctionInfo().triggerConditions & 7; }

void CSbqUsbWave::SetFixedRate(bool fixed) {
  m_fixedRate = fixed;
  if (!fixed) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Zeroing the previous frequencies makes the next block with a measured frequency count as a
    // change of more than 1 %, so the rate is chosen afresh.
    m_prevFreq[0] = m_prevFreq[1] = 0;
  }
}

// The trigger condition is no mode: a change of it re-sends the mode in
// force rather than switching the device to its hardware trigger.
int32_t CSbqUsbWave::TriggerModeArgument() const { return m_triggerMode == 1 ? 2 : 0; }

void CSbqUsbWave::SetTriggerMode(int32_t mode) {
  // Any mode other than 1 is stored as 2, the software trigger. These commands are only queued
  // here, not sent.
  m_triggerMode = mode == 1 ? 1 : 2;
  if (mode == 1) {
    m_triggerCondition = 2;
    QueueCommand(0, nullptr, UsbReplyTriggerMode, m_deviceId, UsbCmdTriggerMode, 2);
    SetTriggerSource(m_triggerSource);
  } else {
    m_triggerCondition = 1;
    QueueCommand(0, nullptr, UsbReplyTriggerMode, m_deviceId, UsbCmdTriggerMode, 0);
  }
}

void CSbqUsbWave::SetTriggerCondition(int32_t condition) {
  m_triggerCondition = condition;
  // While stopped, only the stored value changes; Start sends the mode later.
  if (m_running) QueueCommand(0, nullptr, UsbReplyTriggerMode, m_deviceId, UsbCmdTriggerMode, TriggerModeArgument());
}

void CSbqUsbWave::SetTriggerSource(int32_t source) {
  m_triggerSource = source;
  // Sources other than 2 and 4 are stored but never sent to the device.
  if (m_running && (source == 2 || source == 4))
    QueueCommand(0, nullptr, UsbReplyTriggerSource, m_deviceId, UsbCmdTriggerSource, source);
}

void CSbqUsbWave::SetCalibration(bool on) {
  QueueCommand(0, nullptr, UsbReplyCalibration, m_deviceId, UsbCmdCalibration, on ? 1 : 0);
}

bool CSbqUsbWave::Start() {
  if (!DeviceReady()) return false;
  const UsbFunctionInfo info = ReadFunctionInfo();
  if (info.rates.empty() || !HasBlockDepth(info)) return false;
  if (m_running && !IsHalted()) return true;
  PrepareRun(info, static_cast<size_t>(info.depthSamples));
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_fill = 0;
  ClearCommands();
  QueueCommand(0, nullptr, UsbReplyOpen, m_deviceId, UsbCmdOpen, 0);
  QueueCommand(0, nullptr, UsbReplyStatus, m_deviceId, UsbCmdStatus, 0);
  m_rate = static_cast<int32_t>(info.rates.back());
  QueueSampleRate(m_deviceId, info.rates.back());
  // With all frequencies at zero, the first block without a signal scans from the top of the
  // table, where m_scanIndex starts.
  m_freq[0] = m_freq[1] = m_prevFreq[0] = m_prevFreq[1] = 0;
  m_scanIndex = static_cast<int32_t>(info.rates.size()) - 1;
  QueueCommand(0, nullptr, UsbReplyTriggerMode, m_deviceId, UsbCmdTriggerMode, TriggerModeArgument());
  const int32_t source = m_triggerSource;
  if (source == 2 || source == 4)
    QueueCommand(0, nullptr, UsbReplyTriggerSource, m_deviceId, UsbCmdTriggerSource, source);
  QueueCommand(0, nullptr, UsbReplyData, m_deviceId, UsbCmdAcquire, 0);
  SendNextCommand();
  m_running = true;
  return true;
}

void CSbqUsbWave::Resume() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_paused = false;
  if (m_pending) {
    QueueCommand(0, nullptr, UsbReplyData, m_deviceId, UsbCmdAcquire, 0);
    SendNextCommand();
    m_pending = false;
  }
}

void CSbqUsbWave::RequestAfterDroppedFrame() {
  if (!m_running) {
    SendStop();
  } else if (m_paused) {
    m_pending = true;
  } else {
    QueueCommand(0, nullptr, UsbReplyData, m_deviceId, UsbCmdAcquire, 0);
    SendNextCommand();
  }
}

void CSbqUsbWave::OnDataFrame(const uint8_t* frame, int64_t length) {
  ScopeDataFrame h;
  if (!ParseScopeDataFrame(frame, length, &h)) {
    RequestAfterDroppedFrame();
    return;
  }
  const double gain[2] = {h.gain[0] / 100000.0, h.gain[1] / 100000.0};
  const double offset[2] = {h.offset[0] / 100000.0, h.offset[1] / 100000.0};
  const int64_t depth = static_cast<int64_t>(m_ch1.size());
  // Steps are limited by the frame's declared size, the bytes present and the memory depth.
  const int64_t steps = std::min({FullDeviceSteps(h.frameBytes), FullDeviceSteps(h.availableBytes), depth});
  // For example, with a device block of 10000 steps and a depth of 8000, a frame holding 8000
  // steps gives a block, while one holding 5000 is dropped and the next block requested.
  if (!FrameHoldsBlock(steps, FullDeviceSteps(h.blockBytes), depth)) {
    RequestAfterDroppedFrame();
    return;
  }
  const bool isSigned = m_info.isSigned;
  const int32_t probe = m_probeFactor;
  for (int64_t i = 0; i < steps; ++i) {
    const uint8_t* s = h.samples + i * kFullDeviceStepBytes;
    m_ch1[size_t(i)] = ScopeSampleMv(RawSample(s[0], isSigned), gain[0], offset[0], probe);
    m_ch2[size_t(i)] = ScopeSampleMv(RawSample(s[1], isSigned), gain[1], offset[1], probe);
  }
  // The tail beyond the converted steps is zeroed, so every delivered block is exactly the memory
  // depth long.
  std::fill(m_ch1.begin() + steps, m_ch1.end(), 0);
  std::fill(m_ch2.begin() + steps, m_ch2.end(), 0);
  m_fill = static_cast<uint32_t>(steps);
  DeliverBlock();
}

// A frame gives a block when it holds the whole block, or at least as much
// of it as the memory depth keeps (a device block longer than the depth
// would otherwise never give one).
bool CSbqUsbWave::FrameHoldsBlock(int64_t steps, int64_t blockSteps, int64_t depth) {
  return steps >= std::min(blockSteps, depth);
}

uint32_t CSbqUsbWave::NextRate(const std::vector<uint32_t>& rates, bool fixed, uint32_t userRate, uint32_t f,
                               uint32_t p, uint32_t current, int32_t* scanIndex) {
  if (fixed) return userRate;
  if (rates.empty()) return current;
  const uint32_t change = f > p ? f - p : p - f;
  // A change of more than 1 % picks the first listed rate with r / 100 >= f. For example f 1000
  // against p 900 differs by 100, which exceeds 10, so from {50000, 200000, 1000000} the result is
  // 200000. A signal that disappears (f 0, p 500) picks the first listed rate.
  if (f != p && change > f / 100) {
    for (uint32_t r : rates)
      if (r / 100 >= f) return r;
    return rates.back();
  }
  if (f == 0 && p == 0) {
    int32_t i = *scanIndex;
    // An out-of-range scan index restarts at the last entry. With three rates, index 2 returns
    // rates[2] and moves to 1, and index 0 returns rates[0] and wraps to 2.
    if (i < 0 || i >= static_cast<int32_t>(rates.size())) i = static_cast<int32_t>(rates.size()) - 1;
    const uint32_t r = rates[size_t(i)];
    *scanIndex = i - 1 < 0 ? static_cast<int32_t>(rates.size()) - 1 : i - 1;
    return r;
  }
  // Equal nonzero frequencies, or a change of at most 1 %, keep the current rate.
  return current;
}

void CSbqUsbWave::DeliverBlock() {
  const int32_t depth = static_cast<int32_t>(m_ch1.size());
  const int32_t rate = m_rate;
  WaveUpdateMsg msg;
  if (m_ch1On && !m_ch1.empty()) msg.AddInfo(m_sequence, 1, depth, sampletype::Int32Live, m_ch1.data(), rate);
  if (m_ch2On && !m_ch2.empty()) msg.AddInfo(m_sequence, 2, depth, sampletype::Int32Live, m_ch2.data(), rate);
  Deliver(&msg);
  ++m_sequence;
  auto measured = [&](int ch) {
    const int32_t v = msg.GetFrequency(ch);
    // A zero or negative measurement counts as no signal.
    return v > 0 ? static_cast<uint32_t>(v) : 0u;
  };
  m_freq[0] = m_ch1On ? measured(1) : 0;
  m_freq[1] = m_ch2On ? measured(2) : 0;
  uint32_t f = 0, p = 0;
  // f and p are the largest frequencies over the channels that are on, so a switched-off channel
  // never drives the rate.
  if (m_ch1On) f = std::max(f, m_freq[0]), p = std::max(p, m_prevFreq[0]);
  if (m_ch2On) f = std::max(f, m_freq[1]), p = std::max(p, m_prevFreq[1]);

  // The frequencies have already been updated here, but m_prevFreq only changes once a request is
  // queued.
  if (!m_running) {
    SendStop();
    return;
  }
  if (m_paused) {
    m_pending = true;
    return;
  }
  const uint32_t r = NextRate(m_info.rates, m_fixedRate, static_cast<uint32_t>(m_userRate.load()), f, p,
                              static_cast<uint32_t>(rate), &m_scanIndex);
  // A pending auto-detect is consumed once and wins over NextRate, resetting to the highest rate;
  // the scan index still moves if NextRate scanned.
  if (m_autoDetect.exchange(false)) {
    const uint32_t highest = m_info.rates.empty() ? static_cast<uint32_t>(rate) : m_info.rates.back();
    m_rate = static_cast<int32_t>(highest);
    QueueSampleRate(m_deviceId, highest);
  } else if (r != static_cast<uint32_t>(rate)) {
    m_rate = static_cast<int32_t>(r);
    QueueSampleRate(m_deviceId, r);
  }
  QueueCommand(0, nullptr, UsbReplyData, m_deviceId, UsbCmdAcquire, 0);
  m_prevFreq[0] = m_freq[0];
  m_prevFreq[1] = m_freq[1];
  SendNextCommand();
}
