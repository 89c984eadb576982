/*
 * Measures the dominant frequency and the phase. MeasureTyped takes up to kPoints samples, every
 * step-th one, and zero-pads them. It runs one real FFT, and FindPeak picks the strongest bin.
 * Measure retries with a decimation step when a long block gives 0 Hz. MeasureChannels writes its
 * results into the entries of a message, and MeasureCombined writes them through the records'
 * pointers. Every call reuses the two work arrays, so one object can serve only one thread at a
 * time.
 */
#include "dsp/SbqPinlvCalCenter.h"

#include <algorithm>
#include <new>

#include "dsp/ChannelKey.h"
#include "dsp/Fft.h"
#include "dsp/Spectrum.h"

SbqPinlvCalCenter::SbqPinlvCalCenter()
    : m_re(new (std::nothrow) double[kPoints]), m_im(new (std::nothrow) double[kPoints]) {
  FftPrepare(kLog2Points - 1);
}

SbqPinlvCalCenter::~SbqPinlvCalCenter() = default;

int64_t SbqPinlvCalCenter::FindPeak() const {
  // 0.25 |X|^2 compared against the square of the magnitude floor: the same
  // order as the dB magnitudes. A bin below the floor never takes the peak.
  const double floor = kMagnitudeFloor * kMagnitudeFloor;
  // The peak stays at -1 until some bin reaches the floor. The >= in the comparison gives ties to
  // the later bin.
  int64_t peak = -1;
  double best = 0.0;
  for (int64_t k = 0; k < kSearchBins; ++k) {
    const double power = 0.25 * (m_re[k] * m_re[k] + m_im[k] * m_im[k]);
    if (power >= floor && (peak < 0 || power >= best)) {
      peak = k;
      best = power;
    }
  }
  return peak;
}

void SbqPinlvCalCenter::MeasureTyped(const void* samples, SampleType type, int64_t count, int64_t step,
                                     int32_t rate, uint32_t& frequency, double& phase) {
  frequency = 0;
  phase = 0.0;
  // A step below 1 would index backward or divide by zero, so the measurement stops here with the
  // zero results.
  if (!m_re || !m_im || step < 1) return;
  // The point count is ceil(count / step), capped at kPoints. With count 100000 and step 3 that is
  // 33334, capped to 32768. Null samples give 0 points, which means an all-zero spectrum and no
  // peak.
  const int64_t points = samples ? std::clamp<int64_t>((count + step - 1) / step, 0, kPoints) : 0;
  if (type == sampletype::Int32Live || type == sampletype::Int32) {
    const int32_t* v = static_cast<const int32_t*>(samples);
    for (int64_t i = 0; i < points; ++i) m_re[i] = static_cast<double>(v[i * step]);
  } else {
    for (int64_t i = 0; i < points; ++i) m_re[i] = sampletype::SampleAt(samples, type, i * step);
  }
  std::fill(m_re.get() + points, m_re.get() + kPoints, 0.0);
  RealFft(m_re.get(), m_im.get(), kPoints, kLog2Points);
  const int64_t peak = FindPeak();
  if (peak < 0 || rate <= 0) return;
  phase = BinPhase(m_re[peak], m_im[peak]);
  // The multiplication is done in unsigned 64 bits so it cannot overflow. With peak 1000, rate
  // 1000000 and step 1, the product is 1e9, and the shift by 15 gives 30517 Hz.
  const uint64_t scaled = static_cast<uint64_t>(peak) * static_cast<uint64_t>(rate) / static_cast<uint64_t>(step);
  frequency = static_cast<uint32_t>(scaled >> kLog2Points);
}

void SbqPinlvCalCenter::MeasureBlock(const int32_t* samples, int64_t count, int32_t rate, uint32_t& frequency,
                                     double& phase) {
  MeasureTyped(samples, sampletype::Int32Live, count, 1, rate, frequency, phase);
}

void SbqPinlvCalCenter::MeasureDecimated(const int32_t* samples, int64_t count, int32_t rate, uint32_t& frequency,
                                         double& phase) {
  // The step is count / kPoints. With count 100000 it is 3, so the 32768 points reach sample
  // 98301.
  MeasureTyped(samples, sampletype::Int32Live, count, std::max<int64_t>(count / kPoints, 1), rate, frequency,
               phase);
}

void SbqPinlvCalCenter::Measure(const void* samples, SampleType type, int64_t count, int32_t rate,
                                uint32_t& frequency, double& phase) {
  MeasureTyped(samples, type, count, 1, rate, frequency, phase);
  // The second pass runs only after a 0 Hz result on a block longer than kPoints, so its step is
  // at least 1.
  if (frequency == 0 && count > kPoints) MeasureTyped(samples, type, count, count / kPoints, rate, frequency, phase);
}

void SbqPinlvCalCenter::MeasureChannels(WaveUpdateMsg& msg) {
  for (int32_t i = 0; i < msg.count; ++i) {
    WaveUpdateMsfInfo* info = msg.GetInfoAt(i);
    if (!info) continue;
    uint32_t frequency = 0;
    double phase = 0.0;
    // A negative count is measured as an empty block.
    Measure(info->data, info->sampleType, std::max<int32_t>(info->count, 0), info->rate, frequency, phase);
    info->frequency = static_cast<int32_t>(frequency);
    info->phase = phase;
  }
}

void SbqPinlvCalCenter::MeasureCombined(std::span<const SbqMeasureTarget> records) {
  for (const SbqMeasureTarget& r : records) {
    // CH1 and CH2 records are skipped here. Their result pointers are left untouched.
    if (r.key == ChannelCh1 || r.key == ChannelCh2) continue;
    uint32_t frequency = 0;
    double phase = 0.0;
    Measure(r.samples, sampletype::Int32Live, r.count, r.rate, frequency, phase);
    // A null result pointer simply receives nothing.
    if (r.frequency) *r.frequency = static_cast<int32_t>(frequency);
    if (r.phase) *r.phase = phase;
  }
}
