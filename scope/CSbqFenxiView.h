#pragma once
// The oscilloscope's analysis view "相关/频谱分析": amplitude, phase and power
// spectra, Welch auto and cross power spectra, auto and cross correlation of
// CH1, CH2, one combined channel or the CH1/CH2 pair, drawn on a spectrum
// plot from the pipeline's spectrum stage.
//
// Subscriptions: the view keeps one handle per subscription it made (CH1,
// CH2, and one for the combined channel or the pair) with the type, window
// and lengths it was made with; every change recomputes what it should hold
// from its state and changes only what differs, so the handles are the one
// record of what it holds and closing the view drops them all. The pair is
// always subscribed with the CH2 filter. In a combined display the channel
// switches only record the channel state; the combined key is held while a
// channel is on. Tracks whose subscription goes are removed.
//
// Threads: everything runs on the UI thread except OnSpectrumData, which the
// spectrum stage calls on the calculation thread under the pipeline's
// manager lock. The data source and the analysis type are guarded by the
// view lock, which is never held while the manager lock is taken. Results go
// only to the tracks of the key they were registered under, results of a
// type the view has left are dropped, and repaints are queued to the UI
// thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dsp/SbqPinyuCalCenter.h"
#include "dsp/SbqSubscription.h"
#include "scope/CSbqBasicView.h"
#include "wavedata/WaveMng.h"

class AdvMathPlot;

class CSbqFenxiView : public CSbqBasicView {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 321;
  static constexpr int kPlotId = 1155;
  // Trace colours (COLORREF).
  static constexpr int32_t kCyan = 0xFFFF00;
  static constexpr int32_t kRed = 0x0000FF;
  static constexpr int32_t kYellow = 0x00FFFF;
  static constexpr int32_t kBlue = 0xFF0000;

  CSbqFenxiView();
  ~CSbqFenxiView() override;

  AdvPlot* GetPlot() override;
  AdvMathPlot* GetMathPlot() const { return m_plot; }
  WaveMng& GetWaveMng() { return m_waveMng; }

  void OnInitialUpdate() override;
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

  bool EnableCh1() override;
  bool EnableCh2() override;
  void DisableCh1() override;
  void DisableCh2() override;

  // 0 (CH1/CH2 as switched on; 1..3 are taken alike) or a combined key 4, 8,
  // 16, 32; a combined key ends a cross type (the type becomes the amplitude
  // spectrum). False, nothing changed, for any other value.
  bool SetDataSource(int32_t source);
  // One of the eleven analysis types; a cross type ends a combined data
  // source. False for any other value.
  bool SetAnalysisType(int32_t type);
  // Powers of two 2^3..2^20 (false otherwise).
  bool SetCorrelationLength(int32_t length);
  bool SetFftLength(int32_t length);
  // Window 0..4 (false otherwise).
  bool SetWindow(int32_t window);
  // Welch FFT length W (a power of two 2^3..2^20) and segment length S (1..W).
  bool SetWelchLengths(int32_t fftLength, int32_t segmentLength);
  // which: 1 CH1, 2 CH2, 3 the combined channel.
  bool SetFilter(int32_t which, std::shared_ptr<CBasicFilter> filter);
  bool EnableFiltering(bool on);
  // Takes the whole state of another analysis view.
  void CopyStateFrom(const CSbqFenxiView& source);

  int32_t GetDataSource() const;
  int32_t GetAnalysisType() const;
  int32_t GetCorrelationLength() const { return m_nCorrelationLength; }
  int32_t GetWindow() const { return m_nWindow; }
  int32_t GetFftLength() const { return m_nFftLength; }
  int32_t GetWelchSegmentLength() const { return m_nWelchSegmentLength; }
  int32_t GetWelchFftLength() const { return m_nWelchFftLength; }

  // The spectrum stage's consumer function and its body (calculation thread).
  static void SpectrumCallback(void* user, int32_t type, PinyuInfo* info);
  void OnSpectrumData(PinyuInfo* info, int32_t type);

  // The plot title and captions of the current type.
  void SetAxisTitles();
  // Removes the tracks of that type and channel (1, 2, 3 the pair, or a combined key).
  void RemoveTracks(int32_t type, int32_t channel);

  // The track names of a type and channel (1, 2, 3 the pair, or a combined
  // key): the amplitude or only track first, the phase track second ("" when
  // none).
  struct TrackNames {
    const char* first = "";
    const char* second = "";
  };
  static TrackNames NamesOf(int32_t type, int32_t channel);
  // Each track of a type and channel with the colour (COLORREF) and axis
  // (-1 left, 1 right) it is drawn with; an empty name for none.
  struct TrackLook {
    std::string_view name;
    int32_t colour = 0;
    int8_t axis = 0;
  };
  static std::array<TrackLook, 2> LooksOf(int32_t type, int32_t channel);
  // Title, left, right and bottom captions of a type (null for an unknown type).
  struct Titles {
    const char* title;
    const char* left;
    const char* right;
    const char* bottom;
  };
  static const Titles* TitlesOf(int32_t type);
  static bool IsAnalysisType(int32_t type);

  // A subscription the view holds: its handle and what it was made with.
  struct Held {
    SbqSubscription sub;
    int32_t type = 0;
    int32_t window = 0;
    PinyuLengths lengths;
  };
  const Held& Ch1Subscription() const { return m_subCh1; }
  const Held& Ch2Subscription() const { return m_subCh2; }
  // The combined channel's or the pair's.
  const Held& OtherSubscription() const { return m_subOther; }

 protected:
  int32_t ViewKind() const override { return kViewKindAnalysis; }
  void FillViewState(AnalysisViewState& state) const override;

 private:
  bool SwitchOn(int32_t channel);
  void SwitchOff(int32_t channel);
  // Brings the three handles in line with the state (UI thread); the
  // tracks of every subscription that goes or changes its names go too.
  void Resubscribe();
  // After a subscription of (old type, old key) became one of (new type, new
  // key) (new type 0: none): removes each old track that the new one does not
  // write with the same name, colour and axis.
  void RemoveChangedTracks(int32_t oldType, int32_t oldKey, int32_t newType, int32_t newKey);
  PinyuLengths Lengths() const;
  // A length setter: a power of two 2^3..2^20 into field, re-subscribed, X rescaled.
  bool SetLength(int32_t* field, int32_t length);
  std::shared_ptr<CBasicFilter> FilterFor(const std::shared_ptr<CBasicFilter>& filter) const;
  void RescaleAll();
  void OnDestroy();
  // One result into one track (calculation thread).
  void WriteTrack(const char* name, int32_t channel, bool phase, int32_t type, const double* values, int64_t length,
                  double firstX, double span, int32_t rate);

  AdvMathPlot* m_plot = nullptr;  // child widget, control 1155
  WaveMng m_waveMng;
  mutable std::mutex m_viewLock;  // guards the data source and the type
  int32_t m_nDataSource = 0;
  int32_t m_nAnalysisType = AnalysisAmplitude;
  int32_t m_nCorrelationLength = 8192;
  int32_t m_nWindow = 0;
  int32_t m_nFftLength = 8192;
  int32_t m_nWelchSegmentLength = 2000;
  int32_t m_nWelchFftLength = 8192;
  std::atomic<bool> m_bRescaleLeft{false};
  std::atomic<bool> m_bRescaleRight{false};
  std::atomic<bool> m_bRescaleX{false};

  Held m_subCh1;
  Held m_subCh2;
  Held m_subOther;
};
