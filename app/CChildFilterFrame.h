#pragma once
// The child frame of the placeholder tabs and of the recorder. It never
// activates itself: opening one of its documents leaves the active tab as
// it is; it becomes active only when its tab is selected.

#include "framework/FrameWnd.h"

class CChildFilterFrame : public CMDIChildWnd {
  Q_OBJECT
 public:
  void ActivateFrame(int nCmdShow = -1) override {}
};
