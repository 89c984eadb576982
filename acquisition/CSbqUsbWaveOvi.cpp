/*
 * Drives the small device through a fixed exchange: each command stores the reply it expects in
 * m_expected, and OnFrame handles every incoming frame according to that expectation. The start
 * reply leads to a status request and a status acknowledgement to the status pause, after which
 * AfterStatusPause requests a block. Each data reply is converted and delivered before the next
 * request is made, and the stop acknowledgement ends the stop. Blocks are memory-depth long, each
 * listed channel is read from its own byte within a step, and blocks are labelled with the first
 * listed rate.
 */
#include "acquisition/CSbqUsbWaveOvi.h"

#include <algorithm>

CSbqUsbWaveOvi::CSbqUsbWaveOvi(UsbDev* device, void* user, WaveSinkCallback sink)
    : BasicUsbWave(user, sink, device) {
  m_deviceId = UsbIdSmallDevice;
  m_statusWaitMs = kStatusWaitMs;
}

CSbqUsbWaveOvi::~CSbqUsbWaveOvi() { EndForDestruction(); }

void CSbqUsbWaveOvi::SendCommand(uint8_t code, uint32_t expected) {
  // The expectation is stored before sending, so a fast reply is matched against this command; it
  // changes even when no device is present.
  m_expected = expected;
  UsbSendSlot slot;
  BuildSmallCommand(code, &slot);
  if (m_device) m_device->Send(slot);
}

bool CSbqUsbWaveOvi::Start() {
  if (!DeviceReady() || m_device->GetParamState() != UsbParamAllKnown) return false;
  const UsbFunctionInfo info = ReadFunctionInfo();
  if (!HasBlockDepth(info)) return false;
  if (m_running && !IsHalted()) return true;
  PrepareRun(info, static_cast<size_t>(info.depthSamples));
  std::lock_guard<std::recursive_mutex> g(m_lock);
  SendCommand(UsbSmallStart, UsbReplySmallStart);
  m_running = true;
  return true;
}

void CSbqUsbWaveOvi::Resume() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_paused = false;
  if (m_pending) {
    SendCommand(UsbSmallBlock, UsbReplySmallData);
    m_pending = false;
  }
}

void CSbqUsbWaveOvi::OnFrame(const uint8_t* f, int64_t n) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  const bool ack = n >= 2 && f[0] == 0xFF && f[1] == 0x01;
  switch (m_expected.load()) {
    case UsbReplySmallStart:
      // Any reply to start, acknowledgement or not, moves on to the status request.
      SendCommand(UsbSmallStatus, UsbReplySmallStatus);
      break;
    case UsbReplySmallStatus:
      if (ack) {
        BeginStatusPause();
      } else if (n >= 3 && f[1] == 0xFF && f[2] == 0x10) {
        m_expected = UsbReplyNone;  // refused: halted until the next start
        LogStatusRefusal(f[2]);
      } else {
        LogUnexpectedReply(f, n);
      }
      break;
    case UsbReplySmallData:
      // A data reply shorter than 6 bytes is logged only, and no next block is requested.
      if (n >= 6)
        OnDataFrame(f, n);
      else
        LogUnexpectedReply(f, n);
      break;
    case UsbReplyStopAck:
      if (ack)
        TakeStopAcknowledgement();
      else
        LogUnexpectedReply(f, n);
      break;
    default:
      LogUnexpectedReply(f, n);
      break;
  }
}

void CSbqUsbWaveOvi::OnDataFrame(const uint8_t* frame, int64_t length) {
  SmallDataFrame h;
  const int64_t depth = static_cast<int64_t>(m_ch1.size());
  if (!ParseSmallDataFrame(frame, length, &h) || depth == 0) {
    RequestNext();  // no block, but the device waits for a request
    return;
  }
  const int64_t steps =
      std::min({int64_t(h.sampleBytes) / h.stepBytes, h.availableBytes / h.stepBytes, depth});
  const bool isSigned = m_info.isSigned;
  std::vector<int32_t>* buffers[2] = {&m_ch1, &m_ch2};
  for (int ch = 0; ch < 2; ++ch) {
    // A channel that is not listed, or has no byte in the step, is skipped; its buffer keeps the
    // previous block's samples.
    if (!h.listed[ch] || h.byteOf[ch] < 0) continue;
    const double gain = h.gain[ch] / 100000.0, offset = h.offset[ch] / 100000.0;
    std::vector<int32_t>& b = *buffers[ch];
    for (int64_t i = 0; i < steps; ++i)
      b[size_t(i)] = ScopeSampleMv(RawSample(h.samples[i * h.stepBytes + h.byteOf[ch]], isSigned), gain, offset, 1);
    std::fill(b.begin() + steps, b.end(), 0);
  }
  const int32_t count = static_cast<int32_t>(depth);
  // The first listed rate labels the block; 0 when the device lists none.
  const int32_t rate = m_info.rates.empty() ? 0 : static_cast<int32_t>(m_info.rates.front());
  WaveUpdateMsg msg;
  if (m_ch1On && h.listed[0]) msg.AddInfo(m_sequence, 1, count, sampletype::Int32Live, m_ch1.data(), rate);
  if (m_ch2On && h.listed[1]) msg.AddInfo(m_sequence, 2, count, sampletype::Int32Live, m_ch2.data(), rate);
  Deliver(&msg);
  ++m_sequence;
  RequestNext();
}

void CSbqUsbWaveOvi::RequestNext() {
  // A stopped run sends the stop, and a paused one marks the request pending for Resume.
  if (!m_running)
    SendStop();
  else if (m_paused)
    m_pending = true;
  else
    SendCommand(UsbSmallBlock, UsbReplySmallData);
}
