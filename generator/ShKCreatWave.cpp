/*
 * Drives a two-channel sound-card output. UI calls edit the synthesisers and set per-channel
 * change flags. Open and StartOutput bring up the stream, whose refill thread calls FillBuffer
 * through OnRefill. FillBuffer, under m_lock, generates both channels, mixes them into interleaved
 * 16-bit frames, and sends the played values to the display sink after a change. Close sets
 * m_stopped under the lock, which turns every later fill into silence.
 */
#include "generator/ShKCreatWave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/MessageBox.h"

namespace {

constexpr int64_t kMin16 = -32768;
constexpr int64_t kMax16 = 32767;

int32_t Saturate16(int64_t v) { return static_cast<int32_t>(std::clamp(v, kMin16, kMax16)); }

int32_t SaturateInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// value * num / den rounded to nearest (halves away from zero); den >= 1.
int32_t ScaleRounded(int32_t value, int32_t num, int32_t den) {
  // The product is taken in 64 bits, so it cannot overflow. Example: 500 x 2000 / 3000 = (1000000
  // + 1500) / 3000 = 333; 3 x 1 / 2 gives 2 and -3 gives -2.
  const int64_t p = int64_t{value} * num;
  const int64_t half = den / 2;
  return SaturateInt32(p >= 0 ? (p + half) / den : -((-p + half) / den));
}

// What one channel becomes under its mix mode, from the unmixed values of
// both channels. The product is normalised to full scale (a x b / 32767).
int64_t Mixed(OutputMixMode mode, int64_t self, int64_t other, bool isCh1) {
  // The values go back into channel order, so the subtractions mean the same for either channel.
  // Multiply example: 16384 x 16384 / 32767 = 8192. Unknown modes act as Self.
  const int64_t ch1 = isCh1 ? self : other, ch2 = isCh1 ? other : self;
  switch (mode) {
    case outputmix::Add: return ch1 + ch2;
    case outputmix::Ch1MinusCh2: return ch1 - ch2;
    case outputmix::Ch2MinusCh1: return ch2 - ch1;
    case outputmix::Multiply: return ch1 * ch2 / kMax16;
    default: return self;
  }
}

}  // namespace

ShKCreatWave::ShKCreatWave(void* sinkUser, WaveSinkCallback sink) : m_sinkUser(sinkUser), m_sink(sink) {}

ShKCreatWave::~ShKCreatWave() { Close(); }

CWaveFormat ShKCreatWave::GetFormat() const {
  CWaveFormat f;
  f.SetPcm(static_cast<int>(m_channels), m_sampleRate, m_bitsPerSample);
  return f;
}

int32_t ShKCreatWave::AddWave(int channel, WaveKind kind, int32_t peak, uint32_t frequency, int32_t phase,
                              int32_t attenuation, WaveCombineMode mode, double duty) {
  // Both channels are marked, since either one may mix in the edited one.
  const int32_t id = Synth(channel).AddWave(kind, PeakToCounts(peak), frequency, phase, attenuation, mode, duty);
  MarkChanged(1);
  MarkChanged(2);
  return id;
}

int32_t ShKCreatWave::ModifyWave(int channel, int32_t id, WaveKind kind, int32_t peak, uint32_t frequency,
                                 int32_t attenuation, double duty) {
  const int32_t r = Synth(channel).ModifyWave(id, kind, PeakToCounts(peak), frequency, attenuation, duty);
  MarkChanged(1);
  MarkChanged(2);
  return r;
}

std::string ShKCreatWave::GetErrorText() const { return m_device.Backend().ErrorText(m_lastResult); }

bool ShKCreatWave::StartChannel(int channel) {
  std::atomic<bool>& play = channel == 1 ? m_ch1Play : m_ch2Play;
  // This is read before the channel's flag is set, so only the first playing channel opens the
  // device; a second one joins the running stream.
  const bool openDevice = !m_ch1Play.load() && !m_ch2Play.load();
  // The channel plays before the first block is filled, so that block already
  // carries it; the other channel's mix changes too.
  play = true;
  MarkChanged(1);
  MarkChanged(2);
  if (!openDevice) return true;
  if (!Open()) {
    play = false;
    ShowMessageBox(GetErrorText());
    return false;
  }
  // After a failed start the stream is closed too, which leaves no refill thread and the channel
  // off.
  if (!StartOutput()) {
    play = false;
    const std::string text = GetErrorText();
    Close();
    ShowMessageBox(text);
    return false;
  }
  return true;
}

bool ShKCreatWave::StopChannel(int channel) {
  (channel == 1 ? m_ch1Changed : m_ch2Changed) = false;
  (channel == 1 ? m_ch1Play : m_ch2Play) = false;
  // If the device is already closed there is nothing to do. If the other channel plays, the stream
  // keeps running; otherwise the last channel closes it.
  if (m_stopped.load()) return true;
  const int other = channel == 1 ? 2 : 1;
  if (IsPlaying(other)) {
    MarkChanged(other);  // its mix with this channel ends
    return true;
  }
  return Close();
}

