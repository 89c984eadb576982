#pragma once
// The settings pane: a drop-down list of sources (id 442) across the top and,
// below it, the grid of the one current settings set (CAbstProperty), which
// the pane owns. Every notice of the grid and of its rows is handed unchanged
// to the current set. Derived panes fill the list and replace the set
// (SwitchSet does it in the usual order).

#include <QComboBox>
#include <functional>
#include <memory>
#include <vector>

#include "app/CAbstProperty.h"
#include "app/CStringToInt.h"
#include "framework/DockPane.h"

class QMenu;

class CAbsPropertyCtrl : public DockPane {
 public:
  static constexpr int kSourceListId = 442;

  explicit CAbsPropertyCtrl(QWidget* parent = nullptr);
  ~CAbsPropertyCtrl() override;

  QComboBox* SourceList() const { return m_wndSourceList; }
  int SourceIndex() const { return m_nSourceIndex; }
  void SetSourceIndex(int index) { m_nSourceIndex = index; }
  CAbstProperty* CurrentSet() const { return m_pCurrentSet; }

  // Makes set the current one (owned; may be null). The old set's grid is
  // destroyed and the old set deleted, or, while one of the set's notices
  // runs, both are left to the event loop.
  void SetCurrentSet(CAbstProperty* set);
  // The usual replacement: when index differs from the source index and a set
  // exists, asks CanClose (a refusal selects the old index again: false);
  // else drops the set, stores the index, makes the new set with the factory
  // (which may give none), creates it on the pane and lays out. A set whose
  // Create fails is deleted: the pane then has no set.
  bool SwitchSet(int index, const std::function<CAbstProperty*()>& factory);

  // The layout after a selection of the list.
  virtual void OnSourceSelect();
  // The list is about to drop down (derived panes refill it here).
  virtual void OnSourceDropDown() {}

  // The forwarding handlers: each hands wParam and lParam to the current
  // set's operation and returns its result, or 0 when there is no set.
  LRESULT OnGridPropertyChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropCheckChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropDlgButton(WPARAM wParam, LPARAM lParam);
  LRESULT OnComCtrlDlgClosed(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropComboCreate(WPARAM wParam, LPARAM lParam);
  LRESULT OnPropComboSelect(WPARAM wParam, LPARAM lParam);

  // The pane menu that every docking pane shares ("浮动", "停靠", "自动隐藏",
  // "隐藏", greyed and checked by the pane's state); null when the pane
  // can neither dock nor float. The caller owns the menu; each action's data
  // is its PaneMenuChoice.
  enum PaneMenuChoice { PaneMenuNone = 0, PaneMenuFloat, PaneMenuDock, PaneMenuAutoHide, PaneMenuHide };
  static QMenu* CreatePaneMenu(DockPane* pane);
  // Carries out a choice of the pane menu.
  static void DoPaneMenuChoice(DockPane* pane, int choice);
  // Shows the pane menu at the screen point and carries out the choice;
  // false when there is no menu.
  static bool ShowPaneMenu(DockPane* pane, const QPoint& globalPos);
  // Fills the paint box (inside the client area) with the pane background
  // of the current look.
  static void PaintPaneBackground(DockPane* pane, QPainter& painter, const QRect& paintBox);

  // The list's closed height and where the layout puts the grid.
  int ListHeight() const;
  QRect GridRect() const;

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  void OnPaint(QPainter& painter, const QRect& paintBox) override;
  bool OnContextMenu(const QPoint&) override { return true; }
  void OnShowControlBarMenu(const QPoint& globalPos) override;
  bool OnWinMessage(WinMessage& message) override;
  void OnDestroy() override;

 private:
  class SourceListBox;
  template <typename F>
  LRESULT Forward(F call);
  void DropSet();
  void FlushRetired();

  QComboBox* m_wndSourceList = nullptr;
  int m_nSourceIndex = 0;
  CAbstProperty* m_pCurrentSet = nullptr;
  int m_noticeDepth = 0;
  std::vector<std::unique_ptr<CAbstProperty>> m_retired;
  bool m_flushQueued = false;
};
