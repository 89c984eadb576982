/*
 * Keeps an ordered list of waves, each with a shape, peak, frequency, phase in degrees,
 * attenuation in dB, combine mode and duty. Generate fills an int32 block by walking the list in
 * order under one mutex: each wave combines its samples into the block through Combine, stepping
 * its own cycle position, and the DC offset is added last. The position counts from 0 to rate-1,
 * so the cycle fraction is position/rate, and SetSampleRate rescales it. Each wave gets an id from
 * a running counter, and the edit and query methods find waves by that id.
 */
#include "dsp/CBasicCreatWave.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The synthesiser's own value of pi, as its waveforms have always used it.
constexpr double kPi = 3.141592654;

// double -> int32 truncating toward zero, saturating; NaN gives 0.
int32_t TruncToInt32(double v) {
  // NaN is tested first because the range comparisons below are false for NaN.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Combined results are formed in 64 bits and clamped here, so a sum or product past the int32
// range sticks at the limit.
int32_t SaturateInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Attenuation in amplitude dB: the wave is divided by 10^(dB/20).
double AttenuationDivisor(int32_t dB) { return std::pow(10.0, dB / 20.0); }

// Gives 0 <= result < 1 even for negative input: Frac(-0.25) = 0.75, so negative phases wrap
// correctly.
double Frac(double x) { return x - std::floor(x); }

// The 15-bit generator of the white noise (0..32767), one per wave, so that
// no two synthesisers share state and the noise is the same on every run.
int32_t NextNoise15(uint32_t& state) {
  // The state is advanced through the reference, so each wave keeps its own sequence.
  state = state * 214013u + 2531011u;
  return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

// White noise in -peak..peak: R x 10 modulo 2 x peak, minus peak; a peak too
// large for the 15-bit range (above 163835) draws 30 bits, so the noise stays
// centred.
double NoiseValue(uint32_t& state, int32_t peak) {
  // Taking the absolute value keeps a negative peak from giving a negative modulus; a zero peak
  // gives silence.
  const int64_t span = 2 * static_cast<int64_t>(std::abs(static_cast<int64_t>(peak)));
  if (span == 0) return 0.0;
  // Example with peak 10000: span 20000, R x 10 covers 0..327670, and r % 20000 - 10000 falls in
  // -10000..9999.
  int64_t r = NextNoise15(state) * 10LL;
  if (span > 327670) r = (static_cast<int64_t>(NextNoise15(state)) << 15) | NextNoise15(state);
  return static_cast<double>(r % span - span / 2);
}

// Relies on the kinds being contiguous from Sine to WhiteNoise; Combine leaves the block untouched
// for any other kind.
bool IsKnownKind(WaveKind k) { return k >= wavekind::Sine && k <= wavekind::WhiteNoise; }

}  // namespace

// Reads the current sample without stepping the position.
double CBasicWave::CurrentValue() { return ValueAt(AttenuationDivisor(attenuation)); }

// The divisor is passed in so that Combine computes the pow only once per block.
double CBasicWave::ValueAt(double divisor) {
  // A zero frequency or rate yields silence and also avoids the division for the period.
  if (frequency == 0 || rate == 0) return 0.0;
  const double scale = peak / divisor;
  const double x = static_cast<double>(position) / rate;  // cycle position, 0..1
  const double period = static_cast<double>(rate) / frequency;
  switch (kind) {
    case wavekind::Sine:
      // Phase is in degrees, so 90 shifts the sine a quarter cycle.
      return std::sin(x * 2 * kPi + phase * kPi / 180) * scale;
    case wavekind::Triangle: {
      // -peak at u = 0, +peak at u = 1/2; phase 0 starts a quarter in, rising through 0.
      const double u = Frac(x + (phase + 90) / 360.0);
      return (u < 0.5 ? 4 * u - 1 : 3 - 4 * u) * scale;
    }
    case wavekind::Rectangle: {
      const double u = Frac(x + phase / 360.0);
      // High while the cycle fraction is below duty: duty 0.5 gives equal halves.
      return (u < duty ? 1.0 : -1.0) * scale;
    }
    case wavekind::RisingSaw:
    case wavekind::FallingSaw: {
      // -peak at u = 0 up to +peak on the period's last sample.
      const double u = Frac(x + (phase + 180) / 360.0);
      // The stretch by period/(period-1) makes the last sample of a period reach +peak. For period
      // 4, u = 0.75 gives 2*0.75*4/3 - 1 = 1, and u = 0 gives -1. The min clamps later samples to
      // 1.
      const double ramp = period > 1 ? std::min(1.0, 2 * u * period / (period - 1) - 1) : 2 * u - 1;
      return (kind == wavekind::RisingSaw ? ramp : -ramp) * scale;
    }
    case wavekind::WhiteNoise:
      // Noise ignores phase and position; only the divisor scales it.
      return NoiseValue(noiseState, peak) / divisor;
    default:
      return 0.0;
  }
}

void CBasicWave::Advance() {
  if (frequency == 0 || rate == 0) return;
  // Example at 48000 Hz with 997 Hz: the position steps 997 each sample, so the cycle fraction
  // advances 997/48000. A frequency that is a multiple of the rate leaves the position fixed.
  position += frequency % rate;
  if (position >= rate) position -= rate;
}

template <typename Op>
void CBasicWave::Combine(int64_t sizeBytes, int32_t* block, Op op) {
  // On a rejected block, the position does not advance either, so the wave does not drift against
  // the others.
  if (!block || sizeBytes < 4 || !IsKnownKind(kind) || frequency == 0 || rate == 0) return;
  // The size is in bytes, four per int32 sample; a trailing partial sample is ignored.
  const int64_t count = sizeBytes / 4;
  const double divisor = AttenuationDivisor(attenuation);
  for (int64_t i = 0; i < count; ++i) {
    block[i] = op(block[i], ValueAt(divisor));
    Advance();
  }
}

void CBasicWave::AddTo(int64_t sizeBytes, int32_t* block) {
  Combine(sizeBytes, block, [](int32_t b, double v) { return SaturateInt32(int64_t{b} + TruncToInt32(v)); });
}

void CBasicWave::SubtractFrom(int64_t sizeBytes, int32_t* block) {
  // The rectangle's difference is formed before truncation.
  if (kind == wavekind::Rectangle) {
    // The double difference is saturated by TruncToInt32 itself.
    Combine(sizeBytes, block, [](int32_t b, double v) { return TruncToInt32(b - v); });
    return;
  }
  Combine(sizeBytes, block, [](int32_t b, double v) { return SaturateInt32(int64_t{b} - TruncToInt32(v)); });
}

void CBasicWave::MultiplyInto(int64_t sizeBytes, int32_t* block) {
  Combine(sizeBytes, block, [](int32_t b, double v) { return SaturateInt32(int64_t{b} * TruncToInt32(v)); });
}

// ---------------------------------------------------------------------------

CBasicCreatWave::~CBasicCreatWave() {
  // Taken so that destruction waits for a Generate already holding the lock.
  std::lock_guard<std::mutex> lock(m_lock);
  m_waves.clear();
}

void CBasicCreatWave::SetSampleRate(int32_t rate) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_rate = rate;
  const uint32_t newRate = static_cast<uint32_t>(std::max(rate, 0));
  for (CBasicWave& w : m_waves) {
    // The position is a numerator over the rate: keep the wave where it is in its cycle.
    w.position = w.rate ? w.position * newRate / w.rate : 0;
    w.rate = newRate;
  }
}

