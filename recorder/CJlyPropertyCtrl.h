#pragma once
// The settings pane of the recorder: a settings pane with its source list. Its
// sources and settings sets come with the recorder's own work.

#include "app/CAbsPropertyCtrl.h"

class CJlyPropertyCtrl : public CAbsPropertyCtrl {
 public:
  using CAbsPropertyCtrl::CAbsPropertyCtrl;
};
