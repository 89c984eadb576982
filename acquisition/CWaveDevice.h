#pragma once
// A sound-card device: its ALSA device name ("default" unless a setting names
// another) and the backend that reaches it (ALSA unless a test sets a fake).
// Used by the capture source, the generator's output and the recorder's
// format check.

#include <string>

#include "platform/AudioBackend.h"
#include "wavedata/CWaveFormat.h"

// The sound-card layer's record of a WAV format block.
AudioFormat ToAudioFormat(const CWaveFormat& format);

class CWaveDevice {
 public:
  CWaveDevice() = default;
  virtual ~CWaveDevice() = default;

  // An empty name selects "default".
  void SetName(const std::string& name);
  const std::string& GetName() const { return m_name; }

  // Not owned; null selects the ALSA backend.
  void SetBackend(AudioBackend* backend) { m_backend = backend; }
  AudioBackend& Backend() const;

  // True when the device accepts the format for the direction. The generator
  // asks the output side; the recorder asks the capture side, which is the
  // side it will record from.
  bool IsFormatSupported(const CWaveFormat& format, AudioDirection dir = AudioDirection::Playback) const;
  bool IsFormatSupported(const AudioFormat& format, AudioDirection dir = AudioDirection::Playback) const;

 private:
  std::string m_name = kDefaultAudioDevice;
  AudioBackend* m_backend = nullptr;
};
