#pragma once
// A running application whose oscilloscope tab opens the real frame with its
// real views, for the oscilloscope's GUI tests; plus a sine source and a
// recorder of the notices the views send to the analysis pane.

#include <gtest/gtest.h>

#include <QColor>
#include <QObject>
#include <functional>
#include <string>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CVelmApp.h"
#include "framework/DialogService.h"
#include "platform/MessageBox.h"
#include "scope/AnalysisViewState.h"
#include "scope/CSbqMainFrm.h"

class AdvPlot;
class CSbqBoxingView;
class DockPane;

InstrumentParts FullScopeParts();

// Writes a file of these bytes.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A new folder of filter files: a.fdd (FIR high-pass, Hanning window, 8 kHz,
// edges 1000/2000, 3 taps), b.fdd (IIR low-pass Butterworth by the bilinear
// transform, 8 kHz, edges 1..4, order 1), c.fdd (another tag), d.fdd (a FIR
// file cut short) and e.txt.
std::string FilterFixtureFolder();

// Clicks the main frame's oscilloscope tab.
void ClickScopeTab(CMainFrame* f);

// Runs the event loop for a moment (queued repaints and closes).
void Pump(int ms = 20);
// Runs the event loop until done() holds (true) or ms have passed (false).
bool PumpUntil(const std::function<bool()>& done, int ms);

// The trace colours of CH1 (COLORREF 0xFFFF00) and CH2 (0x0000FF).
const QRgb kCyan = qRgb(0, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

// Where a colour was drawn inside the plot area, as fractions of its width
// (left, right) and of its height around the centre line (above, below).
struct TraceExtent {
  int pixels = 0;
  double left = 0, right = 0, above = 0, below = 0;
};
TraceExtent ExtentOf(AdvPlot* plot, QRgb colour);

// The plot's four top read-outs, " | " between them.
std::string Readouts(AdvPlot* plot);
// Waits until the top read-outs are these (an empty right one: any).
bool WaitForReadouts(AdvPlot* plot, const std::string& left, const std::string& left2, const std::string& right = {},
                     const std::string& right2 = {}, int ms = 8000);

// Clicks the tab of the frame's docked pane with that title.
void ShowPaneTab(QWidget* frame, const QString& title);

// The pipeline's consumers that are this user, as (key, filter) pairs.
struct HeldSubscription {
  int32_t key;
  const CBasicFilter* filter;
  bool operator==(const HeldSubscription& o) const { return key == o.key && filter == o.filter; }
};
std::vector<HeldSubscription> SubscriptionsOf(SbqCalCenterMng& pipeline, const void* user);
size_t ConsumerCount(SbqCalCenterMng& pipeline);

// Hands the message to the pipeline and returns once its calculation thread
// has dispatched it (and what the consumers wrote can be read).
void SubmitAndWait(SbqCalCenterMng& pipeline, WaveUpdateMsg& msg);

// One block of a sine (peak, frequency, rate, count) on one or two channels,
// handed to the frame's sink like a source would.
class SineSource {
 public:
  SineSource(double peak, double frequency, int32_t rate, int32_t count);
  // Hands one block (CH1, and CH2 when twoChannels) to the sink.
  void Deliver(CSbqMainFrm* frame, bool twoChannels = false);
  const std::vector<int32_t>& Samples() const { return m_samples; }

 private:
  std::vector<int32_t> m_samples;
  int32_t m_rate;
  int32_t m_sequence = 0;
};

// Records every WM_ANALYSIS_VIEW_STATE the pane receives.
class NoticeRecorder : public QObject {
 public:
  explicit NoticeRecorder(DockPane* pane);
  struct Notice {
    const void* view;
    AnalysisViewState state;
  };
  std::vector<Notice> notices;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class ScopeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The application's parts (FullScopeParts unless a test adds to them).
  virtual InstrumentParts Parts() { return FullScopeParts(); }
  // Clicks the tab of the frame's docked pane with that title.
  void ShowPaneTab(const QString& title);
  CSbqMainFrm* Frame() const { return app->m_pSbqMainFrm; }
  CSbqBoxingView* WaveformView() const;

  RecordingMessageBoxHandler boxes;
  RecordingDialogService dialogs;
  std::unique_ptr<CVelmApp> app;
  CMainFrame* mainFrame = nullptr;
};
