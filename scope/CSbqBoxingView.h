#pragma once
// The oscilloscope's waveform view: CH1 and CH2, or one combined channel
// (sum, the two differences, product), as traces of an oscilloscope screen,
// with maximum, minimum, peak-to-peak and frequency read-outs; a channel
// switched off shows the read-out of an idle channel again.
//
// Subscriptions: the view holds one handle per subscription it made (CH1,
// CH2, combined); every switch recomputes what it should hold from its state
// and changes only what differs, and closing the view drops them all, so no
// subscription outlives the view or is left behind by a sequence of
// switches. In a combined display the channel switches only record the
// channel state; the combined key is held while a channel is on.
//
// Threads: everything runs on the UI thread except OnFilteredData, which the
// filter stage calls on the calculation thread under the pipeline's manager
// lock; it reads the data source under the view lock, writes the traces
// into the view's own registry and the axes and read-outs under the plot's
// lock, and asks for a repaint (queued to the UI thread and merged).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "dsp/SbqSubscription.h"
#include "scope/CSbqBasicView.h"
#include "wavedata/WaveMng.h"

class AdvDsoPlot;
class BoxingFilterInfo;

class CSbqBoxingView : public CSbqBasicView {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 319;
  static constexpr int kPlotId = 1156;
  // Trace colours (COLORREF).
  static constexpr int32_t kCh1Colour = 0xFFFF00;
  static constexpr int32_t kCh2Colour = 0x0000FF;
  static constexpr int32_t kCombinedColour = 0x00FFFF;

  CSbqBoxingView();
  ~CSbqBoxingView() override;

  AdvPlot* GetPlot() override;
  AdvDsoPlot* GetDsoPlot() const { return m_plot; }
  WaveMng& GetWaveMng() { return m_waveMng; }

  void OnInitialUpdate() override;
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

  bool EnableCh1() override;
  bool EnableCh2() override;
  void DisableCh1() override;
  void DisableCh2() override;
  // 0 (CH1/CH2 as switched on), 1..3, or a combined key 4, 8, 16, 32. False,
  // and nothing changed, for any other value.
  bool SetDataSource(int32_t source);
  int32_t GetDataSource() const;
  bool EnableFiltering(bool on);
  // Replaces a channel's filter (1 CH1, 2 CH2, else the combined channel)
  // and re-subscribes that channel when filtering is on.
  void SetFilter(int32_t channel, std::shared_ptr<CBasicFilter> filter);
  // Takes the channels, data source and filters of another waveform view.
  void CopyStateFrom(const CSbqBoxingView& source);

  // The filter stage's consumer function and its body (calculation thread).
  static bool FilteredDataCallback(void* user, BoxingFilterInfo* info);
  bool OnFilteredData(BoxingFilterInfo* info);

  // The subscriptions held: (key, filter) of the CH1, CH2 and combined handles.
  const SbqSubscription& Ch1Subscription() const { return m_subCh1; }
  const SbqSubscription& Ch2Subscription() const { return m_subCh2; }
  const SbqSubscription& CombinedSubscription() const { return m_subCombined; }

  // The plot title of a data source ("示波特性" for 1..3).
  static const char* TitleOfSource(int32_t source);

 protected:
  int32_t ViewKind() const override { return kViewKindWaveform; }
  void FillViewState(AnalysisViewState& state) const override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // A channel switched on or off (the CH1 and CH2 switches).
  bool SwitchOn(int32_t channel);
  void SwitchOff(int32_t channel);
  // The channel's (1 or 2) read-out lines back to those of a view with
  // nothing to show.
  void ClearReadout(int32_t channel);
  // Brings the three handles in line with the state (UI thread).
  void Resubscribe();
  void SetTitleOfSource(int32_t source);
  std::shared_ptr<CBasicFilter> FilterFor(const std::shared_ptr<CBasicFilter>& filter) const;
  void OnDestroy();

  AdvDsoPlot* m_plot = nullptr;  // child widget, control 1156
  WaveMng m_waveMng;
  mutable std::mutex m_viewLock;  // guards the data source
  int32_t m_nDataSource = 0;
  std::atomic<bool> m_bRescaleLeft{false};
  std::atomic<bool> m_bRescaleRight{false};
  std::atomic<bool> m_bRescaleX{false};

  SbqSubscription m_subCh1;
  SbqSubscription m_subCh2;
  SbqSubscription m_subCombined;

  // Read-out texts, kept so that a block formats without allocating.
  std::string m_text1, m_text2;
};
