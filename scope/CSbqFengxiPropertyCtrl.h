#pragma once
// The oscilloscope's analysis pane "波形处理": the settings of the active
// oscilloscope view. A view's state notice (WM_ANALYSIS_VIEW_STATE) makes the
// pane hold the set of that view's kind, bound to that view, with its grid
// built from the state; the view's leave notice empties the pane. A notice
// of the bound view itself rebuilds the grid from the event loop (it may
// come from inside one of the grid's own notifications). The toolbar's menu
// button "新建视图" opens a waveform, Lissajous or analysis view, of the kind
// last chosen from its menu.
//
// UI thread only. The views manager and the filter list belong to the frame
// and outlive the pane.

#include <QPointer>
#include <cstdint>

#include "app/CAbsPropertyCtrl.h"
#include "app/CFilePropertyToolBar.h"
#include "scope/AnalysisViewState.h"

class CClassViewMenuButton;
class CSbqBasicView;
class CSbqFengxiAbstProperty;
class CSbqFilterMng;
class CSbqViewsMng;
class QMenu;

class CSbqFengxiPropertyCtrl : public CAbsPropertyCtrl {
 public:
  static constexpr int kPaneId = 1059;
  static constexpr int kToolBarId = 484;
  static constexpr int kMenuId = 486;
  static constexpr int ID_NEW_VIEW = 32969;
  static constexpr int ID_NEW_WAVEFORM_VIEW = 32973;
  static constexpr int ID_NEW_LISSAJOUS_VIEW = 32974;
  static constexpr int ID_NEW_ANALYSIS_VIEW = 32975;

  CSbqFengxiPropertyCtrl(CSbqViewsMng* views, CSbqFilterMng* filters, QWidget* parent = nullptr);
  ~CSbqFengxiPropertyCtrl() override;

  CSbqFilterMng* FilterList() const { return m_filters; }
  CFilePropertyToolBar* ToolBar() const { return m_toolBar; }
  CClassViewMenuButton* NewViewButton() const { return m_newViewButton; }
  QMenu* NewViewMenu() const { return m_newViewMenu; }
  int32_t NewViewKind() const { return m_nNewViewKind; }
  CSbqFengxiAbstProperty* FengxiSet() const;

  void AdjustLayout();
  void OnNewView();
  void OnNewViewKind(int command);
  LRESULT OnViewState(CSbqBasicView* view, const AnalysisViewState* state);

  // The picture of a new-view kind.
  static QIcon KindImage(int command);

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  bool OnWinMessage(WinMessage& message) override;

 private:
  // Rebuilds the bound view's grid from the event loop, once, and later
  // still while one of the grid's notifications runs.
  void QueueRebuild();
  void Rebuild();

  CFilePropertyToolBar* m_toolBar = nullptr;
  int32_t m_nNewViewKind = ID_NEW_WAVEFORM_VIEW;
  CSbqViewsMng* m_views;
  CSbqFilterMng* m_filters;
  QMenu* m_newViewMenu = nullptr;
  CClassViewMenuButton* m_newViewButton = nullptr;
  bool m_rebuildQueued = false;
};
