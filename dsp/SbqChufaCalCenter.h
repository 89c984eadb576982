#pragma once
// The software trigger of the oscilloscope's calculation pipeline: aligns each
// channel record so that the block's trigger point comes first (samples moved
// towards the start, the freed tail zeroed), for a still picture of a periodic
// signal. The settings are written by the UI thread at any time and read once
// at the start of every Apply, so a change takes effect from the next block.

#include <atomic>
#include <cstdint>
#include <span>

enum TriggerMode : int32_t {
  TriggerHardware = 1,  // done by the USB device; the stage does nothing
  TriggerSoftware = 2,
};

enum TriggerSource : int32_t {
  TriggerEach = 1,   // "各自": every record on its own samples
  TriggerLeft = 2,   // "左通道": CH1 decides, CH1 and CH2 shift together
  TriggerRight = 4,  // "右通道": CH2 decides, CH1 and CH2 shift together
};

enum TriggerType : int32_t {
  TriggerNone = 1,         // "不触发"
  TriggerRising = 2,       // "上升沿"
  TriggerFalling = 4,      // "下降沿"
  TriggerEitherEdge = 8,   // "上升/下降沿"
  TriggerSlope = 16,       // "差分"
  TriggerEitherSlope = 32, // "上/下+差分"
};

// The grid texts of the codes above; "" for an unknown code.
const char* TriggerSourceText(int32_t source);
const char* TriggerTypeText(int32_t type);

// A channel record as the trigger sees it.
struct SbqTriggerTarget {
  int32_t key = 0;  // ChannelKey
  int32_t* samples = nullptr;
  int64_t count = 0;
  bool fresh = true;  // false: no new samples in this block, left as it is
};

// One consistent copy of the five settings.
struct TriggerSettings {
  int32_t mode = TriggerSoftware;
  int32_t source = TriggerEach;
  int32_t type = TriggerRising;
  int32_t level = 0;
  int32_t delay = 0;  // percent of the block length, -100..100
};

class SbqChufaCalCenter {
 public:
  SbqChufaCalCenter() = default;
  virtual ~SbqChufaCalCenter() = default;
  SbqChufaCalCenter(const SbqChufaCalCenter&) = delete;
  SbqChufaCalCenter& operator=(const SbqChufaCalCenter&) = delete;

  // Settings, written by the UI thread.
  void SetMode(int32_t v) { m_mode.store(v, std::memory_order_relaxed); }
  void SetSource(int32_t v) { m_source.store(v, std::memory_order_relaxed); }
  void SetType(int32_t v) { m_type.store(v, std::memory_order_relaxed); }
  void SetLevel(int32_t v) { m_level.store(v, std::memory_order_relaxed); }
  void SetDelay(int32_t v) { m_delay.store(v, std::memory_order_relaxed); }
  void Set(int32_t mode, int32_t source, int32_t type, int32_t level, int32_t delay);
  int32_t GetMode() const { return m_mode.load(std::memory_order_relaxed); }
  int32_t GetSource() const { return m_source.load(std::memory_order_relaxed); }
  int32_t GetType() const { return m_type.load(std::memory_order_relaxed); }
  int32_t GetLevel() const { return m_level.load(std::memory_order_relaxed); }
  int32_t GetDelay() const { return m_delay.load(std::memory_order_relaxed); }
  TriggerSettings Snapshot() const;

  // The stage's step: copies the settings once, then aligns the fresh records.
  // Source 1: each record on its own; sources 2 and 4: CH1 and CH2 together
  // (only when both exist and are fresh), every other record on its own.
  void Apply(std::span<const SbqTriggerTarget> records) const;

  // With the current settings: one record on its own samples.
  void AlignBlock(int64_t count, int32_t* samples) const;
  // With the current settings: the trigger point found in d, both shifted by
  // the same amount; search and shift over the shorter block, each channel
  // zero-filled within its own count.
  void AlignPair(int64_t countD, int32_t* d, int64_t countO, int32_t* o) const;

  // The pieces, with explicit settings.
  // Index of the first trigger point in v (count - 2 when none, 0 for count <= 2);
  // -1 when the type aligns nothing.
  static int64_t FindTrigger(const int32_t* v, int64_t count, int32_t type, int32_t level);
  // Shift s := index + delay count / 100 (truncated), clamped to 0..count.
  static int64_t ShiftFor(int64_t index, int64_t count, int32_t delay);
  // Moves samples s..count-1 to the front and zeroes the last s (s clamped).
  static void ShiftLeft(int32_t* v, int64_t count, int64_t s);

 private:
  static void AlignBlockWith(const TriggerSettings& t, int64_t count, int32_t* samples);
  static void AlignPairWith(const TriggerSettings& t, int64_t countD, int32_t* d, int64_t countO, int32_t* o);

  std::atomic<int32_t> m_mode{TriggerSoftware};
  std::atomic<int32_t> m_source{TriggerEach};
  std::atomic<int32_t> m_type{TriggerRising};
  std::atomic<int32_t> m_level{0};
  std::atomic<int32_t> m_delay{0};
};
