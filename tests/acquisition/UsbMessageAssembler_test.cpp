/*
 * Checks how full-device and small-device messages are measured from their headers, and how the
 * assembler turns a byte stream into whole messages. Feed copies each piece into the assembler's
 * free space, commits it and calls Process with no gap, collecting what is delivered. A final
 * Process with a gap can then end a pending message. The cases cover any piece size, skipped
 * garbage, messages that end at the gap, broken frames dropped at the gap and a full buffer of
 * unknown length.
 */
#include "acquisition/UsbMessageAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "UsbFrames.h"

using namespace usbframes;

namespace {

using Messages = std::vector<std::vector<uint8_t>>;
using CutFn = std::function<UsbMessageCut(const uint8_t*, size_t)>;

// Feeds the stream in pieces of `piece` bytes; a gap after the last one.
Messages Feed(UsbMessageAssembler& a, const std::vector<uint8_t>& stream, size_t piece, const CutFn& cut,
              bool gapAtEnd = true) {
  Messages out;
  auto deliver = [&](const uint8_t* p, size_t n) { out.emplace_back(p, p + n); };
  for (size_t at = 0; at < stream.size();) {
    // The piece is also limited by FreeSpace, so the copy never runs past the buffer; the
    // assembler frees room as it delivers.
    size_t n = std::min({piece, stream.size() - at, a.FreeSpace()});
    std::memcpy(a.WritePointer(), stream.data() + at, n);
    a.Commit(n);
    at += n;
    a.Process(false, cut, deliver);
  }
  // Passing true reports a gap, which ends UntilGap messages, hands on short Expected ones and
  // drops broken full-device frames.
  if (gapAtEnd) a.Process(true, cut, deliver);
  return out;
}

// Binds the receiver's capacity, so a header announcing more than it can hold is cut as kSkip.
CutFn Full(size_t cap) {
  return [cap](const uint8_t* p, size_t n) { return CutFullDeviceMessage(p, n, cap); };
}

}  // namespace

TEST(UsbMessageCut, FullDeviceMessagesAreMeasuredFromTheirHeaders) {
  const size_t cap = 1 << 20;
  const std::vector<uint8_t> scope = ScopeFrame(100);
  struct Case {
    std::vector<uint8_t> bytes;
    UsbMessageCut::Kind kind;
    size_t length;
  } cases[] = {
      {Reply(2, 1), UsbMessageCut::kWhole, 3},
      {{4, 0xFF}, UsbMessageCut::kWhole, 3},
      {{2}, UsbMessageCut::kWhole, 2},
      {std::vector<uint8_t>(scope.begin(), scope.begin() + 20), UsbMessageCut::kWhole, 30},
      {scope, UsbMessageCut::kWhole, 130},
      {RecorderFrame(20000), UsbMessageCut::kWhole, 20016},
      {{0, 7, 9, 2, 2}, UsbMessageCut::kSkip, 3},  // up to the next id byte
      {{2, 0, 0, 4}, UsbMessageCut::kSkip, 3},     // channel count 0
      {{4, 3, 0, 0, 2}, UsbMessageCut::kSkip, 4},  // channel count 3
  };
  for (const Case& c : cases) {
    UsbMessageCut cut = CutFullDeviceMessage(c.bytes.data(), c.bytes.size(), cap);
    EXPECT_EQ(cut.kind, c.kind) << c.bytes.size();
    EXPECT_EQ(cut.length, c.length) << c.bytes.size();
  }
  // A header announcing more than the receiver can hold is a false start.
  std::vector<uint8_t> huge = RecorderFrame(0);
  // Byte 12 is the high byte of the recorder's big-endian L field, after the 4 header bytes and
  // two 4-byte values; 0x7F puts L far above 1 << 20.
  huge[12] = 0x7F;
  EXPECT_EQ(CutFullDeviceMessage(huge.data(), huge.size(), cap).kind, UsbMessageCut::kSkip);
}

TEST(UsbMessageCut, SmallDeviceMessages) {
  const size_t cap = 1 << 20;
  std::vector<uint8_t> reply = {0xFF, 1, 0, 0, 0, 2};
  // Only two of the reply's bytes are passed, yet its full 6-byte length is already known.
  EXPECT_EQ(CutSmallDeviceMessage(reply.data(), 2, cap).length, 6u);
  auto both = SmallFrame({1, 2}, 2048);
  EXPECT_EQ(CutSmallDeviceMessage(both.data(), both.size(), cap).length, both.size());
  // Count byte, two ids, two 4-byte fields for each of the two channels, then L and the samples.
  EXPECT_EQ(both.size(), 1u + 2 + 16 + 4 + 2048);
  auto only2 = SmallFrame({2}, 1024);
  EXPECT_EQ(CutSmallDeviceMessage(only2.data(), only2.size(), cap).length, 1u + 1 + 8 + 4 + 1024);
  std::vector<uint8_t> badId = {1, 7, 0};
  EXPECT_EQ(CutSmallDeviceMessage(badId.data(), badId.size(), cap).kind, UsbMessageCut::kSkip);
}

