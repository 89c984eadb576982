#pragma once
// The oscilloscope source of a full USB device (subscriber id 2): block by
// block, one acquire command per block, with hardware trigger and
// calibration commands and an automatic choice of the sample rate from the
// frequency the oscilloscope's pipeline measured in the previous blocks.

#include "acquisition/BasicUsbWave.h"

class CSbqUsbWave : public BasicUsbWave {
 public:
  static constexpr int kStatusWaitMs = 300;

  // Current and user rate: the device's highest oscilloscope rate (0 when it
  // lists none; such a source does not start).
  CSbqUsbWave(UsbDev* device, void* user, WaveSinkCallback sink);
  ~CSbqUsbWave() override;

  void SetSampleRate(int32_t rate) override { m_rate = rate; }
  int32_t GetSampleRate() override { return m_rate.load(); }
  void SetFixedRate(bool fixed) override;
  bool IsFixedRate() const { return m_fixedRate.load(); }
  int32_t GetUserSampleRate() override { return m_userRate.load(); }
  void SetUserSampleRate(int32_t rate) override { m_userRate = rate; }
  int32_t GetBlockLength() override { return GetMemoryDepth(); }
  int32_t GetMemoryDepth() override;

  void SetTriggerMode(int32_t mode) override;
  int32_t GetTriggerMode() const { return m_triggerMode.load(); }
  int32_t GetHardwareTriggerSources() override;
  int32_t GetSupportedTriggerConditions() override;
  void SetTriggerCondition(int32_t condition) override;
  void SetTriggerSource(int32_t source) override;
  void SetCalibration(bool on) override;

  bool Start() override;
  void Resume() override;
  void AutoDetect() override { m_autoDetect = true; }
  bool CanAutoDetect() override { return true; }

  // The rate for the next block: the user rate when fixed; after a change of
  // the measured frequency by more than 1 % the lowest table rate of at
  // least 100 x f (the highest when none is); with no signal in both blocks
  // the table walked down from the scan index (which wraps to the top);
  // otherwise the current rate.
  static bool FrameHoldsBlock(int64_t steps, int64_t blockSteps, int64_t depth);
  static uint32_t NextRate(const std::vector<uint32_t>& rates, bool fixed, uint32_t userRate, uint32_t f,
                           uint32_t p, uint32_t current, int32_t* scanIndex);

 protected:
  UsbFunctionInfo DescribeFunction(const UsbDevDescriptors& d) override { return OscilloscopeInfo(d); }
  void OnDataFrame(const uint8_t* frame, int64_t length) override;

 private:
  void DeliverBlock();
  // The argument of command 24 for the trigger mode in force: 2 hardware, 0 software.
  int32_t TriggerModeArgument() const;
  // A frame that gives no block leaves the device idle: ask for the next one.
  void RequestAfterDroppedFrame();

  std::atomic<int32_t> m_rate{0};
  std::atomic<int32_t> m_triggerMode{1};  // TriggerMode: 1 hardware, 2 software
  uint32_t m_fill = 0;
  uint32_t m_freq[2] = {}, m_prevFreq[2] = {};
  int32_t m_scanIndex = 0;
};
