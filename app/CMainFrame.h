#pragma once
// The main window: a tabbed MDI frame whose tabs are the four instruments.
// (Its panes, toolbars beyond the standard one, looks and the instrument
// switch come with the main frame's full contents.)

#include <cstdint>

#include "framework/FrameWnd.h"

struct UsbDevBroadcast;

class CMainFrame : public CMDIFrameWnd {
  Q_OBJECT
 public:
  CMainFrame();

  // Builds the frame from its resources (menu and standard toolbar 128,
  // status bar). False when the resources cannot be loaded.
  bool LoadFrame(int resourceId);

  // A USB device arrived or left (from the frame's device watch, which
  // LoadFrame registers): handed to the application's device manager.
  long OnDeviceChange(uint32_t event, const UsbDevBroadcast* broadcast);

  struct PaneShowState {
    bool wanted = false;
    bool restoreAutoHide = false;
  };
  PaneShowState m_hsfPropertyShow;
  PaneShowState m_hsfFileShow;
  PaneShowState m_jlyPropertyShow;
  PaneShowState m_jlyFileShow;

  // Sets the wanted flag of all four panes (end of start-up).
  void SetAllPanesWanted();
  void ShowGeneratorPanes();
  void ShowRecorderPanes();

 protected:
  void closeEvent(QCloseEvent* e) override;
};
