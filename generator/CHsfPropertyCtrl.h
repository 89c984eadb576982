#pragma once
// The settings pane of the generator: a settings pane with its source list. Its
// sources and settings sets come with the generator's own work.

#include "app/CAbsPropertyCtrl.h"

class CHsfPropertyCtrl : public CAbsPropertyCtrl {
 public:
  using CAbsPropertyCtrl::CAbsPropertyCtrl;
};
