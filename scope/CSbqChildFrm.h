#pragma once
// The child frame of the oscilloscope's views (menu 133).

#include "framework/FrameWnd.h"
#include "resources/Resources.h"

class CSbqChildFrm : public CMDIChildWnd {
 public:
  CSbqChildFrm() { m_nMenuId = res::IDR_SBQTYPE; }
};
