#pragma once
// The channel numbers of the oscilloscope's calculation pipeline: the key of
// every record and subscription.

#include <cstdint>

enum ChannelKey : int32_t {
  ChannelCh1 = 1,
  ChannelCh2 = 2,
  ChannelPair = 3,  // the CH1/CH2 pair of the cross analyses, never a record
  ChannelSum = 4,   // CH1 + CH2
  ChannelDiff12 = 8,   // CH1 - CH2
  ChannelDiff21 = 16,  // CH2 - CH1
  ChannelProduct = 32,  // CH1 x CH2
};
