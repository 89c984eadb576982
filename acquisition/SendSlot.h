#pragma once
// One outgoing record of a serial writer: 1000 data bytes and the number of
// valid ones. The USB link sends command frames in it; the serial capture's
// debugging dialog sends its typed bytes in it.

#include <cstdint>

constexpr int32_t kSendSlotBytes = 1000;

struct UsbSendSlot {
  uint8_t data[kSendSlotBytes] = {};
  int32_t length = 0;
};

// The number of bytes a writer takes from a slot. The length field comes from
// the sender and is never trusted: it is kept within 0 to 1000.
int32_t SlotWriteLength(const UsbSendSlot& slot);
