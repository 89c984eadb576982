#pragma once
// The generator's control centre: owned by the application object, created
// in start-up after the settings and data folders exist. It owns the sound
// output of the two channels, the tracks "CH1" and "CH2" that the generator
// view draws (each one exists while its channel plays) and the data-file
// catalogue; the settings grid drives everything through it.
//
// Everything runs on the UI thread except OnCreatWave, the output's display
// sink, which runs on the refill thread (and at a start on the UI thread)
// inside the output's lock: lock order output, then tracks.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/CBasicCreatWave.h"
#include "framework/ColorRef.h"
#include "generator/HsfFileMng.h"
#include "generator/ShKCreatWave.h"
#include "wavedata/WaveMng.h"

class CHsfsqView;
class CMultiDocTemplate;
class CRegKeyClass;
class TempFileMng;

class HsfMngCenter {
 public:
  // settings: the settings store (null: the table's defaults, nothing is
  // written); tempFiles: the temporary-file manager of the tracks. Reads the
  // calibration settings and sets the output format (96000 Hz, 16-bit
  // stereo, 192000-byte buffers).
  HsfMngCenter(CRegKeyClass* settings, TempFileMng* tempFiles);
  virtual ~HsfMngCenter();  // the output stops first
  HsfMngCenter(const HsfMngCenter&) = delete;
  HsfMngCenter& operator=(const HsfMngCenter&) = delete;

  // The track names of the two channels.
  static std::string Ch1Name() { return "CH1"; }
  static std::string Ch2Name() { return "CH2"; }

  // The first CHsfsqView over the template's documents becomes the view.
  bool FindView(CMultiDocTemplate* tmpl);
  CHsfsqView* GetView() const { return m_pView.load(); }
  // The shutdown step: both channels stop (the output closes) and the view
  // is forgotten. Safe to call twice.
  void StopAll();

  // The output's display sink: each entry's samples go to the track of its
  // channel (1 "CH1", 2 "CH2"; others and missing tracks are skipped), then
  // the plot repaints. Always true.
  static bool OnCreatWave(void* user, WaveUpdateMsg* msg);

  // Asks the output device whether it takes the current format; "格式不支持！"
  // and false when it does not.
  bool IsFormatSupported();

  // Start one channel: format check (unless the other channel plays), its
  // track, then the output. False when the format is refused or the device
  // cannot start (the output has shown why; the track stays until the stop).
  bool StartCH1() { return StartChannel(1); }
  bool StartCH2() { return StartChannel(2); }
  bool StartChannel(int channel);
  // Stop one channel; the last one closes the device. Its track goes.
  void StopCH1() { StopChannel(1); }
  void StopCH2() { StopChannel(2); }
  void StopChannel(int channel);
  bool IsPlaying(int channel) const { return m_output.IsPlaying(channel); }

  // Component waves of a channel (1 or 2); peaks in millivolts while
  // calibration is on, else in sample counts.
  int32_t AddWave(int channel, WaveKind kind, int32_t peak, uint32_t frequency, int32_t phase, int32_t attenuation,
                  double duty);
  int32_t ModifyWave(int channel, int32_t id, WaveKind kind, int32_t peak, uint32_t frequency, int32_t attenuation,
                     double duty);
  // Replaces the channel's component waves in one step (peaks as for AddWave).
  void ReplaceWaves(int channel, std::vector<WaveSpec> specs) { m_output.ReplaceWaves(channel, std::move(specs)); }
  // Removes every component wave of the channel.
  void ClearWaves(int channel);
  CBasicCreatWave& Synth(int channel) { return m_output.Synth(channel); }
  // DC offset of a channel, in sample counts.
  void SetDcOffset(int channel, int32_t offset);

  // How channel 1 or 2 is mixed with the other (applied while both play).
  void SetMixMode(int channel, OutputMixMode mode) { m_output.SetMixMode(channel, mode); }
  OutputMixMode GetMixMode(int channel) const { return m_output.GetMixMode(channel); }

  // Calibration: sample value counts are real value millivolts; both must
  // be at least 1 (false, nothing changes, otherwise). Stored in the output
  // and in the settings.
  bool SetCalibration(int32_t sampleValue, int32_t realValueMv);
  // The output's flag, the plot's units and the setting "HsfShengKaJiaoZhunEn"
  // (written when it changes); the plot repaints.
  void EnableCalibration(bool on);
  bool IsCalibrationOn() const { return m_output.IsCalibrationOn(); }
  int32_t CalibrationSample() const { return m_output.CalibrationSample(); }
  int32_t CalibrationReal() const { return m_output.CalibrationReal(); }
  // Grid peak (mV while calibrated) <-> sample counts, rounded to nearest.
  int32_t PeakToCounts(int32_t peak) const { return m_output.PeakToCounts(peak); }
  int32_t CountsToPeak(int32_t counts) const { return m_output.CountsToPeak(counts); }

  // The output rate and both synthesisers' (used from the next open);
  // refused (false) while a channel plays.
  bool SetSampleRate(uint32_t rate);
  // Whether a wave of that frequency plays at that rate without an alias:
  // it lies below half the rate. A rate change and the export dialogs'
  // "增加" refuse anything else.
  static bool IsBelowHalfRate(int64_t frequency, int64_t rate) { return 2 * frequency < rate; }
  // Whether every component wave of both channels lies below half the rate.
  bool WavesBelowHalfRate(int64_t rate);
  uint32_t SampleRate() const { return m_output.SampleRate(); }

  void SetTrackColor(const std::string& name, COLORREF colour);
  void SetTrackLineWidth(const std::string& name, int32_t width);

  ShKCreatWave& Output() { return m_output; }
  WaveMng& Tracks() { return m_tracks; }
  HsfFileMng& Files() { return m_files; }

 private:
  void Repaint();

  ShKCreatWave m_output;
  WaveMng m_tracks;
  HsfFileMng m_files;
  std::atomic<CHsfsqView*> m_pView{nullptr};
  CRegKeyClass* m_settings;
};
