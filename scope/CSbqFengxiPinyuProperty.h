#pragma once
// The analysis pane's set of an analysis view: data source, analysis type,
// window, the FFT, correlation and Welch lengths, filtering and the three
// filters. The Welch rows refuse a segment longer than the Welch FFT.

#include <optional>

#include "scope/CSbqFengxiAbstProperty.h"

class CSbqFenxiView;

class CSbqFengxiPinyuProperty : public CSbqFengxiGridSet {
 public:
  enum RowId : int {
    kSource = 1,
    kType = 2,
    kWindow = 3,
    kFftLength = 4,
    kCorrelationLength = 5,
    kWelchFftLength = 6,
    kWelchSegmentLength = 7,
    kFiltering = 8,
    kCh1Filter = 9,
    kCh2Filter = 10,
    kCombinedFilter = 11,
  };
  static constexpr int kMinSegment = 10;
  static constexpr int kMaxSegment = 999999;
  static const char* const kWelchFftTooShort;
  static const char* const kSegmentTooLong;

  CSbqFengxiPinyuProperty()
      : CSbqFengxiGridSet(SharedIds{kSource, kFiltering, kCh1Filter, kCh2Filter, kCombinedFilter}) {}
  void Attach(CSbqBasicView* view, const AnalysisViewState* state) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;

  // The analysis-type and window texts.
  static QString TextOfType(int32_t type);
  static std::optional<int32_t> TypeOfText(const QString& text);
  static std::optional<int32_t> WindowOfText(const QString& text);

 protected:
  void ApplyFiltering(bool on) override;
  void ApplyFilter(int which, std::shared_ptr<CBasicFilter> filter) override;

 private:
  CSbqFenxiView* View() const;
};
