#pragma once
// The sound-card capture source: records interleaved 16-bit stereo from the
// sound card's input and hands every block of buffer-bytes / 4 frames to the
// sink as one WaveUpdateMsg: the left channel as "CH1" (channel 1), the right
// as "CH2" (channel 2), each switched on and off on its own, samples widened
// to 32-bit ints (SampleType 0x4000A).
//
// The owner's thread starts, stops, pauses and changes the settings (only
// while no channel runs; they take effect at the next open). The capture
// worker converts and calls the sink under the capture lock, so a channel
// stopped meanwhile never frees a buffer that is being delivered; no code
// holding the capture lock waits for the worker.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/CWaveDevice.h"
#include "platform/AudioStream.h"
#include "wavedata/WaveUpdateMsg.h"

class CWaveIn {
 public:
  CWaveIn(void* user, WaveSinkCallback sink);
  ~CWaveIn();  // StopAll()
  CWaveIn(const CWaveIn&) = delete;
  CWaveIn& operator=(const CWaveIn&) = delete;

  // PCM from the current settings.
  CWaveFormat GetFormat() const;

  // Opens and starts the device when no channel runs yet, then switches the
  // channel on. False (after a message box) when the device cannot be opened
  // or the settings are not 16-bit stereo; the channel then stays off.
  bool StartCh1();
  bool StartCh2();
  // Switches the chosen channels on together: when capture starts here,
  // every block from the first one on carries all of them. False (nothing
  // switched on) when the device cannot be opened or started.
  bool StartChannels(bool ch1, bool ch2);
  // Switches the channel off; the last channel off stops capture, after the
  // part-filled block has been handed on.
  void StopCh1();
  void StopCh2();
  // Stops capture (hands on the part-filled block, quits and joins the worker,
  // closes the device) and switches both channels off. Nothing when stopped.
  void StopAll();

  // Pause stops the device and drops what it holds; Resume starts it again.
  // False when capture is not running.
  bool Pause();
  bool Resume();
  bool IsPaused() const;

  // The system's text for the last result; empty when there is none.
  std::string GetErrorText() const;
  int GetLastResult() const { return m_lastResult.load(); }
  // True while the device is open (the handle of the Windows original).
  bool IsOpen() const { return m_stream.IsOpen(); }
  bool IsCh1On() const { return m_ch1On.load(); }
  bool IsCh2On() const { return m_ch2On.load(); }
  // Overruns since the device was opened (each one hands on the part-filled
  // block, so no block spans lost samples).
  int64_t GetOverrunCount() const { return m_stream.XrunCount(); }

  // Settings, changed by the owner only while no channel runs.
  uint32_t m_sampleRate = 48000;
  uint32_t m_bitsPerSample = 16;
  uint32_t m_channels = 2;
  uint32_t m_bufferBytes = 96000;  // one capture block
  CWaveDevice m_device;

 private:
  bool StartChannel(int channel) { return StartChannels(channel == 1, channel == 2); }
  void StopChannel(int channel);
  bool OpenDevice();
  bool StartDevice();
  static bool IsDeliverableFormat(const AudioFormat& format);
  static void OnBlock(void* self, const void* frames, int64_t count);
  static void OnFault(void* self, int err);
  void ProcessBlock(const int16_t* frames, int64_t count);

  std::mutex m_lock;  // the capture lock
  AudioStream m_stream;
  std::atomic<int> m_lastResult{0};
  std::vector<int32_t> m_ch1Buffer;
  std::vector<int32_t> m_ch2Buffer;
  std::atomic<bool> m_ch1On{false};
  std::atomic<bool> m_ch2On{false};
  void* m_user;
  WaveSinkCallback m_sink;
  uint32_t m_sequence = 1;
  AudioFormat m_openFormat;  // the format of the open device (worker reads it)
};
