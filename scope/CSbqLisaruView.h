#pragma once
// The oscilloscope's Lissajous view: CH1 against CH2 as the ideal figure of
// their reduced frequency ratio, computed from each channel's frequency,
// phase and peak-to-peak value (not from the samples), on an X-Y plot, with
// the channels' measurements, the ratio and the phase difference as
// read-outs. It needs both channels: while only one is on nothing new is
// drawn, and with both off the figure goes.
//
// Subscriptions: keys 1 and 2 without filter, held while both channels are
// on (and kept while one of them goes off, which freezes the figure).
//
// Threads: the switches, the state copy and closing run on the UI thread;
// OnChannelData runs on the calculation thread under the pipeline's manager
// lock. Lock order: the manager lock, then the view lock (which guards the
// two channel switches); the view never takes the manager lock while it
// holds its own. The measurements and the last drawn values are written on
// the calculation thread, or on the UI thread under the manager lock. The
// figure goes into the view's own registry and the read-outs into the plot
// under the plot's lock; repaints are queued to the UI thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dsp/SbqSubscription.h"
#include "scope/CSbqBasicView.h"
#include "scope/LissajousFigure.h"
#include "wavedata/WaveMng.h"

class Adv2DPlot;
class BoxingFilterInfo;

class CSbqLisaruView : public CSbqBasicView {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 320;
  static constexpr int kPlotId = 1154;
  static constexpr int32_t kFigureColour = 0x00FFFF;  // yellow

  CSbqLisaruView();
  ~CSbqLisaruView() override;

  AdvPlot* GetPlot() override;
  Adv2DPlot* Get2DPlot() const { return m_plot; }
  WaveMng& GetWaveMng() { return m_waveMng; }

  void OnInitialUpdate() override;
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

  bool EnableCh1() override;
  bool EnableCh2() override;
  void DisableCh1() override;
  void DisableCh2() override;
  // Takes the channel state and the significant digits of another Lissajous view.
  void CopyStateFrom(const CSbqLisaruView& source);

  // The significant digits of the frequency ratio (1 or 2), written by the
  // analysis pane; read by the calculation thread at the next figure.
  std::atomic<int32_t> m_nDigits{2};

  // The filter stage's consumer function and its body (calculation thread).
  static bool FilteredDataCallback(void* user, BoxingFilterInfo* info);
  bool OnChannelData(BoxingFilterInfo* info);

  // The subscriptions held (keys 1 and 2, no filter).
  const SbqSubscription& Ch1Subscription() const { return m_subCh1; }
  const SbqSubscription& Ch2Subscription() const { return m_subCh2; }

 protected:
  int32_t ViewKind() const override { return kViewKindLissajous; }
  void FillViewState(AnalysisViewState& state) const override;

 private:
  // One channel switched on or off (UI thread).
  bool SwitchOn(bool ch1);
  void SwitchOff(bool ch1);
  // Both keys subscribed, or none; call with the manager lock held.
  void Subscribe();
  void Unsubscribe();
  // The figure of a complete, changed pair into the registry and the plot (calculation thread).
  void DrawFigure(const LissajousFigure::Update& u);
  void OnDestroy();

  Adv2DPlot* m_plot = nullptr;  // child widget, control 1154
  WaveMng m_waveMng;
  mutable std::mutex m_viewLock;  // guards m_bCh1On and m_bCh2On
  LissajousFigure m_figure;
  std::vector<double> m_pairs;  // the figure's points, reused
  bool m_bRescale = false;
  SbqSubscription m_subCh1;
  SbqSubscription m_subCh2;
};
