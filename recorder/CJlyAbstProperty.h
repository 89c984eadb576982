#pragma once
// The recorder's settings sets: the sound-card set and the USB set. Both show
// the two channel rows ("左通道", "右通道") that choose what the centre
// records; a new set shows the centre's current choice.

#include <QPointer>

#include "app/CAbstProperty.h"
#include "recorder/CJlyRecordMng.h"

class CCheckBoxProp;
class CJlyUsbWave;
class CWaveIn;
class JlyMngCenter;
class PropertyGridProperty;

class CJlyAbstProperty : public CAbstProperty {
 public:
  virtual RecordFlags GetRecordFlags() = 0;

  // The set's grid (null before Create).
  PropertyGridCtrl* Grid() const { return m_grid; }

  void DestroyWindow() override { DestroyGrid(m_grid); }
  void RedrawWindow() override { RedrawGrid(m_grid); }
  void SetWindowPos(QWidget* after, int x, int y, int cx, int cy, unsigned flags) override {
    PlaceGrid(m_grid, after, x, y, cx, cy, flags);
  }
  void MoveWindow(int x, int y, int cx, int cy) override {
    PlaceGrid(m_grid, nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // Rows 1 and 2 choose CH1 and CH2 in the centre.
  LRESULT OnCheckBoxChanged(WPARAM id, LPARAM row) override;
  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM, LPARAM) override { return 0; }

 protected:
  explicit CJlyAbstProperty(JlyMngCenter* centre) : m_centre(centre) {}
  // The grid with the group "通道选择" and its two rows; false when the grid
  // cannot be made.
  bool CreateChannelRows(CAbsPropertyCtrl* pane);

  JlyMngCenter* m_centre;
  QPointer<PropertyGridCtrl> m_grid;
  PropertyGridProperty* m_channels = nullptr;
  RecordFlags m_flags = recordflags::WriteFile;
};

class CJlyShKProperty : public CJlyAbstProperty {
 public:
  enum Ids { kCh1 = 1, kCh2 = 2, kRate = 3, kBuffer = 4 };
  explicit CJlyShKProperty(JlyMngCenter* centre) : CJlyAbstProperty(centre) {}

  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM, LPARAM row) override;
  bool CanClose() override;
  void EnableProperties(bool enable) override { EnableAllRows(m_grid, enable); }
  RecordFlags GetRecordFlags() override { return m_flags; }

  // The rate of a rate text ("22.05K" -> 22050); 0 for another text.
  static uint32_t RateOfText(const QString& text);

  PropertyGridProperty* RateRow() const { return m_rate; }
  PropertyGridProperty* BufferRow() const { return m_buffer; }

 private:
  PropertyGridProperty* m_rate = nullptr;
  PropertyGridProperty* m_buffer = nullptr;
  CWaveIn* m_waveIn = nullptr;
};

class CJlyUsbProperty : public CJlyAbstProperty {
 public:
  explicit CJlyUsbProperty(JlyMngCenter* centre) : CJlyAbstProperty(centre) {}

  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM, LPARAM) override { return 0; }
  bool CanClose() override;
  // Only the channel rows are greyed.
  void EnableProperties(bool enable) override;
  RecordFlags GetRecordFlags() override { return m_flags; }

 private:
  CJlyUsbWave* m_source = nullptr;
};
