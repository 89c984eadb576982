#pragma once
// The generator's sound-card output: channel 1 ("CH1") on the left and
// channel 2 ("CH2") on the right of one 16-bit stereo playback stream. Each
// channel has its own synthesiser; each block the device has room for is
// generated, mixed, saturated to 16 bits and queued by the stream's worker
// (the refill thread), so every consumed block costs exactly one generate.
// After a change of a channel's waveform, mix mode or calibration, the next
// block of each playing channel also goes to the display sink, as played:
// in millivolts while calibrated, else in sample counts.
//
// Threads: the owner (the UI thread) starts, stops and edits; the refill
// thread generates under the output's lock, which it also holds while it
// calls the sink. Lock order: the output's lock, then a synthesiser's lock or
// the sink's track registry lock. Stops never hold the output's lock while
// they wait for the refill thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/CWaveDevice.h"
#include "dsp/CBasicCreatWave.h"
#include "platform/AudioStream.h"
#include "wavedata/CWaveFormat.h"
#include "wavedata/WaveUpdateMsg.h"

// How a channel is mixed with the other one before it is played and shown.
namespace outputmix {
constexpr uint32_t Self = 0;         // "自身"
constexpr uint32_t Add = 1;          // "相加(CH1+CH2)"
constexpr uint32_t Ch1MinusCh2 = 2;  // "相减(CH1-CH2)"
constexpr uint32_t Ch2MinusCh1 = 3;  // "相减(CH2-CH1)"
constexpr uint32_t Multiply = 4;     // "相乘(CH1*CH2)"
}  // namespace outputmix
using OutputMixMode = uint32_t;

class ShKCreatWave {
 public:
  ShKCreatWave(void* sinkUser, WaveSinkCallback sink);
  virtual ~ShKCreatWave();  // Close()
  ShKCreatWave(const ShKCreatWave&) = delete;
  ShKCreatWave& operator=(const ShKCreatWave&) = delete;

  // The PCM format from rate, bits and channel count.
  CWaveFormat GetFormat() const;

  // Peaks are in millivolts while calibration is on, else in sample counts.
  // Both mark the two channels changed (after the synthesiser has the change).
  int32_t AddWave(int channel, WaveKind kind, int32_t peak, uint32_t frequency, int32_t phase, int32_t attenuation,
                  WaveCombineMode mode, double duty);
  int32_t ModifyWave(int channel, int32_t id, WaveKind kind, int32_t peak, uint32_t frequency, int32_t attenuation,
                     double duty);
  // Replaces the channel's component waves (peaks as for AddWave) in one
  // step under the output's lock: no block is made from a part of the new
  // list; both channels are marked changed afterwards.
  void ReplaceWaves(int channel, std::vector<WaveSpec> specs);
  // The synthesiser of channel 1 or 2 (any other number gives channel 2's).
  CBasicCreatWave& Synth(int channel) { return channel == 1 ? m_ch1Wave : m_ch2Wave; }

  // Opens the device (when no channel plays) and starts the output, then the
  // channel plays. A failure shows the system's text, leaves the channel off
  // and no thread running, and answers false.
  bool StartCh1() { return StartChannel(1); }
  bool StartCh2() { return StartChannel(2); }
  bool StartChannel(int channel);
  // The channel stops; the last one to stop closes the device. The result is
  // Close's (true when nothing else was to do).
  bool StopChannel(int channel);
  bool IsPlaying(int channel) const { return (channel == 1 ? m_ch1Play : m_ch2Play).load(); }
  // True while no device plays.
  bool IsStopped() const { return m_stopped.load(); }
  void MarkChanged(int channel) { (channel == 1 ? m_ch1Changed : m_ch2Changed) = true; }

  // The device's text for the last result (empty for success).
  std::string GetErrorText() const;
  int LastResult() const { return m_lastResult; }
  // Stops the refill thread (bounded: the refill under way ends), drops what
  // the device holds and closes it. Always leaves the output closed.
  bool Close();

