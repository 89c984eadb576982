/*
 * Plots the export dialog's generated samples as a single track in a plot that fills the dialog.
 * ShowData replaces the track each time it is called, sets the X range to the sample count, and
 * fits the left axis to the data under the plot's lock. Closing the dialog posts a message to the
 * host so the host can delete it.
 */
#include "generator/CHsfGenFilePlotDlg.h"

#include <QResizeEvent>
#include <algorithm>
#include <mutex>

#include "framework/WinMessage.h"
#include "plot/AdvPlot.h"
#include "wavedata/BlockFileInfo.h"
#include "wavedata/WaveTrackInfo.h"
#include "wavedata/WaveUpdateMsg.h"
#include "wavedata/lineattribute.h"

namespace {
const char* const kTrackName = "预览";
}

CHsfGenFilePlotDlg::CHsfGenFilePlotDlg(QWidget* host, TempFileMng* tempFiles)
    : CMagDialog(host), m_tracks(tempFiles), m_host(host) {
  setWindowTitle(QString::fromUtf8("预览"));
  setProperty("id", kDialogId);
  setObjectName(QStringLiteral("preview%1").arg(kDialogId));
  setModal(false);
  m_plot = new AdvPlot(this);
  m_plot->setProperty("id", IDC_PLOT);
  m_plot->setObjectName(QStringLiteral("ctrl%1").arg(IDC_PLOT));
  // The plot reads its data from this dialog's own track manager. The plot is deleted first in the
  // destructor for this reason.
  m_plot->SetWaveMng(&m_tracks);
  m_plot->SetTitle("数据生存预览", false);
  m_plot->LoadCursors();
  m_plot->ShowLegend(true);
  m_plot->SetBottomCaption("", false);
  m_plot->SetReadoutTopLeft("", false);
  m_plot->SetReadoutTopRight("", false);
  m_plot->SetXCaptionFontHeight(20);
  m_plot->SetYCaptionFontHeight(18);
  m_plot->SetLeftCaption("峰值", false);
  m_plot->show();
}

CHsfGenFilePlotDlg::~CHsfGenFilePlotDlg() {
  delete m_plot;  // before the tracks it draws
  m_plot = nullptr;
}

void CHsfGenFilePlotDlg::ShowData(const int32_t* samples, int64_t n, uint32_t rate) {
  // The previous track is dropped first, so null or empty input leaves an empty plot.
  m_tracks.RemoveAllTracks();
  if (samples == nullptr || n < 1) return;
  lineattribute attr;
  attr.label = kTrackName;
  attr.colour = 0xFFFF00;
  attr.factor = 1.0f;
  attr.penStyle = 0;
  attr.width = 1;
  attr.axis = -1;
  attr.visible = true;
  const WaveTrackInfo info(sampletype::Int32Live, channelcode::First, static_cast<int32_t>(rate));
  m_tracks.AddWaveTrack(kTrackName, 1, n, &info, &attr, 0.0, static_cast<double>(n));
  m_tracks.WriteTrackSamples(kTrackName, samples, n);
  m_plot->SetXRange(0.0, static_cast<double>(n), true, true);
  const auto [lo, hi] = std::minmax_element(samples, samples + n);
  {
    std::lock_guard<std::recursive_mutex> g(m_plot->Lock());
    YAxisInfo& axis = m_plot->LeftAxis();
    double minimum = *lo, maximum = *hi;
    int32_t index = axis.ladderIndex;
    // The axis limits and ladder index change only when NiceRange succeeds. Otherwise the left
    // axis keeps its earlier scale.
    if (AdvPlot::NiceRange(&minimum, &maximum, &index, axis.divisions, *lo, *hi)) {
      axis.minimum = minimum;
      axis.maximum = maximum;
      axis.ladderIndex = index;
    }
  }
  m_plot->Invalidate();
}

void CHsfGenFilePlotDlg::done(int r) {
  // The message is posted, not sent, so the host deletes this dialog only after done has finished.
  PostWinMessage(m_host, WM_GEN_PREVIEW_CLOSED);
  CMagDialog::done(r);
}

void CHsfGenFilePlotDlg::resizeEvent(QResizeEvent* e) {
  CMagDialog::resizeEvent(e);
  // The plot is resized to fill the whole client area on every resize.
  if (m_plot) m_plot->setGeometry(rect());
}