TEST(UsbMessageAssembler, MessagesComeOutWholeHoweverTheStreamIsCut) {
  const Messages sent = {Reply(2, 1), ScopeFrame(4096, 1), Reply(4, 1), RecorderFrame(20000, 5),
                         RecorderFrame(3, 9), ScopeFrame(0), Reply(2, 0x10)};
  const std::vector<uint8_t> stream = Join(sent);
  for (size_t piece : {size_t(1), size_t(7), size_t(4096), stream.size()}) {
    UsbMessageAssembler a(1 << 20);
    // No final gap: every message here has a known length, so all must come out without one,
    // leaving nothing pending.
    EXPECT_EQ(Feed(a, stream, piece, Full(a.Capacity()), false), sent) << piece;
    EXPECT_EQ(a.Pending(), 0u);
    EXPECT_EQ(a.Dropped(), 0u);
  }
}

TEST(UsbMessageAssembler, GarbageIsSkippedUpToTheNextFrame) {
  UsbMessageAssembler a(1 << 16);
  std::vector<uint8_t> stream = {0x00, 0x99, 0x13};
  auto frame = RecorderFrame(10);
  stream.insert(stream.end(), frame.begin(), frame.end());
  EXPECT_EQ(Feed(a, stream, 2, Full(a.Capacity())), Messages{frame});
  // The three leading bytes start no valid header and are counted as dropped.
  EXPECT_EQ(a.Dropped(), 3u);
}

TEST(UsbMessageAssembler, TheGapEndsUnknownAndExpectedMessagesAndDropsBrokenFrames) {
  {
    UsbMessageAssembler a(1024);
    auto untilGap = [](const uint8_t*, size_t) { return UsbMessageCut::UntilGap(); };
    std::vector<uint8_t> part = {1, 2, 3, 4, 5};
    EXPECT_TRUE(Feed(a, part, 1, untilGap, false).empty());
    EXPECT_EQ(a.Pending(), 5u);
    // An empty stream runs only the gap Process, which hands on the five held bytes as one
    // message.
    EXPECT_EQ(Feed(a, {}, 1, untilGap, true), Messages{part});
  }
  {
    UsbMessageAssembler a(1024);
    auto expectTen = [](const uint8_t*, size_t) { return UsbMessageCut::Expected(10); };
    std::vector<uint8_t> twelve(12, 0xAB), four(4, 0xCD);
    Messages got = Feed(a, twelve, 5, expectTen, false);
    EXPECT_EQ(got, Messages{std::vector<uint8_t>(10, 0xAB)});
    // Ten of the twelve bytes went out; the remaining 2 plus 4 are handed on short, not dropped.
    got = Feed(a, four, 5, expectTen, true);  // 2 left + 4 = 6 short bytes at the gap
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 6u);
  }
  {
    UsbMessageAssembler a(1 << 16);
    auto frame = ScopeFrame(500);
    frame.resize(300);  // the device stopped in the middle
    auto next = Reply(2, 1);
    EXPECT_TRUE(Feed(a, frame, 64, Full(a.Capacity()), true).empty());
    // Unlike an Expected message, a broken full-device frame is dropped whole at the gap, and the
    // next reply still comes out.
    EXPECT_EQ(a.Dropped(), 300u);
    EXPECT_EQ(Feed(a, next, 64, Full(a.Capacity()), false), Messages{next});
  }
}

TEST(UsbMessageAssembler, AFullBufferOfUnknownLengthIsHandedOnWhole) {
  UsbMessageAssembler a(4096);
  auto untilGap = [](const uint8_t*, size_t) { return UsbMessageCut::UntilGap(); };
  std::vector<uint8_t> stream(4096 + 10, 0x5A);
  // The buffer fills at 4096 bytes and goes out whole before any gap; the last 10 bytes come out
  // at the gap.
  Messages got = Feed(a, stream, 1000, untilGap, true);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].size(), 4096u);
  EXPECT_EQ(got[1].size(), 10u);
}
