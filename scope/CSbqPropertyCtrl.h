#pragma once
// The oscilloscope's acquisition pane "属性设置": the source list (sound
// card, demo, serial capture, then the connected USB devices that can act as
// an oscilloscope, or the placeholder "USB模块"), the current source's
// settings set, and the run and grab toolbar ("自动", "暂停", "抓帧", the
// grab-channel list and the frame-count list). The toolbar's commands go to
// the current set when it is a CSbqAbstProperty and do nothing otherwise.
//
// The current source is remembered by its name, so a USB device keeps its set
// when devices listed before it come or go. A set is replaced only when it
// agrees to close: the old set goes first, then a USB source it was bound to,
// and every view's channels are switched off. When the current USB device is
// pulled out the pane falls back to the sound card. A grab starts only with a
// grabbed channel that acquires; a second "抓帧" cancels it, and so does a
// grabbed channel that stops acquiring.
//
// UI thread only. The host (the frame) outlives the pane's sets; the USB
// device manager outlives the pane.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CAbsPropertyCtrl.h"
#include "app/CFilePropertyToolBar.h"

class CSbqAbstProperty;
class SbqAcquisitionHost;
class UsbDevMng;

class CSbqPropertyCtrl : public CAbsPropertyCtrl {
 public:
  static constexpr int kPaneId = 1058;
  static constexpr int kToolBarId = 477;
  static constexpr int ID_AUTO_DETECT = 32937;
  static constexpr int ID_PAUSE = 32948;
  static constexpr int ID_GRAB = 32949;
  static constexpr int ID_GRAB_CHANNEL = 32939;
  static constexpr int ID_FRAME_COUNT = 32940;
  static constexpr uint8_t kRemoveNoticeId = 2;
  static constexpr uint8_t kOscilloscopeCapability = 2;

  explicit CSbqPropertyCtrl(SbqAcquisitionHost* host, QWidget* parent = nullptr);
  // A pane that owns its host.
  explicit CSbqPropertyCtrl(std::unique_ptr<SbqAcquisitionHost> host, QWidget* parent = nullptr);
  ~CSbqPropertyCtrl() override;  // withdraws the removal notice

  SbqAcquisitionHost* Host() const { return m_host; }
  CFilePropertyToolBar* ToolBar() const { return m_toolBar; }
  QString SourceName() const { return m_sourceName; }
  bool IsGrabInProgress() const { return m_grabInProgress; }
  bool GrabCh1() const { return m_grabCh1; }
  bool GrabCh2() const { return m_grabCh2; }
  int32_t FrameCount() const { return m_frameCount; }

  void AdjustLayout();
  void OnSourceDropDown() override;
  void OnSourceSelect() override;
  void OnUsbDeviceRemoved(const std::string& displayName);
  void OnPause();
  void OnAutoDetect();
  void OnGrab();
  void OnGrabChannel();
  void OnFrameCount();
  LRESULT OnDataFileSaved(WPARAM wParam, LPARAM lParam);

  // The display names of the devices that can act as an oscilloscope
  // (capability bit 2 of their identity).
  static std::vector<std::string> OscilloscopeDevices(UsbDevMng* devices);
  // The grab-channel and frame-count texts; false for a text not in the list.
  static bool GrabChannelsOfText(const QString& text, bool* ch1, bool* ch2);
  static bool FrameCountOfText(const QString& text, int32_t* frames);

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  bool OnWinMessage(WinMessage& message) override;

 private:
  CSbqAbstProperty* AcquisitionSet() const;
  void BuildToolBar();
  void SelectCurrentSource();
  // The new set for a source name (a USB name also selects the frame's USB source).
  CAbstProperty* NewSet(const QString& name);
  // Makes set current and creates it in the pane (a set whose creation fails is dropped).
  void InstallSet(CAbstProperty* set);
  // The old set and the USB source it used go, and every view's channels are off.
  void RetireSet();
  // Ends a running grab when a channel it grabs no longer acquires (or the
  // set is gone): no block would carry it.
  void EndGrabWithoutChannels();
  void UpdateCommand(ToolBarCmdUI* ui);
  bool RunCommand(int id);
  static void RemovalNotice(void* user, const std::string& displayName);

  std::unique_ptr<SbqAcquisitionHost> m_ownedHost;
  SbqAcquisitionHost* m_host;
  UsbDevMng* m_usbDevices = nullptr;
  CFilePropertyToolBar* m_toolBar = nullptr;
  QString m_sourceName;
  int32_t m_frameCount = 1;
  bool m_grabCh1 = false;
  bool m_grabCh2 = false;
  bool m_grabInProgress = false;
  bool m_grabbing1 = false;  // the channels of the running grab
  bool m_grabbing2 = false;
};
