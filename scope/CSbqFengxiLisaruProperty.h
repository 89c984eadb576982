#pragma once
// The analysis pane's set of a Lissajous view: the significant digits of the
// frequency ratio.

#include "scope/CSbqFengxiAbstProperty.h"

class CSbqLisaruView;

class CSbqFengxiLisaruProperty : public CSbqFengxiGridSet {
 public:
  enum RowId : int { kDigits = 1 };

  void Attach(CSbqBasicView* view, const AnalysisViewState* state) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
};
