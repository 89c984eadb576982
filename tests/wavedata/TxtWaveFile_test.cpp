/*
 * Tests the text wave format. The header has three GBK-prefixed lines giving channels, rate and
 * length, followed by one line of comma-separated samples per index. The tests cover the writer's
 * exact bytes, a header check with iconv, and the reader on malformed, overflowing and oversized
 * input. Three readers must agree: the header-only reader, the array reader and the one-pass
 * reader. The one-pass reader also handles a header callback that refuses, and a pipe with no file
 * size.
 */
#include "wavedata/TxtWaveFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "TestEnv.h"
#include "WavFixtures.h"

namespace {
// The static holds one temporary folder for the whole test run.
std::string Dir() {
  static const std::string d = testenv::makeTempDir("txt");
  return d;
}
std::string Bytes2String(const wavfix::Bytes& b) { return std::string(b.begin(), b.end()); }
// The GBK bytes of the three header prefixes.
const std::string kChannels = "\xCD\xA8\xB5\xC0\xCA\xFD";  // 通道数
const std::string kRate = "\xB2\xC9\xD1\xF9\xC2\xCA";      // 采样率
const std::string kLength = "\xB3\xA4\xB6\xC8";            // 长度
}  // namespace

TEST(TxtWaveFile, WritesGbkWithCrlfAndReadsBack) {
  const std::string p = Dir() + "/two.txt";
  // The minimum int32 is written as -2147483647 - 1, because 2147483648 does not fit an int
  // literal.
  const int32_t a[] = {12, -2147483647 - 1, 0}, b[] = {-7, 2147483647, 5};
  ASSERT_TRUE(WriteTxtWave2(3, a, TxtWaveHeader{2, 48000}, p, b));
  // Lines end in CRLF, and the two channels of an index share a line, separated by a comma.
  EXPECT_EQ(Bytes2String(wavfix::ReadBytes(p)), kChannels + "2\r\n" + kRate + "48000\r\n" + kLength +
                                                    "3\r\n12,-7\r\n-2147483648,2147483647\r\n0,5\r\n");
  // iconv, the peer, reads the header as the Chinese text.
  std::string utf8;
  // tr removes the CRs, so iconv's output can be compared line by line.
  ASSERT_EQ(testenv::runCommand("head -n 3 '" + p + "' | iconv -f GBK -t UTF-8 | tr -d '\\r'", &utf8), 0);
  EXPECT_EQ(utf8, "通道数2\n采样率48000\n长度3\n");

  int32_t ch = 0, rate = 0;
  int64_t len = 0;
  ASSERT_TRUE(ReadTxtWaveHeader(p, &ch, &rate, &len));
  EXPECT_EQ(ch, 2);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(len, 3);
  int32_t x[3], y[3];
  ASSERT_TRUE(ReadTxtWaveData(p, 3, x, y));
  EXPECT_EQ(std::vector<int32_t>(x, x + 3), std::vector<int32_t>(a, a + 3));
  EXPECT_EQ(std::vector<int32_t>(y, y + 3), std::vector<int32_t>(b, b + 3));
  // Two-channel data cannot be read without a second array.
  EXPECT_FALSE(ReadTxtWaveData(p, 3, x, nullptr)) << "a two-channel file needs both arrays";

  const std::string q = Dir() + "/one.txt";
  const int32_t m[] = {1, -1};
  ASSERT_TRUE(WriteTxtWave1(q, TxtWaveHeader{1, 8000}, m, 2));
  EXPECT_EQ(Bytes2String(wavfix::ReadBytes(q)), kChannels + "1\r\n" + kRate + "8000\r\n" + kLength + "2\r\n1\r\n-1\r\n");
  // A file in a missing folder cannot be written.
  EXPECT_FALSE(WriteTxtWave1(Dir() + "/none/x.txt", TxtWaveHeader{1, 8000}, m, 2));
}

