/*
 * Joins the generator's parts: the output that synthesises and plays both channels, the track
 * manager the view draws, the file catalogue and the settings store. The constructor loads the
 * calibration and the device name from settings and fixes the sample rate and buffer size.
 * OnCreatWave, registered as the output's callback, copies each refill into the "CH1" and "CH2"
 * tracks and repaints the view held in m_pView. A channel's track exists only while that channel
 * plays: StartChannel adds it and removes it again on failure, and StopChannel and StopAll remove
 * it. Calibration changes are written back to settings.
 */
#include "generator/HsfMngCenter.h"

#include "app/CRegKeyClass.h"
#include "app/SettingDefaults.h"
#include "framework/DocTemplate.h"
#include "generator/CHsfsqView.h"
#include "platform/MessageBox.h"
#include "plot/AdvDsoPlot.h"

namespace {

// The output device's ALSA name; "default" when the setting is absent or empty.
const char* const kOutputDeviceSetting = "hsfoutputdevice";

// The value of a DWORD setting, or the table's default when it cannot be read.
uint32_t ReadDwordOr(const CRegKeyClass* settings, const char* name, uint32_t fallback) {
  uint32_t v = fallback;
  // A null settings store and a failed read both give the fallback.
  if (settings == nullptr || !settings->ReadDword(QString::fromLatin1(name), v)) return fallback;
  return v;
}

// A stored calibration value as the output takes it: at least 1.
int32_t CalibrationValue(uint32_t v, int32_t fallback) {
  // Example: a stored 0, or a value above INT32_MAX, gives the fallback, 32767 for the sample or
  // 1000 for the real value.
  return v >= 1 && v <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int32_t>(v) : fallback;
}

}  // namespace

HsfMngCenter::HsfMngCenter(CRegKeyClass* settings, TempFileMng* tempFiles)
    : m_output(this, &HsfMngCenter::OnCreatWave), m_tracks(tempFiles), m_files(settings), m_settings(settings) {
  // Calibration is on when the setting is absent.
  m_output.SetCalibrationOn(ReadDwordOr(settings, setting::HsfCalibrationOn, 1) != 0);
  m_output.SetCalibration(CalibrationValue(ReadDwordOr(settings, setting::HsfCalibrationSample, 32767), 32767),
                          CalibrationValue(ReadDwordOr(settings, setting::HsfCalibrationReal, 1000), 1000));
  QString device;
  if (settings != nullptr && settings->ReadString(QString::fromLatin1(kOutputDeviceSetting), device))
    m_output.Device().SetName(device.toStdString());
  // The rate and buffer size are fixed here rather than read from settings.
  m_output.SetSampleRate(96000);
  m_output.SetBufferSize(192000);
}

HsfMngCenter::~HsfMngCenter() { StopAll(); }

bool HsfMngCenter::FindView(CMultiDocTemplate* tmpl) {
  if (!tmpl) return false;
  // m_pView is read through load(), because Repaint can run on the refill thread.
  m_pView = tmpl->FindFirstView<CHsfsqView>();
  return m_pView.load() != nullptr;
}

void HsfMngCenter::StopAll() {
  // Closes the output, then stops the channels, removes both tracks and drops the view, so a later
  // Repaint does nothing.
  m_output.Close();
  m_output.StopChannel(1);
  m_output.StopChannel(2);
  m_tracks.RemoveTrack(Ch1Name());
  m_tracks.RemoveTrack(Ch2Name());
  m_pView = nullptr;
}

bool HsfMngCenter::OnCreatWave(void* user, WaveUpdateMsg* msg) {
  auto* self = static_cast<HsfMngCenter*>(user);
  // Always returns true, even for a null message.
  if (self == nullptr || msg == nullptr) return true;
  for (int32_t i = 0; i < msg->count; ++i) {
    const int32_t channel = msg->GetChannelAt(i);
    // Channels other than 1 and 2 are skipped.
    if (channel != 1 && channel != 2) continue;
    const std::string name = channel == 1 ? Ch1Name() : Ch2Name();
    self->m_tracks.WriteTrackSamples(name, msg->GetData(channel), msg->GetCount(channel));
  }
  self->Repaint();  // queued when this is the refill thread
  return true;
}

void HsfMngCenter::Repaint() {
  if (CHsfsqView* v = m_pView.load()) v->Plot().Invalidate();
}

bool HsfMngCenter::IsFormatSupported() {
  if (m_output.Device().IsFormatSupported(m_output.GetFormat(), AudioDirection::Playback)) return true;
  ShowMessageBox("格式不支持！");
  return false;
}

