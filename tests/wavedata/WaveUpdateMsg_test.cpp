/*
 * Checks the wave update message and the sample-type helpers through their public calls. It covers
 * an empty message, the order and lookup of added entries, and that destroying a message leaves
 * the caller's sample buffer as it was. It also covers the byte size, known flag and double value
 * of each sample-type code.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wavedata/WaveUpdateMsg.h"

TEST(WaveUpdateMsg, EmptyMessageAnswersZeroAndNull) {
  WaveUpdateMsg msg;
  EXPECT_EQ(msg.count, 0);
  EXPECT_EQ(msg.GetInfoAt(0), nullptr);
  EXPECT_EQ(msg.GetChannelAt(0), 0);
  EXPECT_EQ(msg.GetCount(1), 0);
  EXPECT_EQ(msg.GetData(1), nullptr);
  EXPECT_EQ(msg.GetSampleType(2), 0);
  EXPECT_EQ(msg.GetFrequency(1), 0);
}

// Channel 2 is added twice, so by-channel getters must return the first entry (8 samples). Index
// 3, index -1 and the absent channel 3 must give zero or null.
TEST(WaveUpdateMsg, EntriesKeepOrderAndFirstChannelWins) {
  std::vector<int32_t> a(8, 1), b(4, 2), c(2, 3);
  WaveUpdateMsg msg;
  msg.AddInfo(7, 2, 8, sampletype::Int32Live, a.data(), 48000);
  msg.AddInfo(7, 1, 4, sampletype::Int16, b.data(), 8000);
  msg.AddInfo(8, 2, 2, sampletype::Float64, c.data(), 1);
  ASSERT_EQ(msg.count, 3);
  EXPECT_EQ(msg.GetChannelAt(0), 2);
  EXPECT_EQ(msg.GetChannelAt(1), 1);
  EXPECT_EQ(msg.GetChannelAt(3), 0);
  EXPECT_EQ(msg.GetChannelAt(-1), 0);
  EXPECT_EQ(msg.GetInfoAt(-5), nullptr);
  // Lookups by channel return the first entry added with that channel.
  EXPECT_EQ(msg.GetCount(2), 8);
  EXPECT_EQ(msg.GetData(2), a.data());
  EXPECT_EQ(msg.GetSampleType(1), sampletype::Int16);
  EXPECT_EQ(msg.GetCount(3), 0);

  WaveUpdateMsfInfo* info = msg.GetInfoAt(1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->sequence, 7);
  EXPECT_EQ(info->rate, 8000);
  // AddInfo takes no frequency or phase, so both start at zero.
  EXPECT_EQ(info->frequency, 0);
  EXPECT_EQ(info->phase, 0.0);
  // GetInfoAt hands out the stored entry itself, so writing through it changes what GetFrequency
  // reports.
  info->frequency = 1000;
  EXPECT_EQ(msg.GetFrequency(1), 1000);
}

TEST(WaveUpdateMsg, DestructionLeavesSamplesUntouched) {
  std::vector<int32_t> samples{1, -2, 3};
  {
    WaveUpdateMsg msg;
    msg.AddInfo(0, 1, 3, sampletype::Int32Live, samples.data(), 100);
  }
  EXPECT_EQ(samples, (std::vector<int32_t>{1, -2, 3}));
}

// The last three codes are not known types, and each must report a size of 0.
TEST(SampleType, CodesAndConversion) {
  struct Case {
    SampleType t;
    int bytes;
    bool known;
  } cases[] = {{sampletype::Int8, 1, true},    {sampletype::Int16, 2, true},   {sampletype::Int32, 4, true},
               {sampletype::Int32Live, 4, true}, {sampletype::Float32, 4, true}, {sampletype::Float64, 8, true},
               {0x20002, 0, false},             {0, 0, false},                 {0x8000A, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(sampletype::IsKnown(c.t), c.known) << std::hex << c.t;
    EXPECT_EQ(sampletype::BytesPerSample(c.t), c.bytes) << std::hex << c.t;
  }
  const int8_t i8[] = {-128, 127};
  const int16_t i16[] = {-32768, 5};
  // The int32 minimum is spelled -2147483647 - 1 because 2147483648 does not fit an int; it must
  // come back exactly as a double.
  const int32_t i32[] = {-2147483647 - 1, 9};
  const float f32[] = {1.5f};
  const double f64[] = {-0.25};
  EXPECT_EQ(sampletype::SampleAt(i8, sampletype::Int8, 0), -128);
  EXPECT_EQ(sampletype::SampleAt(i16, sampletype::Int16, 1), 5);
  EXPECT_EQ(sampletype::SampleAt(i32, sampletype::Int32, 0), -2147483648.0);
  EXPECT_EQ(sampletype::SampleAt(i32, sampletype::Int32Live, 1), 9);
  EXPECT_EQ(sampletype::SampleAt(f32, sampletype::Float32, 0), 1.5);
  EXPECT_EQ(sampletype::SampleAt(f64, sampletype::Float64, 0), -0.25);
  // An unknown type code converts to 0.0.
  EXPECT_EQ(sampletype::SampleAt(f64, 0x1234, 0), 0.0);
}
