#pragma once
// A running application whose oscilloscope tab opens the real frame with its
// real views, for the oscilloscope's GUI tests; plus a sine source and a
// recorder of the notices the views send to the analysis pane.

#include <gtest/gtest.h>

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CVelmApp.h"
#include "framework/DialogService.h"
#include "platform/MessageBox.h"
#include "scope/AnalysisViewState.h"
#include "scope/CSbqMainFrm.h"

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

// The pipeline's consumers that are this user, as (key, filter) pairs.
struct HeldSubscription {
  int32_t key;
  const CBasicFilter* filter;
  bool operator==(const HeldSubscription& o) const { return key == o.key && filter == o.filter; }
};
std::vector<HeldSubscription> SubscriptionsOf(SbqCalCenterMng& pipeline, const void* user);
size_t ConsumerCount(SbqCalCenterMng& pipeline);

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
  CSbqMainFrm* Frame() const { return app->m_pSbqMainFrm; }
  CSbqBoxingView* WaveformView() const;

  RecordingMessageBoxHandler boxes;
  RecordingDialogService dialogs;
  std::unique_ptr<CVelmApp> app;
  CMainFrame* mainFrame = nullptr;
};
