#pragma once
// An acquisition settings set with an empty grid that acquires nothing: the
// place of a source whose settings are not built yet (the pane can choose it,
// and it closes whenever asked).

#include <QPointer>

#include "scope/CSbqAbstProperty.h"

class SbqEmptySet : public CSbqAbstProperty {
 public:
  explicit SbqEmptySet(int gridId) : m_gridId(gridId) {}

  int Create(CAbsPropertyCtrl* pane) override {
    m_grid = CreateGrid(pane, m_gridId);
    return m_grid ? 0 : -1;
  }
  void DestroyWindow() override { DestroyGrid(m_grid); }
  void RedrawWindow() override { RedrawGrid(m_grid); }
  void SetWindowPos(QWidget* insertAfter, int x, int y, int cx, int cy, unsigned flags) override {
    PlaceGrid(m_grid, insertAfter, x, y, cx, cy, flags);
  }
  void MoveWindow(int x, int y, int cx, int cy) override {
    PlaceGrid(m_grid, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  LRESULT OnPropertyChanged(WPARAM, LPARAM) override { return 0; }
  LRESULT OnCheckBoxChanged(WPARAM, LPARAM) override { return 0; }
  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM, LPARAM) override { return 0; }
  bool CanClose() override { return true; }
  void EnableProperties(bool) override {}

  bool TogglePause() override { return false; }
  bool IsPaused() override { return false; }
  void AutoDetect() override {}
  bool CanAutoDetect() override { return false; }
  bool IsCh1On() override { return false; }
  bool IsCh2On() override { return false; }
  int32_t GetSampleRate() override { return 0; }

  PropertyGridCtrl* Grid() const { return m_grid; }

 private:
  int m_gridId;
  QPointer<PropertyGridCtrl> m_grid;
};
