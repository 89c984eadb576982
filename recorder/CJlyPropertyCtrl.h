#pragma once
// The recorder's settings pane ("属性设置"): the source list (the sound card
// and the open USB devices with a recorder), the record button (command
// 32989, "开始记录") and the grid of the current set. While a recording runs
// the button is checked and the set's rows are greyed; with no channel
// chosen the button is disabled. When the recorder's USB device is removed
// a recording from it ends (with a message) and the pane falls back to the
// sound card; a sound-card recording goes on.

#include <string>

#include "app/CAbsPropertyCtrl.h"

class CFilePropertyToolBar;
class JlyMngCenter;
class UsbDevMng;

class CJlyPropertyCtrl : public CAbsPropertyCtrl {
 public:
  static constexpr int kToolBarId = 489;
  static constexpr int ID_RECORD = 32989;
  static constexpr uint8_t kRemoveNoticeId = 4;

  // centre and devices: null takes the application's.
  explicit CJlyPropertyCtrl(QWidget* parent = nullptr, JlyMngCenter* centre = nullptr, UsbDevMng* devices = nullptr);
  ~CJlyPropertyCtrl() override;

  void OnSourceDropDown() override;
  void OnSourceSelect() override;
  void OnRecord();
  // The button's state: checked while recording, enabled with a channel chosen.
  bool RecordChecked() const;
  bool RecordEnabled() const;
  // A USB device is gone (UI thread).
  void OnUsbDeviceRemoved(const std::string& displayName);
  void AdjustLayout();

  CFilePropertyToolBar* ToolBar() const { return m_toolBar; }
  JlyMngCenter* Centre() const { return m_centre; }

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  bool OnWinMessage(WinMessage& message) override;
  void OnDestroy() override;

 private:
  static void RemovedCallback(void* pane, const std::string& displayName);
  void MakeSet(int index);
  void SelectStoredIndex();

  JlyMngCenter* m_centre;
  UsbDevMng* m_devices;
  CFilePropertyToolBar* m_toolBar = nullptr;
  bool m_noticeRegistered = false;
  bool m_switching = false;
};
