#pragma once
// What the oscilloscope's views share: the channel switches, the filters
// (shared with the filter list, so a view keeps filtering with its filter
// when the list is reloaded), the plot commands bound to the view's plot,
// the context menu 345 on a right-click of the plot, the bitmap save, and
// the two notices to the analysis pane (the state notice while the view is
// active and the frame is ready; the leave notice when the view goes).
//
// A view is built inside the oscilloscope frame: it binds the frame and the
// frame's pipeline at construction and keeps them (the frame closes every
// view before anything the views use goes).

#include <cstdint>
#include <memory>

#include "framework/View.h"
#include "scope/AnalysisViewState.h"

class AdvPlot;
class CBasicFilter;
class CSbqMainFrm;
class SbqCalCenterMng;

class CSbqBasicView : public CView {
  Q_OBJECT
 public:
  // dialogId: 319 waveform, 320 Lissajous, 321 analysis.
  explicit CSbqBasicView(int dialogId);
  ~CSbqBasicView() override;

  int GetDialogId() const { return m_nDialogId; }

  virtual AdvPlot* GetPlot() { return nullptr; }
  virtual bool EnableCh1();
  virtual bool EnableCh2();
  virtual void DisableCh1();
  virtual void DisableCh2();

  // The state notice: only while the view is active, not closing, and the
  // frame is ready. The leave notice: whenever the frame is ready.
  void NotifyPane();
  void NotifyPaneInactive();
  // The state notice's record as it stands (active 1), for a pane that
  // rebuilds its grid later than the notice came.
  void GetViewState(AnalysisViewState& state) const;

  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

  // The frame and pipeline bound at construction (null outside a frame).
  CSbqMainFrm* GetSbqFrame() const { return m_pFrame; }

  // Fields.
  bool m_bCh1On = false;
  bool m_bCh2On = false;
  bool m_bFilterOn = false;
  std::shared_ptr<CBasicFilter> m_pCh1Filter;
  std::shared_ptr<CBasicFilter> m_pCh2Filter;
  std::shared_ptr<CBasicFilter> m_pCombinedFilter;
  int32_t m_nActive = 0;
  bool m_bClosing = false;
  SbqCalCenterMng* m_pCalCenter = nullptr;

  static constexpr int kPopupMenuId = 345;

 protected:
  // The kind sent in the notices and the view's own fields of the state.
  virtual int32_t ViewKind() const = 0;
  virtual void FillViewState(AnalysisViewState& state) const;

  // Takes the channel flags, the filtering flag and the three filters.
  void CopyChannelState(const CSbqBasicView& source);

  // The bitmap save (command 33001): asks for a file and requests the snapshot.
  void OnSaveBitmap();
  // The right-click of the plot (x, y in plot coordinates): popup menu 345,
  // shown from the event loop once the plot's mouse handler has returned.
  void OnPlotRButtonDown(int x, int y);

  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BindPlotCommands();
  void SendState(AnalysisViewState& state);

  int m_nDialogId;
  CSbqMainFrm* m_pFrame = nullptr;
};
