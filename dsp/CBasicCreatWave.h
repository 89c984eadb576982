#pragma once
// The wave synthesiser: blocks of int32 samples from a list of component waves
// (sine, triangle, rectangle, rising and falling sawtooth, white noise), each
// combined into the block in list order by a base, add, subtract or multiply
// step, plus a DC offset. Each synthesiser has its own lock: owners generate
// on worker threads while the user interface edits the list.
//
// Each wave keeps an exact fractional phase accumulator (an integer numerator
// over the sample rate), so a 10 kHz wave at 48 kHz is 10 kHz and never
// drifts; every shape stays within +-peak for every phase. Attenuation is in
// amplitude dB (10^(-dB/20)). A wave of frequency 0 contributes nothing.

#include <cstdint>
#include <mutex>
#include <vector>

namespace wavekind {
constexpr int32_t Sine = 1;
constexpr int32_t Triangle = 2;
constexpr int32_t Rectangle = 3;
constexpr int32_t RisingSaw = 4;
constexpr int32_t FallingSaw = 5;
constexpr int32_t WhiteNoise = 6;
}  // namespace wavekind
using WaveKind = int32_t;

namespace wavecombine {
constexpr int32_t Base = 0;  // clear the block, then add
constexpr int32_t Add = 1;
constexpr int32_t Subtract = 2;
constexpr int32_t Multiply = 3;
}  // namespace wavecombine
using WaveCombineMode = int32_t;

// One component. Touched only under its synthesiser's lock.
class CBasicWave {
 public:
  virtual ~CBasicWave() = default;

  // Combine this wave's next count (= size / 4) samples into the block and
  // advance its position. Sums and products saturate to the int32 range.
  void AddTo(int64_t sizeBytes, int32_t* block);
  void SubtractFrom(int64_t sizeBytes, int32_t* block);
  void MultiplyInto(int64_t sizeBytes, int32_t* block);

  // The value of this wave at its current position, before truncation.
  double CurrentValue();
  // Moves the position on by one sample.
  void Advance();

  int32_t id = 0;
  int64_t position = 0;  // phase numerator: the cycle position is position / rate
  uint32_t rate = 48000;
  WaveKind kind = wavekind::Sine;
  uint32_t frequency = 0;
  int32_t peak = 0;
  int32_t phase = 0;        // degrees
  int32_t attenuation = 0;  // dB
  WaveCombineMode mode = wavecombine::Base;
  double duty = 0.5;
  uint32_t noiseState = 1;  // the wave's own 15-bit noise generator

 private:
  double ValueAt(double attenuationDivisor);
  template <typename Op>
  void Combine(int64_t sizeBytes, int32_t* block, Op op);
};

// The values of one component wave, as a list replacement takes them.
struct WaveSpec {
  WaveKind kind = wavekind::Sine;
  int32_t peak = 0;
  uint32_t frequency = 0;
  int32_t phase = 0;
  int32_t attenuation = 0;
  WaveCombineMode mode = wavecombine::Base;
  double duty = 0.5;
};

class CBasicCreatWave {
 public:
  CBasicCreatWave() = default;
  virtual ~CBasicCreatWave();
  CBasicCreatWave(const CBasicCreatWave&) = delete;
  CBasicCreatWave& operator=(const CBasicCreatWave&) = delete;

  void SetSampleRate(int32_t rate);
  void SetDcOffset(int32_t offset);
  void ResetPosition();
  void Clear();
  // The new wave's id, or -1 (nothing added) when the last wave's rate
  // differs from the synthesiser's.
  int32_t AddWave(WaveKind kind, int32_t peak, uint32_t frequency, int32_t phase, int32_t attenuation,
                  WaveCombineMode mode, double duty);
  // Replaces the whole list by waves built from the specs (new ids), in one
  // step under the lock: a block is generated from the old list or the new
  // one, never from a part of either.
  void ReplaceWaves(const std::vector<WaveSpec>& specs);
  // Sets the phase of every wave with that id; always -1.
  int32_t SetPhase(int32_t id, int32_t phase);
  // The first wave with that id gets the values, phase 0 and mode base; its
  // id, or -1 when there is none.
  int32_t ModifyWave(int32_t id, WaveKind kind, int32_t peak, uint32_t frequency, int32_t attenuation, double duty);
  // The first wave's values (outputs may be null); its id, or -2 when empty.
  int32_t GetFirstWave(WaveKind* kind, int32_t* peak, uint32_t* frequency, int32_t* phase, int32_t* attenuation,
                       WaveCombineMode* mode, double* duty);
  // The wave after the first wave with that id; its id, or -1.
  int32_t GetNextWave(int32_t id, WaveKind* kind, int32_t* peak, uint32_t* frequency, int32_t* phase,
                      int32_t* attenuation, WaveCombineMode* mode);
  // Builds size / 4 samples into the block.
  void Generate(int32_t* block, int64_t sizeBytes);

  int32_t GetSampleRate();
  size_t GetWaveCount();

 private:
  std::vector<CBasicWave> m_waves;
  int32_t m_nextId = 0;
  int32_t m_rate = 48000;
  int32_t m_dcOffset = 0;
  std::mutex m_lock;
};
