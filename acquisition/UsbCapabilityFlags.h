#pragma once
// The functions a USB acquisition device announces in its identity; the
// instruments' panes choose devices by these bits.

#include <cstdint>

enum UsbCapabilityFlags : uint8_t {
  UsbCapGenerator = 1,     // generator function
  UsbCapOscillograph = 2,  // oscilloscope function (an oscillographdes is present)
  UsbCapRecorder = 4,      // recorder function (a recorddes is present)
};

// The first byte of every command and data frame of a full device, and the
// id of its subscriber; the small device's one subscriber has id 0.
enum UsbDeviceId : uint8_t {
  UsbIdSmallDevice = 0,
  UsbIdOscillograph = 2,
  UsbIdRecorder = 4,
};
