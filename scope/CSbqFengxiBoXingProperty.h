#pragma once
// The analysis pane's set of a waveform view: its data source, filtering and
// the CH1, CH2 and combined filters.

#include "scope/CSbqFengxiAbstProperty.h"

class CSbqBoxingView;

class CSbqFengxiBoXingProperty : public CSbqFengxiGridSet {
 public:
  enum RowId : int { kSource = 1, kFiltering = 2, kCh1Filter = 3, kCh2Filter = 4, kCombinedFilter = 5 };

  CSbqFengxiBoXingProperty()
      : CSbqFengxiGridSet(SharedIds{kSource, kFiltering, kCh1Filter, kCh2Filter, kCombinedFilter}) {}
  void Attach(CSbqBasicView* view, const AnalysisViewState* state) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;

 protected:
  void ApplyFiltering(bool on) override;
  void ApplyFilter(int which, std::shared_ptr<CBasicFilter> filter) override;

 private:
  CSbqBoxingView* View() const;
};
