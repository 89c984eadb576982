#pragma once
// The child frame of the oscilloscope's views (menu 133): a sub-window of
// the oscilloscope frame. Its close box closes its document (the view goes
// with it).

#include "framework/FrameWnd.h"
#include "resources/Resources.h"

class CSbqChildFrm : public CMDIChildWnd {
  Q_OBJECT
 public:
  CSbqChildFrm() { m_nMenuId = res::IDR_SBQTYPE; }

 protected:
  void closeEvent(QCloseEvent* e) override;
};
