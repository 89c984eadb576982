#pragma once
// The oscilloscope's own frame window. The main frame builds it on the first
// click on the oscilloscope tab and shows it again on later clicks; closing
// it destroys it (the application's pointer to it is cleared), and the main
// frame closes it synchronously before it closes itself.
//
// (Its bars, panes, views and sources come with the oscilloscope's work.)

#include "framework/FrameWnd.h"

class CSbqMainFrm : public CMDIFrameWnd {
  Q_OBJECT
 public:
  static constexpr int kResourceId = 495;

  CSbqMainFrm();
  ~CSbqMainFrm() override;

  // Builds the window from its resources, hidden. False when it cannot.
  bool LoadFrame(int resourceId);

  // The first views (opened by the main frame after the first showing).
  void OpenAnalysisView();
  void OpenWaveformView();

  // Builds, loads and registers a new frame as the application's oscilloscope
  // frame (hidden); null when it cannot be loaded (nothing is left behind).
  static CSbqMainFrm* CreateForApp();
  // Shows the frame normally and brings it to the front.
  static void ShowAgain(CSbqMainFrm* frame);
  // Closes the application's oscilloscope frame, if any, and deletes it
  // before returning.
  static void CloseForApp();

 protected:
  void closeEvent(QCloseEvent* e) override;
};
