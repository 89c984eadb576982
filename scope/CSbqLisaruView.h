#pragma once
// The oscilloscope's Lissajous view. This is its frame-facing part (the
// channel switches, the state copy and the notices of every oscilloscope
// view); the figure, its plot and its subscriptions come with the view's
// own work.

#include "scope/CSbqBasicView.h"

class CSbqLisaruView : public CSbqBasicView {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 320;

  CSbqLisaruView() : CSbqBasicView(kDialogId) {}
  ~CSbqLisaruView() override;

  void OnInitialUpdate() override;
  // Takes the channel state of another Lissajous view.
  void CopyStateFrom(const CSbqLisaruView& source);

  int32_t m_nDigits = 2;  // significant digits of the frequency read-outs

 protected:
  int32_t ViewKind() const override { return kViewKindLissajous; }
  void FillViewState(AnalysisViewState& state) const override;
  void OnDraw(QPainter& painter) override;
};