bool HsfMngCenter::StartChannel(int channel) {
  if (channel != 1 && channel != 2) return false;
  const int other = channel == 1 ? 2 : 1;
  // The format is checked only when the other channel is idle, that is, when this start opens the
  // device.
  if (!m_output.IsPlaying(other) && !IsFormatSupported()) return false;
  const int64_t frames = m_output.BlockFrames();
  // The track spans one block in nanoseconds. Example: 9600 frames at 96000 Hz give 0.1 s, or 1e8
  // ns.
  const double span = static_cast<double>(frames) / m_output.SampleRate() * 1e9;
  lineattribute attr;
  attr.label = channel == 1 ? Ch1Name() : Ch2Name();
  attr.colour = channel == 1 ? 0xFFFF00 : 0x0000FF;  // cyan, red
  attr.factor = 1.0f;
  attr.penStyle = 0;
  attr.width = 1;
  // -1 places CH1 on the left axis and 1 places CH2 on the right.
  attr.axis = channel == 1 ? -1 : 1;
  attr.visible = true;
  const WaveTrackInfo info(sampletype::Float64, channel == 1 ? channelcode::First : channelcode::Second,
                           static_cast<int32_t>(m_output.SampleRate()));
  m_tracks.AddWaveTrack(attr.label, 1, frames, &info, &attr, 0.0, span);
  if (m_output.StartChannel(channel)) return true;
  // The track added above is removed, and the plot repainted, when the output fails to start.
  m_tracks.RemoveTrack(attr.label);  // only a playing channel has a track
  Repaint();
  return false;
}

void HsfMngCenter::StopChannel(int channel) {
  if (channel != 1 && channel != 2) return;
  m_output.StopChannel(channel);
  m_tracks.RemoveTrack(channel == 1 ? Ch1Name() : Ch2Name());
  Repaint();
}

int32_t HsfMngCenter::AddWave(int channel, WaveKind kind, int32_t peak, uint32_t frequency, int32_t phase,
                              int32_t attenuation, double duty) {
  return m_output.AddWave(channel, kind, peak, frequency, phase, attenuation, wavecombine::Base, duty);
}

int32_t HsfMngCenter::ModifyWave(int channel, int32_t id, WaveKind kind, int32_t peak, uint32_t frequency,
                                 int32_t attenuation, double duty) {
  return m_output.ModifyWave(channel, id, kind, peak, frequency, attenuation, duty);
}

void HsfMngCenter::ClearWaves(int channel) {
  m_output.Synth(channel).Clear();
  // Both channels are flagged, as the mix modes combine the two channels.
  m_output.MarkChanged(1);
  m_output.MarkChanged(2);
}

void HsfMngCenter::SetDcOffset(int channel, int32_t offset) {
  m_output.Synth(channel).SetDcOffset(offset);
  m_output.MarkChanged(1);
  m_output.MarkChanged(2);
}

bool HsfMngCenter::SetCalibration(int32_t sampleValue, int32_t realValueMv) {
  // Settings are written only after the output accepts the pair.
  if (!m_output.SetCalibration(sampleValue, realValueMv)) return false;
  if (m_settings != nullptr) {  // a failed write is ignored
    m_settings->WriteDword(QString::fromLatin1(setting::HsfCalibrationSample), static_cast<uint32_t>(sampleValue));
    m_settings->WriteDword(QString::fromLatin1(setting::HsfCalibrationReal), static_cast<uint32_t>(realValueMv));
  }
  return true;
}

void HsfMngCenter::EnableCalibration(bool on) {
  // The setting is written only when the state actually changes; the view's units are updated
  // every time.
  const bool changed = on != m_output.IsCalibrationOn();
  m_output.SetCalibrationOn(on);
  if (changed && m_settings != nullptr)
    m_settings->WriteDword(QString::fromLatin1(setting::HsfCalibrationOn), on ? 1u : 0u);
  if (CHsfsqView* v = m_pView.load()) v->ShowUnits(on);
}

bool HsfMngCenter::SetSampleRate(uint32_t rate) {
  // A rate of 0 is refused, and so is any change while either channel plays.
  if (rate < 1 || m_output.IsPlaying(1) || m_output.IsPlaying(2)) return false;
  m_output.SetSampleRate(rate);
  return true;
}

bool HsfMngCenter::WavesBelowHalfRate(int64_t rate) {
  for (int channel : {1, 2}) {
    CBasicCreatWave& synth = Synth(channel);
    uint32_t frequency = 0;
    // Walks every wave of both channels. Example: at rate 8000, a single 5000 Hz wave on either
    // channel makes the result false.
    for (int32_t id = synth.GetFirstWave(nullptr, nullptr, &frequency, nullptr, nullptr, nullptr, nullptr); id >= 0;
         id = synth.GetNextWave(id, nullptr, nullptr, &frequency, nullptr, nullptr, nullptr))
      if (!IsBelowHalfRate(frequency, rate)) return false;
  }
  return true;
}

void HsfMngCenter::SetTrackColor(const std::string& name, COLORREF colour) {
  m_tracks.SetTrackColor(name, static_cast<int32_t>(colour));
  // Repaints so that the new colour shows at once.
  Repaint();
}

void HsfMngCenter::SetTrackLineWidth(const std::string& name, int32_t width) {
  m_tracks.SetTrackLineWidth(name, width);
  Repaint();
}
