#pragma once
// The oscilloscope source of the small USB device "Ovi-0.1" (subscriber id
// 0). It speaks the device's fixed 6-byte commands (0xFF, code, four zero
// bytes) straight to the link: start, status, one block per request, stop.
// Its one sample rate, sample format and memory depth come from the
// device's parameter queries.

#include "acquisition/BasicUsbWave.h"

class CSbqUsbWaveOvi : public BasicUsbWave {
 public:
  static constexpr int kStatusWaitMs = 500;

  CSbqUsbWaveOvi(UsbDev* device, void* user, WaveSinkCallback sink);
  ~CSbqUsbWaveOvi() override;

  void SetSampleRate(int32_t) override {}
  int32_t GetSampleRate() override { return GetMinSampleRate(); }
  int32_t GetBlockLength() override { return GetMemoryDepth(); }
  int32_t GetMemoryDepth() override { return ReadFunctionInfo().depthSamples; }

  // False unless the device is ready with its parameters known.
  bool Start() override;
  void Resume() override;

 protected:
  UsbFunctionInfo DescribeFunction(const UsbDevDescriptors& d) override { return OscilloscopeInfo(d); }
  void OnFrame(const uint8_t* frame, int64_t length) override;
  void OnDataFrame(const uint8_t* frame, int64_t length) override;
  void SendStop() override { SendCommand(UsbSmallStop, UsbReplyStopAck); }
  void AfterStatusPause() override { SendCommand(UsbSmallBlock, UsbReplySmallData); }

 private:
  void SendCommand(uint8_t code, uint32_t expected);
  // After a block or a frame that gave none: the next request, the stop, or
  // (paused) a request held back.
  void RequestNext();
};
