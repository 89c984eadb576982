#pragma once
// The simulated USB device of the recorder tests: a full device whose
// recorder streams at 1 kHz or 20 kHz.

#include "../acquisition/UsbSourceRig.h"

inline devsim::Config RecorderDevice() {
  devsim::Config c;
  c.scope.rates = {1000, 10000};
  c.scope.depth = 1;
  c.recorder.rates = {1000, 20000};
  c.recorder.maxFrameBytes = 40000;
  return c;
}