void CBasicCreatWave::SetDcOffset(int32_t offset) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_dcOffset = offset;
}

void CBasicCreatWave::ResetPosition() {
  std::lock_guard<std::mutex> lock(m_lock);
  for (CBasicWave& w : m_waves) w.position = 0;
}

void CBasicCreatWave::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_waves.clear();
}

int32_t CBasicCreatWave::AddWave(WaveKind kind, int32_t peak, uint32_t frequency, int32_t phase, int32_t attenuation,
                                 WaveCombineMode mode, double duty) {
  std::lock_guard<std::mutex> lock(m_lock);
  const uint32_t rate = static_cast<uint32_t>(std::max(m_rate, 0));
  // Refuses, returning -1, when the last wave was built at a rate other than the current one.
  if (!m_waves.empty() && m_waves.back().rate != rate) return -1;
  CBasicWave w;
  w.id = m_nextId++;
  w.rate = rate;
  w.kind = kind;
  w.frequency = frequency;
  w.peak = peak;
  w.phase = phase;
  w.attenuation = attenuation;
  w.mode = mode;
  w.duty = duty;
  m_waves.push_back(w);
  return w.id;
}

void CBasicCreatWave::ReplaceWaves(const std::vector<WaveSpec>& specs) {
  // The new list is built before the lock is taken; `waves` is destroyed after the lock_guard, so
  // the old waves are freed after unlocking.
  std::vector<CBasicWave> waves;
  waves.reserve(specs.size());
  std::lock_guard<std::mutex> lock(m_lock);
  const uint32_t rate = static_cast<uint32_t>(std::max(m_rate, 0));
  for (const WaveSpec& s : specs) {
    CBasicWave w;
    // Replacement waves take fresh ids, so ids of the old list no longer match any wave.
    w.id = m_nextId++;
    w.rate = rate;
    w.kind = s.kind;
    w.frequency = s.frequency;
    w.peak = s.peak;
    w.phase = s.phase;
    w.attenuation = s.attenuation;
    w.mode = s.mode;
    w.duty = s.duty;
    waves.push_back(w);
  }
  m_waves.swap(waves);
}