TEST(TxtWaveFile, ReaderCases) {
  struct Case {
    const char* name;
    std::string text;
    bool header;
    int64_t count;
    bool data;
    std::vector<int32_t> first, second;
  };
  // h2 uses LF and h1 uses CRLF. Both stop after the length prefix, so each case supplies its own
  // length and samples.
  const std::string h2 = kChannels + "2\n" + kRate + "100\n" + kLength;
  const std::string h1 = kChannels + "1\r\n" + kRate + "100\r\n" + kLength;
  // In the expectations, a missing or non-numeric field reads as 0. Out-of-range or wrapping
  // numbers fail the data read. Any header fault (bad channels, zero or overflowing rate,
  // negative, oversized or wrapping length, non-GBK prefixes, a missing line) fails the header
  // read. Long padding or runs of NUL bytes do not change the values read.
  const Case cases[] = {
      {"LF lines, comma rules", h2 + "3\n12,-7\n5\n,\n", true, 3, true, {12, 0, 0}, {-7, 5, 0}},
      {"CRLF one channel, junk reads 0", h1 + "3\r\n 42\r\nabc\r\n-3x\r\n", true, 3, true, {42, 0, -3}, {}},
      {"last line without a break", h1 + "2\r\n1\r\n2", true, 2, true, {1, 2}, {}},
      {"short file", h1 + "3\r\n1\r\n", true, 3, false, {1, 0, 0}, {}},
      {"sample out of range", h1 + "2\r\n1\r\n2147483648\r\n", true, 2, false, {1, 0}, {}},
      // 2^64 + 5: an accumulator that wraps would read 5 and report success.
      {"sample wrapping 2^64", h1 + "2\r\n1\r\n18446744073709551621\r\n", true, 2, false, {1, 0}, {}},
      {"second channel wrapping 2^64", h2 + "1\n3,18446744073709551621\n", true, 1, false, {0}, {0}},
      {"three channels", kChannels + "3\n" + kRate + "100\n" + kLength + "1\n1\n", false, 0, false, {}, {}},
      {"channels line with more", kChannels + "1 \n" + kRate + "100\n" + kLength + "1\n1\n", false, 0, false, {}, {}},
      {"rate 0", kChannels + "1\n" + kRate + "0\n" + kLength + "1\n1\n", false, 0, false, {}, {}},
      {"rate overflow", kChannels + "1\n" + kRate + "99999999999999999999\n" + kLength + "1\n1\n", false, 0, false, {}, {}},
      {"negative length", h1 + "-5\r\n", false, 0, false, {}, {}},
      {"length past the file", h1 + "3000000000\r\n1\r\n", false, 0, false, {}, {}},
      // 2^64 + 4 and 2^64 + 100: the check must come before the value wraps.
      {"length wrapping 2^64", h1 + "18446744073709551620\r\n1\r\n2\r\n3\r\n4\r\n", false, 0, false, {}, {}},
      {"rate wrapping 2^64", kChannels + "1\n" + kRate + "18446744073709551716\n" + kLength + "1\n1\n", false, 0, false, {}, {}},
      {"UTF-8 header", "通道数1\n采样率100\n长度1\n1\n", false, 0, false, {}, {}},
      {"two lines only", kChannels + "1\n" + kRate + "100\n", false, 0, false, {}, {}},
      // Lines and fields of any length, read in pieces as a whole text is.
      {"long fields", h1 + "4\r\n" + std::string(3 << 20, ' ') + "-17\r\n" + std::string(40, '0') + "42x\r\n+000\r\n-" +
           std::string(30, '0') + "2147483648\r\n", true, 4, true, {-17, 42, 0, -2147483647 - 1}, {}},
      {"long lines of NULs", h2 + "3\n5," + std::string(3 << 20, '\0') + "\n" + std::string(2 << 20, '\0') + ",7\n" +
           std::string(1 << 20, '\0'), true, 3, true, {5, 0, 0}, {0, 7, 0}},
      {"a long number past the range", h1 + "1\r\n" + std::string(50, '9') + "\r\n", true, 1, false, {0}, {}},
      {"a long rate field", kChannels + "1\n" + kRate + std::string(2 << 20, ' ') + "100\n" + kLength + "1\n1\n", true, 1,
       true, {1}, {}},
  };
  for (const Case& c : cases) {
    const std::string p = Dir() + "/case.txt";
    wavfix::WriteBytes(p, wavfix::Bytes(c.text.begin(), c.text.end()));
    // The -1 values show whether a failed header read leaves its outputs unwritten.
    int32_t ch = -1, rate = -1;
    int64_t len = -1;
    EXPECT_EQ(ReadTxtWaveHeader(p, &ch, &rate, &len), c.header) << c.name;
    if (!c.header) {
      EXPECT_EQ(ch, -1) << c.name;
      int32_t x[4], y[4];
      EXPECT_FALSE(ReadTxtWaveData(p, 1, x, y)) << c.name;
      continue;
    }
    // The arrays are prefilled with 99. In the failing cases, slots the reader did not fill are
    // expected to be 0, as in {1, 0, 0} for the short file.
    std::vector<int32_t> x(static_cast<size_t>(c.count), 99), y(x.size(), 99);
    EXPECT_EQ(ReadTxtWaveData(p, c.count, x.data(), y.data()), c.data) << c.name;
    EXPECT_EQ(x, c.first) << c.name;
    // The second array is compared only for two-channel files.
    if (ch == 2) {
      EXPECT_EQ(y, c.second) << c.name;
    }
    // The one-pass reader: the same header and, when they read, the same
    // samples, in arrays grown to them.
    std::vector<int32_t> u(7, 99), v(7, 99);
    TxtWaveInfo info;
    // The callback records the header and accepts it.
    EXPECT_EQ(ReadTxtWave(p, [&info](const TxtWaveInfo& h) { return info = h, true; }, &u, &v), c.data) << c.name;
    // The header seen by the callback must match the header reader's, even when the samples fail.
    EXPECT_EQ(std::make_tuple(info.channels, info.rate, info.length), std::make_tuple(ch, rate, len)) << c.name;
    if (!c.data) continue;
    EXPECT_EQ(u, c.first) << c.name;
    // A one-channel file leaves the second array empty.
    EXPECT_EQ(v, ch == 2 ? c.second : std::vector<int32_t>{}) << c.name;
  }
  // A missing file fails, even with null outputs.
  EXPECT_FALSE(ReadTxtWaveHeader(Dir() + "/missing.txt", nullptr, nullptr, nullptr));
}

