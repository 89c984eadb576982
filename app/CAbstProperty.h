#pragma once
// The settings set that fills a settings pane's grid and binds it to an
// instrument: an interface of fourteen operations. The static helpers build
// and place the standard grid that every set uses; they are no part of the
// interface.

#include <QPointer>
#include <QWidget>

#include "framework/PropertyGrid.h"
#include "framework/WinMessage.h"

class CAbsPropertyCtrl;

// Placement flags of SetWindowPos.
constexpr unsigned SWP_NOSIZE = 0x0001;
constexpr unsigned SWP_NOMOVE = 0x0002;
constexpr unsigned SWP_NOZORDER = 0x0004;
constexpr unsigned SWP_NOACTIVATE = 0x0010;
constexpr unsigned SWP_SHOWWINDOW = 0x0040;
constexpr unsigned SWP_HIDEWINDOW = 0x0080;

class CAbstProperty {
 public:
  virtual ~CAbstProperty() = default;

  // Creates the grid as a visible child of the pane and fills it: 0, or -1.
  virtual int Create(CAbsPropertyCtrl* pane) = 0;
  virtual void DestroyWindow() = 0;
  virtual void RedrawWindow() = 0;
  virtual void SetWindowPos(QWidget* insertAfter, int x, int y, int cx, int cy, unsigned flags) = 0;
  virtual void MoveWindow(int x, int y, int cx, int cy) = 0;
  // lParam = the changed PropertyGridProperty.
  virtual LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) = 0;
  // wParam = the row's data id, lParam = the CCheckBoxProp.
  virtual LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) = 0;
  // lParam = the CCustomDlgProp.
  virtual LRESULT OnDlgButton(WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT OnComCtrlDlgClosed(WPARAM wParam, LPARAM lParam) = 0;
  // wParam = the CComboBoxProp.
  virtual LRESULT OnComboCreate(WPARAM wParam, LPARAM lParam) = 0;
  // lParam = the CComboBoxProp.
  virtual LRESULT OnComboSelect(WPARAM wParam, LPARAM lParam) = 0;
  virtual bool CanClose() = 0;
  virtual void EnableProperties(bool enable) = 0;

  // The standard grid: a visible child of the pane's client area with the pane
  // as owner, header "属性" / "值", description area, the VS.NET look and
  // modified values marked.
  static PropertyGridCtrl* CreateGrid(CAbsPropertyCtrl* pane, int id);
  static void DestroyGrid(QPointer<PropertyGridCtrl>& grid);
  static void RedrawGrid(PropertyGridCtrl* grid);
  static void PlaceGrid(PropertyGridCtrl* grid, QWidget* insertAfter, int x, int y, int cx, int cy,
                        unsigned flags);
  // Enables or greys every row of every group.
  static void EnableAllRows(PropertyGridCtrl* grid, bool enable);
};