void ShKCreatWave::ReplaceWaves(int channel, std::vector<WaveSpec> specs) {
  // The list is swapped under m_lock, which FillBuffer holds for a whole block, so a block uses
  // the old list or the new one, never a mix of both.
  for (WaveSpec& w : specs) w.peak = PeakToCounts(w.peak);
  {
    std::lock_guard<std::mutex> g(m_lock);
    Synth(channel).ReplaceWaves(specs);
  }
  MarkChanged(1);
  MarkChanged(2);
}

bool ShKCreatWave::Open() {
  m_format = GetFormat();
  m_lastResult = m_stream.Open(m_device.Backend(), m_device.GetName(), AudioDirection::Playback,
                               ToAudioFormat(m_format), BlockFrames());
  return m_lastResult == 0;
}

bool ShKCreatWave::StartOutput() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Cleared before the prefill, or the first blocks would be silence.
    m_stopped = false;
    m_displayCounter = 1;
    const size_t frames = static_cast<size_t>(BlockFrames());
    try {
      m_ch1Block.assign(frames, 0);
      m_ch2Block.assign(frames, 0);
      m_display1.assign(frames, 0.0);
      m_display2.assign(frames, 0.0);
    } catch (...) {
      m_lastResult = -ENOMEM;
      return false;
    }
  }
  // The first two blocks are filled here, on the caller's thread.
  m_lastResult = m_stream.StartPlayback(&ShKCreatWave::OnRefill, &ShKCreatWave::OnFault, this, 2);
  return m_lastResult == 0;
}

bool ShKCreatWave::Close() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stopped = true;
  }
  // The lock is released before the stream closes because the refill thread needs it to finish its
  // block before it can be joined.
  m_stream.Close();  // quit, join the refill thread, drop, close
  std::lock_guard<std::mutex> g(m_lock);
  // Swapping with empty vectors releases their memory.
  std::vector<int32_t>().swap(m_ch1Block);
  std::vector<int32_t>().swap(m_ch2Block);
  std::vector<double>().swap(m_display1);
  std::vector<double>().swap(m_display2);
  return true;
}

void ShKCreatWave::OnRefill(void* user, void* frames, int64_t count) {
  static_cast<ShKCreatWave*>(user)->FillBuffer(static_cast<int16_t*>(frames), count);
}

void ShKCreatWave::OnFault(void* user, int err) {
  // Refill thread: the device failed for good (it went away); the box is
  // queued to the user interface.
  auto* self = static_cast<ShKCreatWave*>(user);
  ShowMessageBox(self->m_device.Backend().ErrorText(err));
}

void ShKCreatWave::MixFrame(int32_t ch1, int32_t ch2, OutputMixMode mode1, OutputMixMode mode2, bool bothPlay,
                            int32_t* out1, int32_t* out2) {
  // A lone playing channel is played unmixed. ch1 and ch2 are copies, so writing *out1 (possibly
  // b1[i]) leaves the inputs for *out2 intact.
  if (!bothPlay) mode1 = mode2 = outputmix::Self;
  *out1 = Saturate16(Mixed(mode1, ch1, ch2, true));
  *out2 = Saturate16(Mixed(mode2, ch2, ch1, false));
}

