#include "scope/CSbqRecordWave.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "scope/CSbqMainFrm.h"
#include "wavedata/TxtWaveFile.h"

bool CSbqRecordWave::LoadTxtFile(const std::string& path) {
  if (m_pFrame && m_pFrame->IsOtherSourceRunning()) return false;
  int32_t channels = 0, rate = 0;
  int64_t length = 0;
  if (!ReadTxtWaveHeader(path, &channels, &rate, &length)) return false;
  // One block counts its samples in 32 bits.
  if (length > std::numeric_limits<int32_t>::max()) return false;
  if (m_pFrame) {
    CSbqViewsMng& views = m_pFrame->m_viewsMng;
    views.DisableCh1();
    views.DisableCh2();
    views.EnableCh1();
    if (channels == 2) views.EnableCh2();
  }
  return textfile::NoThrow([&] {
    // Zeroed, and never shorter than the header's length: a short file fails
    // before anything is delivered.
    std::vector<int32_t> ch1(static_cast<size_t>(length)), ch2(channels == 2 ? static_cast<size_t>(length) : 0);
    if (!ReadTxtWaveData(path, length, ch1.data(), channels == 2 ? ch2.data() : nullptr)) return false;
    if (m_pFrame && m_sink) {
      WaveUpdateMsg msg;
      const auto count = static_cast<int32_t>(length);
      msg.AddInfo(0, 1, count, sampletype::Int32Live, ch1.data(), rate);
      if (channels == 2) msg.AddInfo(0, 2, count, sampletype::Int32Live, ch2.data(), rate);
      m_sink(m_pFrame, &msg);
    }
    return true;
  });
}
