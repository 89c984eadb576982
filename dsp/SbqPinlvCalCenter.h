#pragma once
// The frequency stage of the oscilloscope's calculation pipeline: the dominant
// frequency and the phase of every channel entry of a block, written back into
// the entry, and the same for the combined channel records.
//
// A measurement takes the first 32768 samples (zero-padded), one unscaled real
// FFT of 32768 points, and the peak magnitude over bins 0..16383 (ties go to
// the later bin). Frequency = (peak bin x rate) >> 15, Hz rounded down; phase =
// the angle of the peak bin in radians (-pi..pi). A block without signal (no
// bin of magnitude 0.5|X| at or above 1e-9) measures 0 Hz and phase 0. A block
// longer than 32768 samples that measures 0 Hz is measured again over 32768
// samples spread over the whole block.

#include <cstdint>
#include <memory>
#include <span>

#include "wavedata/WaveUpdateMsg.h"

// A combined record as the measurement sees it.
struct SbqMeasureTarget {
  int32_t key = 0;  // ChannelKey
  const int32_t* samples = nullptr;
  int64_t count = 0;
  int32_t rate = 0;
  int32_t* frequency = nullptr;  // results
  double* phase = nullptr;
};

class SbqPinlvCalCenter {
 public:
  static constexpr int kLog2Points = 15;
  static constexpr int64_t kPoints = int64_t{1} << kLog2Points;
  static constexpr int64_t kSearchBins = kPoints / 2;

  SbqPinlvCalCenter();
  virtual ~SbqPinlvCalCenter();
  SbqPinlvCalCenter(const SbqPinlvCalCenter&) = delete;
  SbqPinlvCalCenter& operator=(const SbqPinlvCalCenter&) = delete;

  // Every entry of the message gets its frequency and phase.
  void MeasureChannels(WaveUpdateMsg& msg);
  // Every record whose key is neither CH1 nor CH2 gets its frequency and phase.
  void MeasureCombined(std::span<const SbqMeasureTarget> records);

  // The whole rule for one block of any sample type: MeasureBlock, then
  // MeasureDecimated when that gives 0 Hz and the block is longer than 32768.
  void Measure(const void* samples, SampleType type, int64_t count, int32_t rate, uint32_t& frequency,
               double& phase);

  void MeasureBlock(const int32_t* samples, int64_t count, int32_t rate, uint32_t& frequency, double& phase);
  void MeasureDecimated(const int32_t* samples, int64_t count, int32_t rate, uint32_t& frequency, double& phase);

 private:
  void MeasureTyped(const void* samples, SampleType type, int64_t count, int64_t step, int32_t rate,
                    uint32_t& frequency, double& phase);
  // Peak bin of the spectrum in the work arrays; -1 without signal.
  int64_t FindPeak() const;

  std::unique_ptr<double[]> m_re;
  std::unique_ptr<double[]> m_im;
};
