// The USB devices' data-frame readers over any bytes: the oscilloscope,
// recorder and small-device layouts. A frame that is read never claims
// more sample bytes than it holds, and converting every step it holds, as
// the sources do, stays inside the frame.

#include <cstdint>
#include <cstdlib>

#include "acquisition/UsbDataFrames.h"

namespace {

// Aborts so that the fuzzer records the input as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

// The volatile store of the sum keeps the sample conversions from being discarded as unused.
volatile int64_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bit 0 of the flag byte picks signedness and bit 1 picks the probe factor; for example, 3 gives
  // signed samples with probe 10.
  const bool isSigned = data[0] & 1;
  const int32_t probe = (data[0] & 2) ? 10 : 1;
  const uint8_t* f = data + 1;
  // size is at least 1 here, so n counts the frame bytes after the flag byte and is never
  // negative.
  const int64_t n = static_cast<int64_t>(size - 1);
  const uint8_t* end = f + n;
  int64_t sum = 0;

  ScopeDataFrame s;
  if (ParseScopeDataFrame(f, n, &s)) {
    Check(s.channels > 0 && s.availableBytes >= 0 && s.availableBytes <= s.frameBytes);
    Check(s.samples + s.availableBytes <= end);
    // Each step's first two bytes are read, one per channel, so the step count must keep every
    // such read inside availableBytes.
    const int64_t steps = FullDeviceSteps(s.availableBytes);
    for (int64_t i = 0; i < steps; ++i) {
      const uint8_t* p = s.samples + i * kFullDeviceStepBytes;
      // The frame's integer gain and offset are divided by 100000 before conversion, the same as
      // for the small-device frame below.
      sum += ScopeSampleMv(RawSample(p[0], isSigned), s.gain[0] / 100000.0, s.offset[0] / 100000.0, probe);
      sum += ScopeSampleMv(RawSample(p[1], isSigned), s.gain[1] / 100000.0, s.offset[1] / 100000.0, probe);
    }
  }

  RecorderDataFrame r;
  if (ParseRecorderDataFrame(f, n, &r)) {
    Check(r.channels > 0 && r.availableBytes >= 0 && r.availableBytes <= r.frameBytes);
    Check(r.samples + r.availableBytes <= end);
    const int64_t steps = FullDeviceSteps(r.availableBytes);
    // A recorder frame is converted only while both gains pass RecorderGainUsable; one unusable
    // gain means no samples are converted.
    for (int64_t i = 0; i < steps && RecorderGainUsable(r.gain[0]) && RecorderGainUsable(r.gain[1]); ++i) {
      const uint8_t* p = r.samples + i * kFullDeviceStepBytes;
      sum += RecorderSampleMv(RawSample(p[0], isSigned), r.gain[0] / 1000.0);
      sum += RecorderSampleMv(RawSample(p[1], isSigned), r.gain[1] / 1000.0);
    }
  }

  SmallDataFrame m;
  if (ParseSmallDataFrame(f, n, &m)) {
    Check(m.stepBytes > 0 && m.availableBytes >= 0 && m.availableBytes <= m.sampleBytes);
    Check(m.samples + m.availableBytes <= end);
    // stepBytes is checked positive above, so the division is defined and a trailing partial step
    // is skipped; for example, 10 bytes at 3 per step give 3 steps.
    const int64_t steps = m.availableBytes / m.stepBytes;
    for (int ch = 0; ch < 2; ++ch) {
      if (!m.listed[ch] || m.byteOf[ch] < 0) continue;
      // With byteOf below stepBytes, the highest index is (steps-1)*stepBytes+byteOf, which is
      // less than steps*stepBytes, itself no more than availableBytes; with 3 steps of 3 bytes and
      // byteOf 2 it is 8, below 9.
      Check(m.byteOf[ch] < m.stepBytes);
      for (int64_t i = 0; i < steps; ++i)
        sum += ScopeSampleMv(RawSample(m.samples[i * m.stepBytes + m.byteOf[ch]], isSigned),
                             m.gain[ch] / 100000.0, m.offset[ch] / 100000.0, 1);
    }
  }
  g_sink = sum;
  return 0;
}
