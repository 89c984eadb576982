/*
 * Tests ComCapConverter, which turns a byte stream into int32_t samples of width 8, 16 or 32, with
 * the high byte first. Bytes that do not yet make a whole sample are kept across Convert calls
 * until more bytes arrive, and Reset drops them. For example {0xFF, 0x38} at 16 bits reads as
 * 0xFF38, which is -200 when signed and 65336 when not. A width of 24 yields no samples.
 */
#include "acquisition/ComCapConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<int32_t> ConvertAll(ComCapConverter& c, const std::vector<uint8_t>& bytes, int32_t width) {
  // The extra element keeps out.data() pointing at storage even when MaxSamples gives 0. The
  // vector is then cut to the count Convert returns.
  std::vector<int32_t> out(ComCapConverter::MaxSamples(width, static_cast<int64_t>(bytes.size())) + 1);
  int64_t n = c.Convert(bytes.data(), static_cast<int64_t>(bytes.size()), out.data());
  out.resize(static_cast<size_t>(n));
  return out;
}
}  // namespace

TEST(ComCapConverter, WidthsAndSignedness) {
  struct Case {
    int32_t width;
    bool isSigned;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> samples;
  } cases[] = {
      {8, false, {0x00, 0xFF}, {0, 255}},
      {8, true, {0x00, 0xFF, 0x80, 0x7F}, {0, -1, -128, 127}},
      {16, true, {0xFF, 0x38}, {-200}},
      {16, false, {0xFF, 0x38}, {65336}},
      {16, true, {0x80, 0x00, 0x7F, 0xFF}, {-32768, 32767}},
      {32, true, {0x00, 0x00, 0x01, 0x00}, {256}},
      {32, false, {0xFF, 0xFF, 0xFF, 0xFE}, {-2}},  // 32 bits are always signed
      {32, true, {0x80, 0x00, 0x00, 0x00}, {INT32_MIN}},
      {16, true, {1, 2, 3, 4, 5, 6, 7}, {0x0102, 0x0304, 0x0506}},
      {24, true, {1, 2, 3, 4, 5, 6}, {}},
  };
  // Each case gets a fresh converter, so no carried bytes leak from one case into the next.
  for (const Case& c : cases) {
    ComCapConverter conv;
    conv.SetFormat(c.width, c.isSigned);
    EXPECT_EQ(ConvertAll(conv, c.bytes, c.width), c.samples) << c.width << (c.isSigned ? " signed" : " unsigned");
  }
}

TEST(ComCapConverter, ASampleSplitAcrossChunksAtAnyPositionStaysWhole) {
  std::vector<uint8_t> stream;
  // The stream has 37 bytes, which is not a multiple of 2 or 4, so the last bytes stay carried.
  // Each value i*37+11 wraps modulo 256.
  for (int i = 0; i < 37; ++i) stream.push_back(static_cast<uint8_t>(i * 37 + 11));
  for (int32_t width : {8, 16, 32}) {
    ComCapConverter whole;
    whole.SetFormat(width, true);
    const std::vector<int32_t> expect = ConvertAll(whole, stream, width);
    // The cuts a and b split the stream into three chunks, some of them empty. This puts a chunk
    // edge at every position inside a sample, and the result must match one whole-stream
    // conversion.
    for (size_t a = 0; a <= stream.size(); ++a)
      for (size_t b = a; b <= stream.size(); b += 3) {
        ComCapConverter c;
        c.SetFormat(width, true);
        std::vector<int32_t> got;
        for (auto [from, to] : {std::pair{size_t(0), a}, std::pair{a, b}, std::pair{b, stream.size()}}) {
          std::vector<uint8_t> part(stream.begin() + from, stream.begin() + to);
          auto s = ConvertAll(c, part, width);
          got.insert(got.end(), s.begin(), s.end());
        }
        ASSERT_EQ(got, expect) << "width " << width << " cuts " << a << "," << b;
      }
  }
}

TEST(ComCapConverter, ResetDropsTheCarriedBytes) {
  ComCapConverter c;
  c.SetFormat(32, true);
  // Three bytes are one short of a 32-bit sample, so nothing comes out and all three are carried.
  EXPECT_TRUE(ConvertAll(c, {1, 2, 3}, 32).empty());
  EXPECT_EQ(c.Carried(), 3);
  c.Reset();
  // Without the Reset, the carried 1, 2, 3 would join the first new byte and give a different
  // value.
  EXPECT_EQ(ConvertAll(c, {0, 0, 1, 0}, 32), std::vector<int32_t>{256});
}