// The one-pass reader stops at a refusing header call, and a two-channel
// file needs its second array.
TEST(TxtWaveFile, OnePassReaderRefusals) {
  const std::string p = Dir() + "/refusals.txt";
  const int32_t a[] = {1, 2}, b[] = {3, 4};
  ASSERT_TRUE(WriteTxtWave2(2, a, TxtWaveHeader{2, 100}, p, b));
  std::vector<int32_t> u, v;
  int headers = 0;
  // A callback that returns false stops the read after one call, with nothing stored.
  EXPECT_FALSE(ReadTxtWave(p, [&headers](const TxtWaveInfo&) { return ++headers, false; }, &u, &v));
  EXPECT_EQ(headers, 1);
  EXPECT_TRUE(u.empty() && v.empty());
  // A two-channel file with no second array is refused.
  EXPECT_FALSE(ReadTxtWave(p, {}, &u, nullptr));
  // An empty callback accepts any header.
  EXPECT_TRUE(ReadTxtWave(p, {}, &u, &v));
  EXPECT_EQ(u, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(v, (std::vector<int32_t>{3, 4}));
  EXPECT_FALSE(ReadTxtWave(Dir() + "/missing.txt", {}, &u, &v));
}

// A stream (no size to check the length against) is read to its end and
// checked against all of it.
TEST(TxtWaveFile, AStreamIsCheckedAgainstAllOfIt) {
  const std::string h = kChannels + "1\n" + kRate + "100\n" + kLength;
  // The first stream's length 2 matches its samples. The second claims 99 but holds 2.
  for (const auto& [text, reads] : {std::pair<std::string, bool>{h + "2\n5\n6\n", true}, {h + "99\n5\n6\n", false}}) {
    std::vector<int32_t> u;
    for (int pass = 0; pass < 2; ++pass) {
      int fds[2];
      // A fresh pipe is filled on each pass, because each pass consumes its contents.
      ASSERT_EQ(pipe(fds), 0);
      ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(fds[1]);
      // The /proc path opens the pipe's read end, which has no size to check the length against.
      const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
      const bool read = pass == 0 ? ReadTxtWaveHeader(path, nullptr, nullptr, nullptr) : ReadTxtWave(path, {}, &u, nullptr);
      EXPECT_EQ(read, reads) << text;
      close(fds[0]);
    }
    // Even the failing stream leaves u holding the two samples it did contain.
    EXPECT_EQ(u, (std::vector<int32_t>{5, 6})) << "what the stream held";
  }
}
