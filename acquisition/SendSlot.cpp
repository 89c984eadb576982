/*
 * Clamps the length: -5 gives 0, 1500 gives 1000, 8 stays 8.
 */
#include "acquisition/SendSlot.h"

int32_t SlotWriteLength(const UsbSendSlot& slot) {
  if (slot.length < 0) return 0;
  return slot.length > kSendSlotBytes ? kSendSlotBytes : slot.length;
}