  // Fills frames interleaved 16-bit stereo frames: generate the playing
  // channels, mix, saturate, and send the display block when something
  // changed. The refill thread and the start call it.
  void FillBuffer(int16_t* pcm, int64_t frames);

  // Mix modes: what each channel becomes (applied only while both play).
  void SetMixMode(int channel, OutputMixMode mode);
  OutputMixMode GetMixMode(int channel) const { return (channel == 1 ? m_ch1MixMode : m_ch2MixMode).load(); }
  // One frame of the mix: the played (saturated) values of both channels.
  static void MixFrame(int32_t ch1, int32_t ch2, OutputMixMode mode1, OutputMixMode mode2, bool bothPlay,
                       int32_t* out1, int32_t* out2);

  // Calibration: sample value counts are real value millivolts. Both values
  // must be at least 1; other values are refused (false, nothing changes).
  bool SetCalibration(int32_t sampleValue, int32_t realValueMv);
  void SetCalibrationOn(bool on);
  bool IsCalibrationOn() const { return m_calibrationOn.load(); }
  int32_t CalibrationSample() const { return m_calSample.load(); }
  int32_t CalibrationReal() const { return m_calReal.load(); }
  // Grid peak -> sample counts (millivolts while calibrated), and back; both
  // round to nearest, so a value survives any number of round trips.
  int32_t PeakToCounts(int32_t peak) const;
  int32_t CountsToPeak(int32_t counts) const;
  // What the display shows for a sample count: millivolts while calibrated
  // (the screen labels them in V or mV), else the count.
  double DisplayValue(int32_t counts) const;

  // The rate of the output and of both synthesisers; used at the next open.
  void SetSampleRate(uint32_t rate);
  uint32_t SampleRate() const { return m_sampleRate; }
  // Bytes of one PCM buffer; refused (false) while a channel plays.
  bool SetBufferSize(uint32_t bytes);
  uint32_t BufferSize() const { return m_bufferSize; }
  // Frames of one block: the buffer's frames, at most a quarter of a second
  // of sound (at least 1), so that an edit is heard within half a second.
  int64_t BlockFrames() const;

  CWaveDevice& Device() { return m_device; }
  // Underruns since the device was opened (each one is recovered).
  int64_t UnderrunCount() const { return m_stream.XrunCount(); }
  // Blocks filled since construction (starts and refills).
  int64_t BlocksFilled() const { return m_blocksFilled.load(); }

 private:
  bool Open();
  bool StartOutput();
  static void OnRefill(void* user, void* frames, int64_t count);
  static void OnFault(void* user, int err);

  CWaveFormat m_format;
  CWaveDevice m_device;
  CBasicCreatWave m_ch1Wave;
  CBasicCreatWave m_ch2Wave;
  uint32_t m_sampleRate = 48000;
  int32_t m_bitsPerSample = 16;
  uint32_t m_channels = 2;
  uint32_t m_bufferSize = 4096;
  std::atomic<bool> m_ch1Play{false};
  std::atomic<bool> m_ch2Play{false};
  std::atomic<bool> m_stopped{true};
  std::atomic<bool> m_ch1Changed{true};
  std::atomic<bool> m_ch2Changed{true};
  // One block each, guarded by the lock.
  std::vector<int32_t> m_ch1Block, m_ch2Block;
  std::vector<double> m_display1, m_display2;
  std::atomic<OutputMixMode> m_ch1MixMode{outputmix::Self};
  std::atomic<OutputMixMode> m_ch2MixMode{outputmix::Self};
  void* m_sinkUser;
  WaveSinkCallback m_sink;
  int m_lastResult = 0;
  AudioStream m_stream;
  std::mutex m_lock;
  std::atomic<bool> m_calibrationOn{false};
  std::atomic<int32_t> m_calSample{1000};
  std::atomic<int32_t> m_calReal{1000};
  uint32_t m_displayCounter = 0;  // under the lock
  std::atomic<int64_t> m_blocksFilled{0};
};
