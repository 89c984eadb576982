/*
 * Runs the sound-card capture. The first channel started opens the device in the format built from
 * the settings and starts the stream, with OnBlock and OnFault as its callbacks; the last channel
 * stopped closes it. On the capture worker, OnBlock reaches ProcessBlock, which splits each
 * interleaved stereo block into the per-channel int32 buffers and hands them to the sink as one
 * message. The capture lock m_lock guards what both threads share: the buffers, the on flags, the
 * open format and the sequence number. Every failure records its result in m_lastResult and shows
 * a message box.
 */
#include "acquisition/CWaveIn.h"

#include <cerrno>

#include "platform/MessageBox.h"

namespace {
// Shown by OpenDevice when the settings are not 16-bit stereo PCM.
const char* const kFormatRefused = "格式不支持！";
}

CWaveIn::CWaveIn(void* user, WaveSinkCallback sink) : m_user(user), m_sink(sink) {}

CWaveIn::~CWaveIn() { StopAll(); }

CWaveFormat CWaveIn::GetFormat() const {
  CWaveFormat f;
  f.SetPcm(static_cast<int>(m_channels), m_sampleRate, static_cast<int>(m_bitsPerSample));
  return f;
}

bool CWaveIn::StartCh1() { return StartChannel(1); }

bool CWaveIn::StartCh2() { return StartChannel(2); }
void CWaveIn::StopCh1() { StopChannel(1); }
void CWaveIn::StopCh2() { StopChannel(2); }

// Only 16-bit stereo is converted into blocks. Any other format is refused at
// the start, so that a channel never shows as running while nothing arrives.
bool CWaveIn::IsDeliverableFormat(const AudioFormat& format) {
  // A format tag of 1 is WAV PCM; a sample rate of 0 is refused too.
  return format.formatTag == 1 && format.bitsPerSample == 16 && format.channels == 2 && format.samplesPerSec > 0;
}

bool CWaveIn::StartChannels(bool ch1, bool ch2) {
  if (!ch1 && !ch2) return false;
  // Only the first start opens the device. With a channel already on, or the stream still open,
  // the new channel joins the running capture.
  const bool open = !m_ch1On && !m_ch2On && !m_stream.IsOpen();
  if (open && !OpenDevice()) return false;
  bool allocated = true;
  {
    std::lock_guard<std::mutex> g(m_lock);
    try {
      // Each buffer holds one block of frames. Both buffers are allocated before either flag is
      // set, so a failed second allocation leaves neither channel on.
      if (ch1) m_ch1Buffer.assign(static_cast<size_t>(m_stream.BlockFrames()), 0);
      if (ch2) m_ch2Buffer.assign(static_cast<size_t>(m_stream.BlockFrames()), 0);
      if (ch1) m_ch1On = true;
      if (ch2) m_ch2On = true;
    } catch (...) {
      allocated = false;
    }
  }
  if (!allocated) {
    m_lastResult = -ENOMEM;
    // Only a device opened by this call is closed again; a capture already running for the other
    // channel keeps going.
    if (open) m_stream.Close();
    ShowMessageBox(GetErrorText());
    return false;
  }
  // The channels are on before capture starts, so they get the first block.
  if (open && !StartDevice()) {
    std::lock_guard<std::mutex> g(m_lock);
    if (ch1) m_ch1On = false, std::vector<int32_t>().swap(m_ch1Buffer);
    if (ch2) m_ch2On = false, std::vector<int32_t>().swap(m_ch2Buffer);
    return false;
  }
  return true;
}

bool CWaveIn::OpenDevice() {
  AudioFormat format = AudioFormat::Pcm(m_sampleRate, m_bitsPerSample, m_channels);
  if (!IsDeliverableFormat(format)) {
    m_lastResult = -EINVAL;
    ShowMessageBox(kFormatRefused);
    return false;
  }
  // For 16-bit stereo blockAlign is 4, so the default 96000 bytes give 24000 frames, half a second
  // at 48000 Hz. Fewer than 4 bytes give 0 frames, which yields EINVAL without opening the device.
  int64_t frames = m_bufferBytes / format.blockAlign;
  int err = frames < 1 ? -EINVAL : m_stream.Open(m_device.Backend(), m_device.GetName(), AudioDirection::Capture,
                                                 format, frames);
  m_lastResult = err;
  if (err < 0) {
    ShowMessageBox(GetErrorText());
    return false;
  }
  std::lock_guard<std::mutex> g(m_lock);
  m_openFormat = format;
  // Each open restarts the sequence at 1. ProcessBlock reads its rate from the open format set
  // here.
  m_sequence = 1;
  return true;
}

