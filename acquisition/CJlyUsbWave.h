#pragma once
// The recorder source of a full USB device (subscriber id 4). After its
// start sequence the device streams data frames without further requests;
// the source converts them to millivolts and hands them on in blocks of
// 50000 samples per channel.

#include "acquisition/BasicUsbWave.h"

class CJlyUsbWave : public BasicUsbWave {
 public:
  static constexpr int32_t kBlockSamples = 50000;
  static constexpr int kStatusWaitMs = 500;
  static constexpr int32_t kRateBeforeStart = 100000000;

  CJlyUsbWave(UsbDev* device, void* user, WaveSinkCallback sink);
  ~CJlyUsbWave() override;

  void SetSampleRate(int32_t rate) override { m_rate = rate; }
  int32_t GetSampleRate() override { return m_rate.load(); }
  int32_t GetBlockLength() override { return kBlockSamples; }
  int32_t GetMemoryDepth() override { return 0; }

  bool Start() override;
  // Hands on the part-filled block (with the channels that are on) and ends
  // the run: frames that still come until the device acknowledges the stop
  // are not converted any more.
  void Stop() override;
  bool StartCh1() override { return m_ch1On = true; }
  bool StartCh2() override { return m_ch2On = true; }
  void StopCh1() override { m_ch1On = false; }
  void StopCh2() override { m_ch2On = false; }

  // The rate a new source reports before its first start: the device's
  // highest recorder rate (what each start sets), so that a recording that
  // asks before starting labels its file with the rate it will get.
  static int32_t InitialRate(const UsbFunctionInfo& info);

 protected:
  UsbFunctionInfo DescribeFunction(const UsbDevDescriptors& d) override;
  void OnDataFrame(const uint8_t* frame, int64_t length) override;
  void OnStopReply(const uint8_t* frame, int64_t length) override;

 private:
  void DeliverBlock(int32_t count);

  std::atomic<int32_t> m_rate{kRateBeforeStart};
  int32_t m_fill = 0;  // source lock
};
