#include "scope/CSbqRecordWave.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/MessageBox.h"
#include "scope/CSbqMainFrm.h"
#include "wavedata/TxtWaveFile.h"

bool CSbqRecordWave::LoadTxtFile(const std::string& path) {
  if (m_pFrame && m_pFrame->IsOtherSourceRunning()) return false;
  TxtWaveInfo info;
  std::vector<int32_t> ch1, ch2;
  // One pass over the file: the views are switched once its header reads,
  // and the channels grow with the lines it holds.
  const bool read = ReadTxtWave(
      path,
      [&](const TxtWaveInfo& header) {
        // One block counts its samples in 32 bits.
        if (header.length > std::numeric_limits<int32_t>::max()) return false;
        info = header;
        if (m_pFrame) {
          CSbqViewsMng& views = m_pFrame->m_viewsMng;
          views.DisableCh1();
          views.DisableCh2();
          views.EnableCh1();
          if (info.channels == 2) views.EnableCh2();
        }
        return true;
      },
      &ch1, &ch2);
  if (!read) {
    // Told as a file that cannot be opened is.
    ShowMessageBox(path, kOpenFailedCaption, mb::OK, m_pFrame ? static_cast<QWidget*>(m_pFrame) : nullptr);
    return false;
  }
  if (m_pFrame && m_sink) {
    WaveUpdateMsg msg;
    const auto count = static_cast<int32_t>(info.length);
    msg.AddInfo(0, 1, count, sampletype::Int32Live, ch1.data(), info.rate);
    if (info.channels == 2) msg.AddInfo(0, 2, count, sampletype::Int32Live, ch2.data(), info.rate);
    m_sink(m_pFrame, &msg);
  }
  return true;
}