bool CWaveIn::StartDevice() {
  int err = m_stream.StartCapture(&CWaveIn::OnBlock, &CWaveIn::OnFault, this);
  m_lastResult = err;
  if (err < 0) {
    // The device that OpenDevice opened is closed here, so StartChannels only has to switch the
    // channels off.
    m_stream.Close();
    ShowMessageBox(GetErrorText());
    return false;
  }
  return true;
}

void CWaveIn::StopChannel(int channel) {
  bool otherOn = channel == 1 ? m_ch2On.load() : m_ch1On.load();
  // The last channel stops capture while it is still on, so that the
  // part-filled block reaches the sink.
  if (!otherOn) StopAll();
  std::lock_guard<std::mutex> g(m_lock);
  (channel == 1 ? m_ch1On : m_ch2On) = false;
  std::vector<int32_t>& buffer = channel == 1 ? m_ch1Buffer : m_ch2Buffer;
  std::vector<int32_t>().swap(buffer);
}

void CWaveIn::StopAll() {
  if (!m_stream.IsOpen()) return;
  m_stream.Close();  // never under the capture lock: the worker takes it
  std::lock_guard<std::mutex> g(m_lock);
  m_ch1On = false;
  m_ch2On = false;
}

bool CWaveIn::Pause() { return m_stream.Pause(); }
bool CWaveIn::Resume() { return m_stream.Resume(); }
bool CWaveIn::IsPaused() const { return m_stream.IsPaused(); }

std::string CWaveIn::GetErrorText() const {
  int r = m_lastResult.load();
  // 0 means there is nothing to report, so no backend text is looked up.
  if (r == 0) return {};
  return m_device.Backend().ErrorText(r);
}

void CWaveIn::OnBlock(void* self, const void* frames, int64_t count) {
  static_cast<CWaveIn*>(self)->ProcessBlock(static_cast<const int16_t*>(frames), count);
}

void CWaveIn::OnFault(void* self, int err) {
  auto* in = static_cast<CWaveIn*>(self);
  in->m_lastResult = err;
  ShowMessageBox(in->GetErrorText());  // queued to the UI thread, never waited for
}

void CWaveIn::ProcessBlock(const int16_t* frames, int64_t count) {
  std::lock_guard<std::mutex> g(m_lock);
  if (count < 1) return;
  WaveUpdateMsg msg;
  const int32_t rate = static_cast<int32_t>(m_openFormat.samplesPerSec);
  const int32_t seq = static_cast<int32_t>(m_sequence);
  // Left samples sit at even positions and right samples at odd ones. A channel that is off, or
  // whose buffer is shorter than the block, is left out of the message.
  if (m_ch1On && static_cast<int64_t>(m_ch1Buffer.size()) >= count) {
    for (int64_t i = 0; i < count; ++i) m_ch1Buffer[i] = frames[2 * i];
    msg.AddInfo(seq, 1, static_cast<int32_t>(count), sampletype::Int32Live, m_ch1Buffer.data(), rate);
  }
  if (m_ch2On && static_cast<int64_t>(m_ch2Buffer.size()) >= count) {
    for (int64_t i = 0; i < count; ++i) m_ch2Buffer[i] = frames[2 * i + 1];
    msg.AddInfo(seq, 2, static_cast<int32_t>(count), sampletype::Int32Live, m_ch2Buffer.data(), rate);
  }
  // The sequence number advances only after a message is delivered, so a block no channel takes
  // uses no number.
  if (msg.count == 0) return;
  // The sink runs under the capture lock, so it must not start or stop channels: stopping takes
  // that lock and closes the stream the worker belongs to.
  if (m_user && m_sink) m_sink(m_user, &msg);
  ++m_sequence;
}
