/*
 * Implements the software trigger. Apply takes one Snapshot of the five atomic settings and then
 * works on each fresh record, or on the CH1/CH2 pair. For each one, FindTrigger scans for the
 * first trigger point. ShiftFor adds the delay as a share of the block and clamps the result, and
 * ShiftLeft moves the samples toward the start and zeroes the freed tail. In pair mode the index
 * found in the source channel shifts both channels by the same amount.
 */
#include "dsp/SbqChufaCalCenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dsp/ChannelKey.h"

const char* TriggerSourceText(int32_t source) {
  switch (source) {
    case TriggerEach: return "各自";
    case TriggerLeft: return "左通道";
    case TriggerRight: return "右通道";
    default: return "";
  }
}

const char* TriggerTypeText(int32_t type) {
  switch (type) {
    case TriggerNone: return "不触发";
    case TriggerRising: return "上升沿";
    case TriggerFalling: return "下降沿";
    case TriggerEitherEdge: return "上升/下降沿";
    case TriggerSlope: return "差分";
    case TriggerEitherSlope: return "上/下+差分";
    default: return "";
  }
}

void SbqChufaCalCenter::Set(int32_t mode, int32_t source, int32_t type, int32_t level, int32_t delay) {
  SetMode(mode);
  SetSource(source);
  SetType(type);
  SetLevel(level);
  SetDelay(delay);
}

// Apply and the Align methods read the settings through this one copy, so a whole block is handled
// with one set of values even while the UI thread keeps storing new ones.
TriggerSettings SbqChufaCalCenter::Snapshot() const {
  TriggerSettings t;
  t.mode = GetMode();
  t.source = GetSource();
  t.type = GetType();
  t.level = GetLevel();
  t.delay = GetDelay();
  return t;
}

namespace {

// A crossing needs three samples: one below the level, one at or above it, and one strictly above
// it. With level 10, the samples 5, 10, 12 hit, but 5, 10, 10 do not.
bool Rising(int64_t a, int64_t b, int64_t c, int64_t l) { return a < l && b >= l && c > l; }
bool Falling(int64_t a, int64_t b, int64_t c, int64_t l) { return a > l && b <= l && c < l; }
// A rise of at least m over one and over two samples (differences in 64 bits,
// so no level or sample value overflows).
bool RiseBy(int64_t a, int64_t b, int64_t c, int64_t m) { return b - a >= m && c - a >= m; }
// A mirror of RiseBy: a drop of at least m from a to b and from a to c. With m 20, the samples 50,
// 29, 25 hit, but 50, 35, 10 do not.
bool FallBy(int64_t a, int64_t b, int64_t c, int64_t m) { return a - b >= m && a - c >= m; }

// True for every known type except TriggerNone. An unknown code also aligns nothing.
bool AlignsAnything(int32_t type) {
  return type == TriggerRising || type == TriggerFalling || type == TriggerEitherEdge || type == TriggerSlope ||
         type == TriggerEitherSlope;
}

}  // namespace

int64_t SbqChufaCalCenter::FindTrigger(const int32_t* v, int64_t count, int32_t type, int32_t level) {
  // The -1 tells the callers to leave the samples untouched.
  if (!AlignsAnything(type)) return -1;
  // With fewer than three samples there is no full window to test, so index 0 is returned and only
  // the delay can shift the block.
  if (!v || count <= 2) return 0;
  const int64_t l = level;
  // The magnitude of the level is the minimum step that TriggerEitherSlope needs in either
  // direction.
  const int64_t m = l < 0 ? -l : l;
  // The loop stops at count - 3, so v[i + 2] stays in range.
  for (int64_t i = 0; i < count - 2; ++i) {
    const int64_t a = v[i], b = v[i + 1], c = v[i + 2];
    bool hit = false;
    switch (type) {
      case TriggerRising: hit = Rising(a, b, c, l); break;
      case TriggerFalling: hit = Falling(a, b, c, l); break;
      case TriggerEitherEdge: hit = Rising(a, b, c, l) || Falling(a, b, c, l); break;
      // For TriggerSlope the sign of the level picks the direction: a level of -20 asks for a fall
      // of at least 20.
      case TriggerSlope: hit = l >= 0 ? RiseBy(a, b, c, l) : FallBy(a, b, c, -l); break;
      case TriggerEitherSlope: hit = RiseBy(a, b, c, m) || FallBy(a, b, c, m); break;
      default: break;
    }
    if (hit) return i;
  }
  // When nothing hits, the result is count - 2. With delay 0 and count 100, the shift is 98, so
  // only the last two samples remain at the front.
  return count - 2;
}

