#include "acquisition/CWaveDevice.h"

void CWaveDevice::SetName(const std::string& name) { m_name = name.empty() ? kDefaultAudioDevice : name; }

AudioBackend& CWaveDevice::Backend() const { return m_backend ? *m_backend : AlsaAudioBackend(); }

bool CWaveDevice::IsFormatSupported(const AudioFormat& format, AudioDirection dir) const {
  return Backend().QueryFormat(m_name, dir, format) == 0;
}
