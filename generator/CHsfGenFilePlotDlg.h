#pragma once
// "预览": the modeless preview of an export dialog, a plot of the generated
// samples (track "预览", X in samples). It sits magnetically at its host's
// left edge. Closing it (OK, Cancel, its close button) posts
// WM_GEN_PREVIEW_CLOSED to the host, which then deletes it. UI thread only.

#include <cstdint>

#include "app/CMagDialog.h"
#include "wavedata/WaveMng.h"

class AdvPlot;
class TempFileMng;

class CHsfGenFilePlotDlg : public CMagDialog {
 public:
  static constexpr int kDialogId = 454;
  static constexpr int IDC_PLOT = 1145;

  // host: the export dialog (parent and receiver of the closing message).
  CHsfGenFilePlotDlg(QWidget* host, TempFileMng* tempFiles);
  ~CHsfGenFilePlotDlg() override;

  // Shows n samples at the sample rate.
  void ShowData(const int32_t* samples, int64_t n, uint32_t rate);

  AdvPlot* Plot() const { return m_plot; }
  WaveMng& Tracks() { return m_tracks; }

 protected:
  void done(int r) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  WaveMng m_tracks;
  AdvPlot* m_plot = nullptr;
  QWidget* m_host;
};
