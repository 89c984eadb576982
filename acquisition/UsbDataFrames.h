#pragma once
// The USB devices' data frames and the host's command frames, as pure code:
// readers of the three data-frame layouts (oscilloscope and recorder function
// of a full device, the small device), the sample conversions to millivolts,
// and the builder of a full device's command frame. Numbers in data frames
// are big-endian; command arguments are little-endian. Readers never read
// past the bytes they are given.

#include <cstddef>
#include <cstdint>

#include "acquisition/SendSlot.h"

// Oscilloscope data frame of a full device: id, c, c ids, CH1/CH2 gain and
// offset (x 100000), T (sample bytes of the whole block), 2 reserved bytes,
// L (sample bytes in this frame), the samples in steps of two bytes (CH1
// byte, CH2 byte).
struct ScopeDataFrame {
  uint8_t channels = 0;
  uint32_t gain[2] = {}, offset[2] = {};
  uint32_t blockBytes = 0;        // T
  uint32_t frameBytes = 0;        // L
  const uint8_t* samples = nullptr;
  int64_t availableBytes = 0;     // sample bytes present: min(L, what follows the header)
};
constexpr int64_t ScopeFrameHeaderLength(int64_t channels) { return 28 + channels; }
// False when the frame is shorter than its header or lists no channel.
bool ParseScopeDataFrame(const uint8_t* frame, int64_t length, ScopeDataFrame* out);

// Recorder data frame: id, c, c ids, CH1/CH2 gain (x 1000), L, the samples
// in steps of two bytes (CH1 byte, CH2 byte).
struct RecorderDataFrame {
  uint8_t channels = 0;
  uint32_t gain[2] = {};
  uint32_t frameBytes = 0;        // L
  const uint8_t* samples = nullptr;
  int64_t availableBytes = 0;
};
constexpr int64_t RecorderFrameHeaderLength(int64_t channels) { return 14 + channels; }
bool ParseRecorderDataFrame(const uint8_t* frame, int64_t length, RecorderDataFrame* out);

// The small device's data frame: c, c ids (1 CH1, 2 CH2), gain of each
// listed channel, offset of each listed channel (x 100000, CH1 first), T,
// then one byte per id per step. A channel that is not listed has gain 1
// (100000) and offset 0.
struct SmallDataFrame {
  uint8_t channels = 0;
  bool listed[2] = {};
  uint32_t gain[2] = {100000, 100000}, offset[2] = {};
  uint32_t sampleBytes = 0;       // T
  const uint8_t* samples = nullptr;
  int64_t availableBytes = 0;
  int stepBytes = 0;              // bytes per step (c)
  int byteOf[2] = {-1, -1};       // where in a step each listed channel's byte is
};
bool ParseSmallDataFrame(const uint8_t* frame, int64_t length, SmallDataFrame* out);

// Steps of a full-device frame: the samples come in two-byte steps whatever
// the channel count, so a frame of n sample bytes holds n / 2 steps.
constexpr int64_t kFullDeviceStepBytes = 2;
constexpr int64_t FullDeviceSteps(int64_t sampleBytes) { return sampleBytes / kFullDeviceStepBytes; }

// A sample byte as the device means it: signed 8-bit or unsigned.
inline int32_t RawSample(uint8_t byte, bool isSigned) {
  return isSigned ? static_cast<int32_t>(static_cast<int8_t>(byte)) : static_cast<int32_t>(byte);
}
// Oscilloscope sample in mV: trunc((raw x gain - offset) x 1000) x probe,
// saturated to the int32 range.
int32_t ScopeSampleMv(int32_t raw, double gain, double offset, int32_t probeFactor);
// Recorder sample in mV: trunc(((raw x 1.024 / 255) - 0.512) / gain x 1000),
// saturated. gain must not be 0 (RecorderGainUsable).
int32_t RecorderSampleMv(int32_t raw, double gain);
// A recorder gain field of 0 would divide by zero: such a frame is refused.
inline bool RecorderGainUsable(uint32_t gainField) { return gainField != 0; }

// A full device's command frame: id, 0xFF, command, argument (LE32), then
// the data; without data 8 bytes, the eighth 0. False (slot untouched) when
// the data does not fit (more than 993 bytes) or dataLength is negative.
constexpr int32_t kMaxCommandData = kSendSlotBytes - 7;
bool BuildCommandFrame(uint8_t deviceId, uint8_t marker, uint8_t command, int32_t argument, const uint8_t* data,
                       int32_t dataLength, UsbSendSlot* slot);
// The small device's command: 0xFF, code, four zero bytes.
void BuildSmallCommand(uint8_t code, UsbSendSlot* slot);
