#pragma once
// An acquisition settings set with an empty grid that acquires nothing: the
// place of a source whose settings are not built yet (the pane can choose it,
// and it closes whenever asked).

#include "scope/CSbqAbstProperty.h"
#include "scope/SbqGridSet.h"

class SbqEmptySet : public SbqGridSet<CSbqAbstProperty> {
 public:
  explicit SbqEmptySet(int gridId) : m_gridId(gridId) {}

  int Create(CAbsPropertyCtrl* pane) override {
    m_grid = CreateGrid(pane, m_gridId);
    return m_grid ? 0 : -1;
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

 private:
  int m_gridId;
};
