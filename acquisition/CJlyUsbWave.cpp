/*
 * Converts the recorder device's streamed data frames into millivolt samples for two channels and
 * hands them on in blocks of kBlockSamples. Start queues the open, status, sample-rate and acquire
 * commands, after which frames arrive without further requests. OnDataFrame appends each frame to
 * m_ch1/m_ch2 at m_fill and delivers a block whenever m_fill reaches the block length. Stop
 * delivers the part-filled block and clears m_running. From then on every arriving frame answers
 * with a stop until OnStopReply sees the acknowledgement.
 */
#include "acquisition/CJlyUsbWave.h"

#include <algorithm>

CJlyUsbWave::CJlyUsbWave(UsbDev* device, void* user, WaveSinkCallback sink) : BasicUsbWave(user, sink, device) {
  m_deviceId = UsbIdRecorder;
  m_statusWaitMs = kStatusWaitMs;
  // The rate is read from the device at construction, so GetSampleRate is meaningful before the
  // first Start.
  m_rate = InitialRate(ReadFunctionInfo());
}

CJlyUsbWave::~CJlyUsbWave() { EndForDestruction(); }

int32_t CJlyUsbWave::InitialRate(const UsbFunctionInfo& info) {
  // Takes the last listed rate, the same one Start sets; for example rates {1000, 50000} give
  // 50000, and an empty list gives kRateBeforeStart.
  return info.rates.empty() ? kRateBeforeStart : static_cast<int32_t>(info.rates.back());
}

// The recorder's own description, its sample rates included.
UsbFunctionInfo CJlyUsbWave::DescribeFunction(const UsbDevDescriptors& d) {
  UsbFunctionInfo i;
  i.rates = d.rec.sampleRates;
  i.channelCount = d.rec.channelCount;
  i.sampleBits = d.rec.sampleBits;
  i.isSigned = d.rec.isSigned == 1;
  i.descriptorWord = d.rec.reserved16;
  i.minInputMv = d.rec.minInputMv;
  i.maxInputMv = d.rec.maxInputMv;
  i.maxFrameBytes = d.rec.maxFrameBytes;
  return i;
}

bool CJlyUsbWave::Start() {
  if (!DeviceReady()) return false;
  const UsbFunctionInfo info = ReadFunctionInfo();
  if (info.rates.empty()) return false;
  // A source that is running and not halted is left alone; a halted one goes through the whole
  // start sequence again.
  if (m_running && !IsHalted()) return true;
  PrepareRun(info, kBlockSamples);
  std::lock_guard<std::recursive_mutex> g(m_lock);
  // Clearing the fill and the command queue under the lock keeps a partial block or stale commands
  // from an earlier run out of this one.
  m_fill = 0;
  ClearCommands();
  QueueCommand(0, nullptr, UsbReplyOpen, m_deviceId, UsbCmdOpen, 0);
  QueueCommand(0, nullptr, UsbReplyStatus, m_deviceId, UsbCmdStatus, 0);
  const uint32_t rate = info.rates.back();
  m_rate = static_cast<int32_t>(rate);
  QueueSampleRate(m_deviceId, rate);
  QueueCommand(0, nullptr, UsbReplyData, m_deviceId, UsbCmdAcquire, 0);
  // Only the head of the queue is sent here; the later commands are not sent by Start itself.
  SendNextCommand();
  m_running = true;
  return true;
}

// The largest data frame caps what one frame may carry; a device that
// reports no largest frame is not capped.
static int64_t RecorderFrameBytes(uint32_t frameBytes, uint32_t maxFrameBytes) {
  // For example frameBytes 4096 with a maximum of 2048 gives 2048, and a maximum of 0 leaves 4096.
  return maxFrameBytes > 0 && frameBytes > maxFrameBytes ? int64_t(maxFrameBytes) : int64_t(frameBytes);
}

void CJlyUsbWave::OnDataFrame(const uint8_t* frame, int64_t length) {
  RecorderDataFrame h;
  // A frame is used only when it parses, both gains are usable, the buffers exist and the run is
  // on; otherwise its samples are dropped.
  if (ParseRecorderDataFrame(frame, length, &h) && RecorderGainUsable(h.gain[0]) && RecorderGainUsable(h.gain[1]) &&
      !m_ch1.empty() && m_running) {
    // Gains arrive in thousandths: 1500 becomes 1.5.
    const double gain[2] = {h.gain[0] / 1000.0, h.gain[1] / 1000.0};
    // The byte count is limited both by the frame's declared size, capped by the device maximum,
    // and by the bytes actually present. Each full step holds one byte for channel 1 followed by
    // one for channel 2.
    const int64_t bytes = std::min(RecorderFrameBytes(h.frameBytes, m_info.maxFrameBytes), h.availableBytes);
    const int64_t steps = FullDeviceSteps(bytes);
    const bool isSigned = m_info.isSigned;
    for (int64_t i = 0; i < steps; ++i) {
      const uint8_t* s = h.samples + i * kFullDeviceStepBytes;
      m_ch1[size_t(m_fill)] = RecorderSampleMv(RawSample(s[0], isSigned), gain[0]);
      m_ch2[size_t(m_fill)] = RecorderSampleMv(RawSample(s[1], isSigned), gain[1]);
      // A frame may cross a block boundary: with m_fill at 49990 and 30 steps, 10 complete the
      // block, which is delivered, and 20 start the next one.
      if (++m_fill == kBlockSamples) DeliverBlock(kBlockSamples);
    }
  }
  // Frames that arrive after Stop are not converted; each one is answered with a stop.
  if (!m_running) SendStop();
}

// Blocks carry the rate the device was set to.
void CJlyUsbWave::DeliverBlock(int32_t count) {
  // The rate is read once so that both channels of a block carry the same rate.
  const int32_t rate = m_rate;
  WaveUpdateMsg msg;
  if (m_ch1On && !m_ch1.empty()) msg.AddInfo(m_sequence, 1, count, sampletype::Int32Live, m_ch1.data(), rate);
  if (m_ch2On && !m_ch2.empty()) msg.AddInfo(m_sequence, 2, count, sampletype::Int32Live, m_ch2.data(), rate);
  Deliver(&msg);
  ++m_sequence;
  m_fill = 0;
}

void CJlyUsbWave::Stop() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  // Only the filled part is delivered, so the count is m_fill rather than the buffer length.
  if (m_running && m_fill > 0) DeliverBlock(m_fill);
  m_running = false;
  m_fill = 0;
}

void CJlyUsbWave::OnStopReply(const uint8_t* f, int64_t n) {
  // An acknowledgement ends the stop. A reply of this device's id, 0xFF and 16 means the device is
  // still stopping, so nothing is sent. Any other reply sends the stop again.
  if (IsAcknowledgement(f, n)) {
    TakeStopAcknowledgement();
  } else if (n >= 3 && f[0] == m_deviceId && f[1] == 0xFF && f[2] == 16) {
    // still stopping
  } else {
    SendStop();
  }
}
