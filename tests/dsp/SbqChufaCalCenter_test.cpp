/*
 * Tests the software trigger: its default settings and label texts, and where FindTrigger places
 * the trigger for each type. It also checks how the delay turns that index into a shift, and how
 * Apply shifts a list of channel records by mode, trigger source and freshness. A shift moves
 * samples toward the front and zero-fills the freed tail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dsp/ChannelKey.h"
#include "dsp/SbqChufaCalCenter.h"

namespace {

using V = std::vector<int32_t>;

// Builds a fresh trigger in software mode, with each channel as its own source, and aligns a copy
// so the input is kept.
V Aligned(const V& in, int32_t type, int32_t level, int32_t delay) {
  SbqChufaCalCenter t;
  t.Set(TriggerSoftware, TriggerEach, type, level, delay);
  V v = in;
  t.AlignBlock(static_cast<int64_t>(v.size()), v.data());
  return v;
}

}  // namespace

TEST(SbqChufaCalCenter, StartsWithSoftwareRisingEdgeEach) {
  SbqChufaCalCenter t;
  const TriggerSettings s = t.Snapshot();
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.source, 1);
  EXPECT_EQ(s.type, 2);
  EXPECT_EQ(s.level, 0);
  EXPECT_EQ(s.delay, 0);
  EXPECT_STREQ(TriggerTypeText(TriggerEitherSlope), "上/下+差分");
  EXPECT_STREQ(TriggerSourceText(TriggerRight), "右通道");
  // An undefined type value such as 3 yields an empty label.
  EXPECT_STREQ(TriggerTypeText(3), "");
}

TEST(SbqChufaCalCenter, TriggerPointPerType) {
  struct Row {
    const char* name;
    V in;
    int32_t type, level;
    int64_t index;
  } rows[] = {
      {"rising", {-5, -1, 0, 3, 7, 9}, TriggerRising, 0, 1},
      {"rising needs v[i+2] > L", {-5, 0, 0, 3, 7}, TriggerRising, 0, 3 /* none: count - 2 */},
      {"rising at a level", {0, 10, 20, 30, 40}, TriggerRising, 20, 1},
      {"falling", {5, 3, 0, -2, -4}, TriggerFalling, 0, 1},
      {"either edge takes the first", {5, 3, 0, -2, -4, 0, 5}, TriggerEitherEdge, 0, 1},
      {"either edge rising first", {-3, 0, 3, 0, -3}, TriggerEitherEdge, 0, 0},
      {"slope up", {0, 5, 30, 31, 70, 90}, TriggerSlope, 20, 1},
      {"slope down 100 85 70 is no trigger", {100, 85, 70}, TriggerSlope, -20, 1},
      {"slope down 100 70 60", {100, 70, 60}, TriggerSlope, -20, 0},
      {"either slope by |L|", {0, 1, 2, 50, 20, 10}, TriggerEitherSlope, -25, 3},
      {"no crossing", {1, 2, 3, 4, 5}, TriggerRising, 100, 3},
      {"two samples", {-1, 1}, TriggerRising, 0, 0},
      {"slope level INT32_MIN", {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::min(), 0},
       TriggerSlope, std::numeric_limits<int32_t>::min(), 0},
      {"either slope extremes", {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                 std::numeric_limits<int32_t>::max(), 0},
       TriggerEitherSlope, std::numeric_limits<int32_t>::min(), 0},
  };
  // For the edge rows the expected index is the first i where v[i] is on the starting side of the
  // level and v[i+2] is past it. In {-5,-1,0,3,7,9}, v[1] = -1 < 0 and v[3] = 3 > 0, giving 1.
  // Without such an i the result is count − 2.
  for (const Row& r : rows) {
    // The extreme slope rows expect 0. That needs the step INT32_MIN − INT32_MAX = −4294967295 to
    // be formed without int32 wraparound, which would turn it into 1.
    EXPECT_EQ(SbqChufaCalCenter::FindTrigger(r.in.data(), static_cast<int64_t>(r.in.size()), r.type, r.level),
              r.index)
        << r.name;
  }
  const V v{1, 2, 3};
  // -1 means there is no trigger type at all, unlike count − 2 for a search that found nothing.
  EXPECT_EQ(SbqChufaCalCenter::FindTrigger(v.data(), 3, TriggerNone, 0), -1);
  EXPECT_EQ(SbqChufaCalCenter::FindTrigger(v.data(), 3, 64, 0), -1);
}