void ShKCreatWave::FillBuffer(int16_t* pcm, int64_t frames) {
  if (pcm == nullptr || frames < 1) return;
  const size_t n = static_cast<size_t>(frames);
  std::lock_guard<std::mutex> g(m_lock);
  // A stopped output fills silence; 4 bytes per frame are two 16-bit samples.
  if (m_stopped.load()) {
    std::memset(pcm, 0, n * 4);
    return;
  }
  // The blocks grow when the stream asks for more frames than BlockFrames gave; if that fails,
  // this block is silence.
  if (m_ch1Block.size() < n || m_ch2Block.size() < n || m_display1.size() < n || m_display2.size() < n) {
    try {
      m_ch1Block.resize(n);
      m_ch2Block.resize(n);
      m_display1.resize(n);
      m_display2.resize(n);
    } catch (...) {
      std::memset(pcm, 0, n * 4);
      return;
    }
  }
  const bool play1 = m_ch1Play.load(), play2 = m_ch2Play.load();
  // Taken before generating: a change made after this point is shown with
  // the next block, never lost.
  const bool changed1 = m_ch1Changed.exchange(false);
  const bool changed2 = m_ch2Changed.exchange(false);
  int32_t* b1 = m_ch1Block.data();
  int32_t* b2 = m_ch2Block.data();
  if (play1)
    m_ch1Wave.Generate(b1, frames * 4);
  else
    std::fill(b1, b1 + n, 0);
  if (play2)
    m_ch2Wave.Generate(b2, frames * 4);
  else
    std::fill(b2, b2 + n, 0);
  const OutputMixMode mode1 = m_ch1MixMode.load(), mode2 = m_ch2MixMode.load();
  const bool both = play1 && play2;
  for (size_t i = 0; i < n; ++i) {
    MixFrame(b1[i], b2[i], mode1, mode2, both, &b1[i], &b2[i]);
    pcm[2 * i] = static_cast<int16_t>(b1[i]);
    pcm[2 * i + 1] = static_cast<int16_t>(b2[i]);
  }
  ++m_blocksFilled;
  // Only the first block after a change reaches the display.
  if (!(changed1 || changed2) || !(play1 || play2)) return;
  // The display shows what is played: millivolts while calibrated (the
  // oscilloscope screen's unit), else counts.
  const bool calibrated = IsCalibrationOn();
  // Example: with 32767 counts = 5000 mV, sample 16384 is shown as about 2500.08 mV, unrounded.
  const double num = calibrated ? m_calReal.load() : 1.0;
  const double den = calibrated ? m_calSample.load() : 1.0;
  WaveUpdateMsg msg;
  if (play1) {
    for (size_t i = 0; i < n; ++i) m_display1[i] = b1[i] * num / den;
    // msg points into the display vectors. They stay valid during the sink call, which runs under
    // m_lock, because Close frees them only under that lock.
    msg.AddInfo(static_cast<int32_t>(m_displayCounter), 1, static_cast<int32_t>(frames), sampletype::Float64,
                m_display1.data(), 0);
  }
  if (play2) {
    for (size_t i = 0; i < n; ++i) m_display2[i] = b2[i] * num / den;
    msg.AddInfo(static_cast<int32_t>(m_displayCounter), 2, static_cast<int32_t>(frames), sampletype::Float64,
                m_display2.data(), 0);
  }
  if (m_sink) m_sink(m_sinkUser, &msg);
  ++m_displayCounter;
}

void ShKCreatWave::SetMixMode(int channel, OutputMixMode mode) {
  (channel == 1 ? m_ch1MixMode : m_ch2MixMode) = mode;
  MarkChanged(channel);
}

bool ShKCreatWave::SetCalibration(int32_t sampleValue, int32_t realValueMv) {
  // Requiring values of at least 1 keeps every divisor in the scaling nonzero.
  if (sampleValue < 1 || realValueMv < 1) return false;
  m_calSample = sampleValue;
  m_calReal = realValueMv;
  MarkChanged(1);
  MarkChanged(2);
  return true;
}

void ShKCreatWave::SetCalibrationOn(bool on) {
  m_calibrationOn = on;
  MarkChanged(1);
  MarkChanged(2);
}

int32_t ShKCreatWave::PeakToCounts(int32_t peak) const {
  // counts = peak x sample / real. Example: with 1000 counts = 500 mV, a 250 mV peak becomes 500
  // counts, and CountsToPeak turns 500 back into 250.
  return IsCalibrationOn() ? ScaleRounded(peak, m_calSample.load(), m_calReal.load()) : peak;
}

int32_t ShKCreatWave::CountsToPeak(int32_t counts) const {
  return IsCalibrationOn() ? ScaleRounded(counts, m_calReal.load(), m_calSample.load()) : counts;
}

double ShKCreatWave::DisplayValue(int32_t counts) const {
  if (!IsCalibrationOn()) return counts;
  return static_cast<double>(counts) * m_calReal.load() / m_calSample.load();
}

void ShKCreatWave::SetSampleRate(uint32_t rate) {
  m_sampleRate = rate;
  // The rate is cut to INT32_MAX to fit the synthesisers' signed rate; the stream uses the new
  // rate from the next Open.
  const int32_t r = static_cast<int32_t>(std::min<uint32_t>(rate, INT32_MAX));
  m_ch1Wave.SetSampleRate(r);
  m_ch2Wave.SetSampleRate(r);
}

bool ShKCreatWave::SetBufferSize(uint32_t bytes) {
  if (IsPlaying(1) || IsPlaying(2)) return false;
  m_bufferSize = bytes;
  return true;
}

int64_t ShKCreatWave::BlockFrames() const {
  // Example: 192000 bytes of 16-bit stereo are 48000 frames; at 96000 Hz a quarter second caps the
  // block at 24000. The outer max keeps it at least 1.
  const int64_t align = std::max<int64_t>(1, int64_t{m_channels} * m_bitsPerSample / 8);
  const int64_t bufferFrames = int64_t{m_bufferSize} / align;
  const int64_t quarterSecond = int64_t{m_sampleRate} / 4;
  return std::max<int64_t>(1, std::min(bufferFrames, quarterSecond));
}