int64_t SbqChufaCalCenter::ShiftFor(int64_t index, int64_t count, int32_t delay) {
  // The product is formed in 64 bits before the division, which truncates toward zero. With index
  // 30 and count 1000, delay 5 gives 80, and delay -10 gives -70, which the clamp turns into 0.
  const int64_t s = index + static_cast<int64_t>(delay) * count / 100;
  // The max with 0 keeps the clamp's upper bound from falling below its lower bound when count is
  // negative.
  return std::clamp<int64_t>(s, 0, std::max<int64_t>(count, 0));
}

void SbqChufaCalCenter::ShiftLeft(int32_t* v, int64_t count, int64_t s) {
  if (!v || count <= 0) return;
  // When s equals count, the whole block ends up zeroed, because nothing is moved and every sample
  // is filled.
  s = std::clamp<int64_t>(s, 0, count);
  if (s == 0) return;
  // The source and destination overlap, so memmove is needed rather than memcpy.
  std::memmove(v, v + s, static_cast<size_t>(count - s) * sizeof(int32_t));
  std::fill(v + (count - s), v + count, 0);
}

void SbqChufaCalCenter::AlignBlockWith(const TriggerSettings& t, int64_t count, int32_t* samples) {
  const int64_t i = FindTrigger(samples, count, t.type, t.level);
  if (i < 0) return;
  ShiftLeft(samples, count, ShiftFor(i, count, t.delay));
}

void SbqChufaCalCenter::AlignPairWith(const TriggerSettings& t, int64_t countD, int32_t* d, int64_t countO,
                                      int32_t* o) {
  // The search covers only the shorter block, so the found index exists in both channels. Each
  // shift still uses the channel's own count.
  const int64_t count = std::min(countD, countO);
  const int64_t i = FindTrigger(d, count, t.type, t.level);
  if (i < 0) return;
  const int64_t s = ShiftFor(i, count, t.delay);
  ShiftLeft(d, countD, s);
  ShiftLeft(o, countO, s);
}

void SbqChufaCalCenter::AlignBlock(int64_t count, int32_t* samples) const {
  AlignBlockWith(Snapshot(), count, samples);
}

void SbqChufaCalCenter::AlignPair(int64_t countD, int32_t* d, int64_t countO, int32_t* o) const {
  AlignPairWith(Snapshot(), countD, d, countO, o);
}

void SbqChufaCalCenter::Apply(std::span<const SbqTriggerTarget> records) const {
  const TriggerSettings t = Snapshot();
  // Hardware mode and unknown mode codes leave every record as it is.
  if (t.mode != TriggerSoftware) return;
  if (t.source == TriggerEach) {
    for (const SbqTriggerTarget& r : records)
      if (r.fresh) AlignBlockWith(t, r.count, r.samples);
    return;
  }
  // An unknown source code aligns nothing at all.
  if (t.source != TriggerLeft && t.source != TriggerRight) return;
  const SbqTriggerTarget* ch1 = nullptr;
  const SbqTriggerTarget* ch2 = nullptr;
  for (const SbqTriggerTarget& r : records) {
    // Only the first record with each key joins the pair. Later CH1 or CH2 records are also
    // excluded from the loop at the end.
    if (r.key == ChannelCh1 && !ch1) ch1 = &r;
    if (r.key == ChannelCh2 && !ch2) ch2 = &r;
  }
  // If either channel is missing or stale, neither of them is shifted.
  if (ch1 && ch2 && ch1->fresh && ch2->fresh) {
    const SbqTriggerTarget* d = (t.source == TriggerLeft) ? ch1 : ch2;
    const SbqTriggerTarget* o = (t.source == TriggerLeft) ? ch2 : ch1;
    AlignPairWith(t, d->count, d->samples, o->count, o->samples);
  }
  // All remaining fresh records are aligned independently, each on its own samples.
  for (const SbqTriggerTarget& r : records)
    if (r.key != ChannelCh1 && r.key != ChannelCh2 && r.fresh) AlignBlockWith(t, r.count, r.samples);
}
