#pragma once
// The serial-capture settings set of the acquisition pane ("串口捕获").
// (Its rows and the serial source's control come with the serial capture's
// own work; until then it is an empty set.)

#include "scope/SbqEmptySet.h"

class CSbqComCapProperty : public SbqEmptySet {
 public:
  CSbqComCapProperty() : SbqEmptySet(4) {}
};
