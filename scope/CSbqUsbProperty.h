#pragma once
// The settings set of a USB oscilloscope device in the acquisition pane, and
// its variant for the "Ovi-0.1" devices. (Their rows and the USB source's
// control come with the USB sources' own work; until then each is an empty
// set.)

#include "scope/SbqEmptySet.h"

class CSbqUsbProperty : public SbqEmptySet {
 public:
  CSbqUsbProperty() : SbqEmptySet(3) {}
};

class CSbqUsbOviProperty : public CSbqUsbProperty {};
