#pragma once
// The generator's child frame (menu 130).

#include "framework/FrameWnd.h"
#include "resources/Resources.h"

class CHsfChildFrame : public CMDIChildWnd {
  Q_OBJECT
 public:
  CHsfChildFrame() { m_nMenuId = res::IDR_HSFTYPE; }
};
