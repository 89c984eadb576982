/*
 * Reads the USB data frames and builds command frames without going past the given byte count.
 * Each reader checks the header length before reading any field, fills a local record, copies it
 * out only on success, and reports how many sample bytes are really present.
 */
#include "acquisition/UsbDataFrames.h"

#include <cmath>
#include <cstring>

#include "dsp/FilterKernels.h"

namespace {

uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The sample bytes present are the smaller of what follows the header and what the frame
// announces: length 100, header 30 and an announced 200 give 70.
int64_t Available(int64_t length, int64_t header, uint32_t announced) {
  const int64_t rest = length - header;
  return rest < int64_t(announced) ? rest : int64_t(announced);
}

}  // namespace

bool ParseScopeDataFrame(const uint8_t* f, int64_t n, ScopeDataFrame* out) {
  if (!f || n < 2 || f[1] == 0) return false;
  const int64_t c = f[1];
  // The header is 2 bytes of id and count, c ids, 16 bytes of gains and offsets, T, 2 reserved
  // bytes and L: 28 + c.
  const int64_t header = ScopeFrameHeaderLength(c);
  if (n < header) return false;
  const uint8_t* p = f + 2 + c;
  ScopeDataFrame h;
  h.channels = static_cast<uint8_t>(c);
  h.gain[0] = BE32(p), h.gain[1] = BE32(p + 4);
  h.offset[0] = BE32(p + 8), h.offset[1] = BE32(p + 12);
  h.blockBytes = BE32(p + 16);
  // L follows T and the two reserved bytes, at offset 22.
  h.frameBytes = BE32(p + 22);
  h.samples = f + header;
  h.availableBytes = Available(n, header, h.frameBytes);
  *out = h;
  return true;
}

bool ParseRecorderDataFrame(const uint8_t* f, int64_t n, RecorderDataFrame* out) {
  if (!f || n < 2 || f[1] == 0) return false;
  const int64_t c = f[1];
  // The header is 2 bytes, c ids, two gains and L: 14 + c.
  const int64_t header = RecorderFrameHeaderLength(c);
  if (n < header) return false;
  const uint8_t* p = f + 2 + c;
  RecorderDataFrame h;
  h.channels = static_cast<uint8_t>(c);
  h.gain[0] = BE32(p), h.gain[1] = BE32(p + 4);
  h.frameBytes = BE32(p + 8);
  h.samples = f + header;
  h.availableBytes = Available(n, header, h.frameBytes);
  *out = h;
  return true;
}

bool ParseSmallDataFrame(const uint8_t* f, int64_t n, SmallDataFrame* out) {
  if (!f || n < 1 || f[0] == 0) return false;
  const int64_t c = f[0];
  if (n < 1 + c) return false;
  SmallDataFrame h;
  h.channels = static_cast<uint8_t>(c);
  for (int64_t i = 0; i < c; ++i) {
    const uint8_t id = f[1 + i];
    // Ids other than 1 and 2 are skipped and a repeated id counts once, yet every id still takes a
    // byte per step.
    if (id == 1 || id == 2) h.listed[id - 1] = true;
  }
  const int64_t listed = int64_t(h.listed[0]) + int64_t(h.listed[1]);
  // With ids 1 and 2, c is 2, giving 1 + 2 + 16 + 4 = 23 header bytes.
  const int64_t header = 1 + c + 8 * listed + 4;
  if (n < header) return false;
  const uint8_t* p = f + 1 + c;
  for (int ch = 0; ch < 2; ++ch)
    if (h.listed[ch]) h.gain[ch] = BE32(p), p += 4;
  for (int ch = 0; ch < 2; ++ch)
    if (h.listed[ch]) h.offset[ch] = BE32(p), p += 4;
  h.sampleBytes = BE32(p);
  h.samples = f + header;
  h.availableBytes = Available(n, header, h.sampleBytes);
  h.stepBytes = static_cast<int>(c);
  // The listed channels' bytes follow in channel order, CH1 first.
  int at = 0;
  for (int ch = 0; ch < 2; ++ch)
    if (h.listed[ch] && at < h.stepBytes) h.byteOf[ch] = at++;
  *out = h;
  return true;
}

int32_t ScopeSampleMv(int32_t raw, double gain, double offset, int32_t probeFactor) {
  // Raw 100, gain 0.01 and offset 0.5 give 500 mV; probe 10 makes that 5000.
  const double mv = std::trunc((raw * gain - offset) * 1000.0);
  return SaturateToInt32(mv * probeFactor);
}

int32_t RecorderSampleMv(int32_t raw, double gain) {
  // Before gain, raw 255 maps to 0.512 and raw 0 to -0.512; with gain 1 that is 512 and -512 mV.
  return SaturateToInt32(((raw * 1.024 / 255) - 0.512) / gain * 1000.0);
}

bool BuildCommandFrame(uint8_t deviceId, uint8_t marker, uint8_t command, int32_t argument, const uint8_t* data,
                       int32_t dataLength, UsbSendSlot* slot) {
  if (!slot || dataLength < 0 || dataLength > kMaxCommandData || (dataLength > 0 && !data)) return false;
  // The frame is built in a zeroed local slot and copied out whole, so every byte past the frame
  // is 0.
  UsbSendSlot s;
  s.data[0] = deviceId;
  s.data[1] = marker;
  s.data[2] = command;
  const uint32_t a = static_cast<uint32_t>(argument);
  // Least significant byte first: 0x01020304 is sent as 04 03 02 01.
  for (int i = 0; i < 4; ++i) s.data[3 + i] = static_cast<uint8_t>(a >> (8 * i));
  if (dataLength > 0) {
    std::memcpy(s.data + 7, data, static_cast<size_t>(dataLength));
    s.length = 7 + dataLength;
  } else {
    s.data[7] = 0;
    s.length = 8;
  }
  *slot = s;
  return true;
}

void BuildSmallCommand(uint8_t code, UsbSendSlot* slot) {
  *slot = UsbSendSlot();
  slot->data[0] = 0xFF;
  slot->data[1] = code;
  slot->length = 6;
}
