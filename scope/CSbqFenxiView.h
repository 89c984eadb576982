#pragma once
// The oscilloscope's analysis view (correlation and spectra). This is its
// frame-facing part (the channel switches, the state copy and the notices
// of every oscilloscope view); its plot, computations and subscriptions
// come with the view's own work.

#include "scope/CSbqBasicView.h"

class CSbqFenxiView : public CSbqBasicView {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 321;

  CSbqFenxiView() : CSbqBasicView(kDialogId) {}
  ~CSbqFenxiView() override;

  void OnInitialUpdate() override;
  // Takes the channel, data-source and filter state of another analysis view.
  void CopyStateFrom(const CSbqFenxiView& source);

  int32_t m_nDataSource = 0;

 protected:
  int32_t ViewKind() const override { return kViewKindAnalysis; }
  void FillViewState(AnalysisViewState& state) const override;
  void OnDraw(QPainter& painter) override;
};