int32_t CBasicCreatWave::SetPhase(int32_t id, int32_t phase) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Every wave with this id is updated.
  for (CBasicWave& w : m_waves)
    if (w.id == id) w.phase = phase;
  return -1;
}

int32_t CBasicCreatWave::ModifyWave(int32_t id, WaveKind kind, int32_t peak, uint32_t frequency, int32_t attenuation,
                                    double duty) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (CBasicWave& w : m_waves) {
    if (w.id != id) continue;
    w.kind = kind;
    w.peak = peak;
    w.frequency = frequency;
    w.attenuation = attenuation;
    w.duty = duty;
    // A modified wave restarts at phase 0 in Base mode, so in Generate it discards whatever the
    // waves before it produced.
    w.phase = 0;
    w.mode = wavecombine::Base;
    return id;
  }
  return -1;
}

namespace {
template <typename T>
void Out(T* p, T v) {
  // Lets callers pass null for fields they do not want.
  if (p) *p = v;
}
}  // namespace

int32_t CBasicCreatWave::GetFirstWave(WaveKind* kind, int32_t* peak, uint32_t* frequency, int32_t* phase,
                                      int32_t* attenuation, WaveCombineMode* mode, double* duty) {
  std::lock_guard<std::mutex> lock(m_lock);
  // -2 for an empty list, against -1 from GetNextWave for an unknown or last id.
  if (m_waves.empty()) return -2;
  const CBasicWave& w = m_waves.front();
  Out(kind, w.kind);
  Out(peak, w.peak);
  Out(frequency, w.frequency);
  Out(phase, w.phase);
  Out(attenuation, w.attenuation);
  Out(mode, w.mode);
  Out(duty, w.duty);
  return w.id;
}

int32_t CBasicCreatWave::GetNextWave(int32_t id, WaveKind* kind, int32_t* peak, uint32_t* frequency, int32_t* phase,
                                     int32_t* attenuation, WaveCombineMode* mode) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = std::find_if(m_waves.begin(), m_waves.end(), [id](const CBasicWave& w) { return w.id == id; });
  // Returns -1 both when the id is unknown and when it names the last wave.
  if (it == m_waves.end() || ++it == m_waves.end()) return -1;
  Out(kind, it->kind);
  Out(peak, it->peak);
  Out(frequency, it->frequency);
  Out(phase, it->phase);
  Out(attenuation, it->attenuation);
  Out(mode, it->mode);
  return it->id;
}

void CBasicCreatWave::Generate(int32_t* block, int64_t sizeBytes) {
  if (!block || sizeBytes < 4) return;
  const int64_t count = sizeBytes / 4;
  std::lock_guard<std::mutex> lock(m_lock);
  // With no waves, the block becomes zeros plus the DC offset.
  std::fill(block, block + count, 0);
  for (CBasicWave& w : m_waves) {
    switch (w.mode) {
      case wavecombine::Base:
        // Base clears the block again, so a Base wave replaces the result of every wave before it.
        std::fill(block, block + count, 0);
        w.AddTo(sizeBytes, block);
        break;
      case wavecombine::Add:
        w.AddTo(sizeBytes, block);
        break;
      case wavecombine::Subtract:
        w.SubtractFrom(sizeBytes, block);
        break;
      case wavecombine::Multiply:
        w.MultiplyInto(sizeBytes, block);
        break;
      default:
        break;
    }
  }
  // The offset is applied after all waves, so Multiply waves never scale it.
  if (m_dcOffset != 0)
    for (int64_t i = 0; i < count; ++i) block[i] = SaturateInt32(int64_t{block[i]} + m_dcOffset);
}

int32_t CBasicCreatWave::GetSampleRate() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_rate;
}

size_t CBasicCreatWave::GetWaveCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_waves.size();
}
