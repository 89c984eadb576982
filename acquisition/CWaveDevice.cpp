/*
 * Keeps the name of an audio device and tests whether it supports a format by querying an audio
 * backend; the injected backend is used when one is set, otherwise ALSA. A CWaveFormat is copied
 * field by field into an AudioFormat first.
 */
#include "acquisition/CWaveDevice.h"

// An empty name selects the default audio device.
void CWaveDevice::SetName(const std::string& name) { m_name = name.empty() ? kDefaultAudioDevice : name; }

AudioBackend& CWaveDevice::Backend() const { return m_backend ? *m_backend : AlsaAudioBackend(); }

bool CWaveDevice::IsFormatSupported(const AudioFormat& format, AudioDirection dir) const {
  // A query result of 0 means the format is supported.
  return Backend().QueryFormat(m_name, dir, format) == 0;
}

bool CWaveDevice::IsFormatSupported(const CWaveFormat& format, AudioDirection dir) const {
  return IsFormatSupported(ToAudioFormat(format), dir);
}

AudioFormat ToAudioFormat(const CWaveFormat& format) {
  AudioFormat f;
  f.formatTag = format.formatTag;
  f.channels = format.channels;
  f.samplesPerSec = format.samplesPerSec;
  f.avgBytesPerSec = format.avgBytesPerSec;
  f.blockAlign = format.blockAlign;
  f.bitsPerSample = format.bitsPerSample;
  f.cbSize = format.extraSize;
  return f;
}