TEST(SbqChufaCalCenter, ShiftAndDelay) {
  // Rising edge at 1 with zero delay: the block is shifted left by 1 and the last sample is
  // zeroed.
  EXPECT_EQ(Aligned({-5, -1, 0, 3, 7}, TriggerRising, 0, 0), (V{-1, 0, 3, 7, 0}));
  // No crossing gives index 3 (count − 2), so the block is shifted by 3.
  EXPECT_EQ(Aligned({1, 2, 3, 4, 5}, TriggerRising, 100, 0), (V{4, 5, 0, 0, 0}));  // no crossing
  // Without a valid type the delay is ignored and the block stays as it is.
  EXPECT_EQ(Aligned({-5, -1, 0, 3, 7}, TriggerNone, 0, 50), (V{-5, -1, 0, 3, 7}));
  EXPECT_EQ(Aligned({-5, -1, 0, 3, 7}, 5, 0, 50), (V{-5, -1, 0, 3, 7}));  // unknown type
  // Delay -100 gives 1 + 5 × (−100)/100 = −4, clamped to 0. Delay 100 gives 6, clamped to 5, which
  // zeroes everything.
  EXPECT_EQ(Aligned({-5, -1, 0, 3, 7}, TriggerRising, 0, -100), (V{-5, -1, 0, 3, 7}));
  EXPECT_EQ(Aligned({-5, -1, 0, 3, 7}, TriggerRising, 0, 100), (V{0, 0, 0, 0, 0}));
  EXPECT_EQ(Aligned({}, TriggerRising, 0, 50), V{});
  EXPECT_EQ(Aligned({4}, TriggerRising, 0, 0), V{4});
  // The shift is the first argument plus the second times the third over 100, clamped to between 0
  // and the second: 10 + 1000 × 50/100 = 510.
  EXPECT_EQ(SbqChufaCalCenter::ShiftFor(10, 1000, 50), 510);
  EXPECT_EQ(SbqChufaCalCenter::ShiftFor(10, 1000, -100), 0);
  EXPECT_EQ(SbqChufaCalCenter::ShiftFor(10, 1000, 100), 1000);
  EXPECT_EQ(SbqChufaCalCenter::ShiftFor(1, 7, -30), 0);  // 1 + (-210/100 = -2), clamped
  EXPECT_EQ(SbqChufaCalCenter::ShiftFor(3, 7, -30), 1);       // 3 - 2
}

TEST(SbqChufaCalCenter, ApplyBySourceAndMode) {
  const V rise{-5, -1, 0, 3, 7, 9};   // rising edge at 1
  const V late{-9, -9, -9, -1, 4, 8};  // rising edge at 3
  struct Row {
    const char* name;
    int32_t mode, source;
    bool withCh2, ch2Fresh;
    V want1, want2, want4;
  } rows[] = {
      {"each", 2, TriggerEach, true, true, {-1, 0, 3, 7, 9, 0}, {-1, 4, 8, 0, 0, 0}, {-1, 4, 8, 0, 0, 0}},
      {"left decides", 2, TriggerLeft, true, true, {-1, 0, 3, 7, 9, 0}, {-9, -9, -1, 4, 8, 0}, {-1, 4, 8, 0, 0, 0}},
      {"right decides", 2, TriggerRight, true, true, {3, 7, 9, 0, 0, 0}, {-1, 4, 8, 0, 0, 0}, {-1, 4, 8, 0, 0, 0}},
      {"left without CH2", 2, TriggerLeft, false, true, rise, {}, {-1, 4, 8, 0, 0, 0}},
      {"left with a stale CH2", 2, TriggerLeft, true, false, rise, late, {-1, 4, 8, 0, 0, 0}},
      {"hardware", 1, TriggerEach, true, true, rise, late, late},
      {"unknown source", 2, 3, true, true, rise, late, late},
  };
  // In mode 2 with each, every record uses its own edge. With left or right, that channel's edge
  // shifts both CH1 and CH2, while ChannelSum keeps its own. A missing or stale CH2 leaves both
  // unshifted, and mode 1 or an undefined source shifts nothing.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SbqChufaCalCenter t;
    t.Set(r.mode, r.source, TriggerRising, 0, 0);
    V ch1 = rise, ch2 = late, ch4 = late;
    std::vector<SbqTriggerTarget> list{{ChannelCh1, ch1.data(), 6, true}};
    if (r.withCh2) list.push_back({ChannelCh2, ch2.data(), 6, r.ch2Fresh});
    list.push_back({ChannelSum, ch4.data(), 6, true});
    t.Apply(list);
    EXPECT_EQ(ch1, r.want1);
    if (r.withCh2) {
      EXPECT_EQ(ch2, r.want2);
    }
    EXPECT_EQ(ch4, r.want4);
  }
}

TEST(SbqChufaCalCenter, PairOfUnequalLengthsStaysInsideEach) {
  SbqChufaCalCenter t;
  t.Set(TriggerSoftware, TriggerRight, TriggerRising, 0, 100);
  V ch1{1, 2, 3, 4, 5, 6, 7, 8}, ch2{-1, 1, 2};
  const SbqTriggerTarget list[] = {{ChannelCh1, ch1.data(), 8, true}, {ChannelCh2, ch2.data(), 3, true}};
  // The shift is taken from CH2's 3 samples and then clamped separately to each record's own
  // length.
  t.Apply(list);  // search over 3 samples, shift 0 + 3: CH1 keeps 5, CH2 is emptied
  EXPECT_EQ(ch1, (V{4, 5, 6, 7, 8, 0, 0, 0}));
  EXPECT_EQ(ch2, (V{0, 0, 0}));
  // A stale record is never shifted again.
  V stale{-1, 1, 2, 3};
  t.Set(TriggerSoftware, TriggerEach, TriggerRising, 0, 0);
  const SbqTriggerTarget one[] = {{ChannelDiff12, stale.data(), 4, false}};
  t.Apply(one);
  EXPECT_EQ(stale, (V{-1, 1, 2, 3}));
}
