/*
 * Tests the C array, MIF and Intel HEX writers in three ways: golden text for small inputs,
 * refusals that must leave no file behind, and round trips through a C++ compiler or srec_cat when
 * those tools are installed. A large-file test rebuilds the expected text with printf and compares
 * it whole. Every output goes into one shared temp directory and is read back as bytes or text,
 * and all files use CRLF line ends with no newline after the last line.
 */
#include "wavedata/WaveExportFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "WavFixtures.h"

namespace {
// The function-local static creates the temp directory once per process. Every test shares it and
// reuses file names, so each write replaces an earlier test's output.
std::string Dir() {
  static const std::string d = testenv::makeTempDir("exp");
  return d;
}
std::string Text(const std::string& path) {
  const wavfix::Bytes b = wavfix::ReadBytes(path);
  return std::string(b.begin(), b.end());
}
// The refusal checks rely on "no.*" never being created. Because the directory is shared, a writer
// that left a file on any refusal would also fail every later Exists check.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
}  // namespace

TEST(CArrayFile, GoldenTextAndUnsupportedWidths) {
  const std::string p = Dir() + "/a.txt";
  std::vector<int32_t> v;
  for (int i = 1; i <= 12; ++i) v.push_back(i);
  // Twelve non-negative values at 8 bits give "unsigned char". The values are split ten to a line,
  // each line starting with CRLF and a 15-space indent, and each value sits right-aligned in a
  // 3-wide field.
  ASSERT_TRUE(WriteCArrayFile(8, p, v.data(), 12));
  EXPECT_EQ(Text(p),
            "unsigned char datas[]={\r\n                 1,  2,  3,  4,  5,  6,  7,  8,  9, 10,\r\n"
            "                11, 12};");
  const int32_t w[] = {-5, 123456};
  // At 16 bits the field is 5 wide: -5 gets three spaces of padding after the indent. 123456 is
  // printed whole and simply overflows the field.
  ASSERT_TRUE(WriteCArrayFile(16, p, w, 2));
  EXPECT_EQ(Text(p), "int datas[]={\r\n                  -5,123456};");
  // Only 8, 16 and 32 bits are accepted. The refusal must happen before the file is opened.
  for (int bits : {0, 12, 24, 64}) {
    EXPECT_FALSE(WriteCArrayFile(bits, Dir() + "/no.txt", w, 2)) << bits;
    EXPECT_FALSE(Exists(Dir() + "/no.txt"));
  }
  // An empty array is refused like a bad width.
  EXPECT_FALSE(WriteCArrayFile(8, Dir() + "/no.txt", w, 0));
}

// The C++ compiler reads our arrays back: every value, and the element type.
TEST(CArrayFile, CompilesWithTheCompiler) {
  // Without a compiler the test stops here as an unmet peer, not as a failure.
  QV_REQUIRE_PEER(testenv::haveProgram("c++"), "a C++ compiler");
  // The expected element type depends on the values: 8 bits gives unsigned char when every value
  // is non-negative and signed char when any is negative; 16 and 32 bits give int.
  struct Case {
    int bits;
    std::vector<int32_t> values;
    const char* type;
  } cases[] = {
      {8, {0, 127, 128, 200, 254, 255, 1, 2, 3, 4, 5}, "unsigned char"},
      {8, {-128, 127, 0, -1}, "signed char"},
      {16, {-32768, 32767, 0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, "int"},
      {32, {INT_MIN, INT_MAX, 0, -1}, "int"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string base = Dir() + "/c" + std::to_string(n++);
    ASSERT_TRUE(WriteCArrayFile(c.bits, base + ".inc", c.values.data(), static_cast<int64_t>(c.values.size())));
    std::ostringstream src;
    // The generated source includes the written file by its full path. The static_assert checks
    // the element type, and main prints each element with "%d ". Because of -Wall -Werror, a value
    // that narrows into the element type breaks the build.
    src << "#include <cstdio>\n#include <type_traits>\n#include \"" << base << ".inc\"\n"
        << "static_assert(std::is_same_v<std::remove_extent_t<decltype(datas)>, " << c.type << ">);\n"
        << "int main() { for (auto v : datas) std::printf(\"%d \", (int)v); }\n";
    const std::string s = src.str();
    wavfix::WriteBytes(base + ".cpp", wavfix::Bytes(s.begin(), s.end()));
    std::string out;
    ASSERT_EQ(testenv::runCommand("c++ -std=c++17 -Wall -Werror '" + base + ".cpp' -o '" + base + "' 2>&1", &out), 0)
        << out;
    out.clear();
    ASSERT_EQ(testenv::runCommand("'" + base + "'", &out), 0);
    std::string want;
    // The expected output is each value followed by a space, exactly what main prints.
    for (int32_t v : c.values) want += std::to_string(v) + " ";
    EXPECT_EQ(out, want) << c.bits;
  }
}

TEST(MifFile, GoldenTextMaskingAndRefusals) {
  const std::string p = Dir() + "/m.mif";
  // With depth 0 a null data pointer is never read. The file still holds the full header and an
  // empty CONTENT block.
  ASSERT_TRUE(WriteMifFile(4, nullptr, p, 0, 4, 8));
  EXPECT_EQ(Text(p), "WIDTH=8;\r\nDEPTH=0;\r\nADDRESS_RADIX=HEX;\r\nDATA_RADIX=HEX;\r\nCONTENT BEGIN\r\n\r\nEND;");
  // Radix codes follow the names array: 0 BIN, 1 OCT, 2 DEC, 3 UNS, 4 HEX. Each row uses the same
  // radix for addresses and data, so addresses 2 and 3 appear as 10 and 11 in binary. At width 10,
  // -100 masks to 924, which is 39c in hex and 1634 in octal. DEC keeps the sign and prints -100,
  // while UNS prints 924.
  const int32_t v[] = {0, 5, 1022, -100};
  struct Case {
    int addr, data;
    const char* lines;
  } cases[] = {
      {4, 4, "0:0;\r\n1:5;\r\n2:3fe;\r\n3:39c;\r\n"},
      {0, 0, "0:0;\r\n1:101;\r\n10:1111111110;\r\n11:1110011100;\r\n"},
      {1, 1, "0:0;\r\n1:5;\r\n2:1776;\r\n3:1634;\r\n"},
      {2, 2, "0:0;\r\n1:5;\r\n2:1022;\r\n3:-100;\r\n"},
      {3, 3, "0:0;\r\n1:5;\r\n2:1022;\r\n3:924;\r\n"},
  };
  const char* names[] = {"BIN", "OCT", "DEC", "UNS", "HEX"};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteMifFile(c.addr, v, p, 4, c.data, 10));
    EXPECT_EQ(Text(p), std::string("WIDTH=10;\r\nDEPTH=4;\r\nADDRESS_RADIX=") + names[c.addr] + ";\r\nDATA_RADIX=" +
                           names[c.data] + ";\r\nCONTENT BEGIN\r\n\r\n" + c.lines + "END;");
  }
  // The rows refuse, in order: address radix 5, data radix -1, width 0 and width 33.
  for (auto [a, d, w] : {std::tuple{5, 4, 8}, {4, -1, 8}, {4, 4, 0}, {4, 4, 33}}) {
    EXPECT_FALSE(WriteMifFile(a, v, Dir() + "/no.mif", 4, d, w));
    EXPECT_FALSE(Exists(Dir() + "/no.mif"));
  }
}

// srec_cat reads our MIF words back (little-endian, whole bytes per word).
TEST(MifFile, ReadBySrecCat) {
  QV_REQUIRE_PEER(testenv::haveProgram("srec_cat"), "srec_cat");
  std::vector<int32_t> v;
  // i*37-5000 is negative for the first 136 words, so masking to the width is exercised.
  for (int i = 0; i < 300; ++i) v.push_back(i * 37 - 5000);
  for (int radix : {0, 1, 3, 4}) {
    for (int width : {8, 12, 16}) {
      const std::string p = Dir() + "/s.mif", bin = Dir() + "/s.bin";
      ASSERT_TRUE(WriteMifFile(4, v.data(), p, 300, radix, width));
      std::string out;
      ASSERT_EQ(testenv::runCommand("srec_cat '" + p + "' -Memory_Initialization_File -o '" + bin + "' -binary 2>&1",
                                    &out),
                0)
          << out;
      const wavfix::Bytes b = wavfix::ReadBytes(bin);
      // Words are rounded up to whole bytes, so width 12 takes 2 bytes per word.
      const int bytes = (width + 7) / 8;
      ASSERT_EQ(b.size(), 300u * bytes) << radix << " " << width;
      for (int i = 0; i < 300; ++i) {
        uint32_t word = 0;
        // srec_cat writes each word's bytes low byte first.
        for (int k = 0; k < bytes; ++k) word |= static_cast<uint32_t>(b[static_cast<size_t>(i * bytes + k)]) << (8 * k);
        // Each word must equal the value masked to the width. For example, i=0 at width 12 gives
        // -5000 & 0xFFF = 3192.
        ASSERT_EQ(word, static_cast<uint32_t>(v[static_cast<size_t>(i)]) & ((1u << width) - 1))
            << radix << " " << width << " " << i;
      }
    }
  }
}

TEST(HexFile, GoldenRecords) {
  const std::string p = Dir() + "/h.hex";
  const uint8_t three[] = {1, 2, 3};
  ASSERT_TRUE(WriteHexFileBytes(p, three, 3, 8));
  // The file opens with an extended linear address record for segment 0 and closes with the EOF
  // record. Each checksum is the two's complement of the record's byte sum: 03+00+00+00+01+02+03 =
  // 9, and 0x100-9 = F7.
  EXPECT_EQ(Text(p), ":020000040000FA\r\n:03000000010203F7\r\n:00000001FF");
  std::vector<uint8_t> seventeen(17);
  for (int i = 0; i < 17; ++i) seventeen[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // Sixteen bytes exactly fill one 0x10-byte data record.
  ASSERT_TRUE(WriteHexFileBytes(p, seventeen.data(), 16, 8));
  EXPECT_EQ(Text(p), ":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF");
  ASSERT_TRUE(WriteHexFileBytes(p, seventeen.data(), 17, 8));
  // The 17th byte opens a second record at address 0010. Its checksum is 0x100-(01+00+10+00+10) =
  // DF.
  EXPECT_NE(Text(p).find("\r\n:0100100010DF\r\n"), std::string::npos);
  const int32_t five[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WriteHexFileWords(p, five, 5, 32));
  // 32-bit words are written high byte first, so four words fill the first record and the fifth
  // starts a record at 0010.
  EXPECT_EQ(Text(p), ":020000040000FA\r\n:1000000000000001000000020000000300000004E6\r\n:0400100000000005E7\r\n:00000001FF");
  const int32_t words[] = {0x0102, -1};
  // At 16 bits only the low half is kept, so -1 becomes FFFF and 0x0102 becomes 0102.
  ASSERT_TRUE(WriteHexFileWords(p, words, 2, 16));
  EXPECT_EQ(Text(p), ":020000040000FA\r\n:040000000102FFFFFB\r\n:00000001FF");
  // Byte files accept only 8 bits, and word files accept only 16 or 32.
  EXPECT_FALSE(WriteHexFileBytes(Dir() + "/no.hex", three, 3, 16));
  EXPECT_FALSE(WriteHexFileWords(Dir() + "/no.hex", words, 2, 8));
  EXPECT_FALSE(WriteHexFileWords(Dir() + "/no.hex", words, 2, 24));
  EXPECT_FALSE(Exists(Dir() + "/no.hex"));
}

// 4097 full records: segment 1 starts right before the last one; srec_cat
// turns the image back into the same bytes, for bytes and for words.
TEST(HexFile, SegmentsAndSrecCat) {
  const std::string p = Dir() + "/big.hex";
  // 4097 records of 16 bytes come to one record more than fits in a 64 KiB segment.
  std::vector<uint8_t> bytes(4097 * 16);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  ASSERT_TRUE(WriteHexFileBytes(p, bytes.data(), static_cast<int64_t>(bytes.size()), 8));
  const std::string t = Text(p);
  // This is the address record for segment 1. Its checksum is 0x100-(02+00+00+04+00+01) = F9.
  const size_t seg = t.find(":020000040001F9\r\n");
  ASSERT_NE(seg, std::string::npos);
  // Adding 17 skips the 15-character segment record and its CRLF.
  EXPECT_EQ(t.compare(seg + 17, 9, ":10000000"), 0) << "the last record starts at offset 0000";
  // The search starts one character into that record, so any ":10" it finds would be a second data
  // record.
  EXPECT_EQ(t.find(":10", seg + 17 + 1), std::string::npos) << "only one record after it";
  // The text checks above run even where srec_cat is missing.
  QV_REQUIRE_PEER(testenv::haveProgram("srec_cat"), "srec_cat");
  const std::string bin = Dir() + "/big.bin";
  std::string out;
  ASSERT_EQ(testenv::runCommand("srec_cat '" + p + "' -intel -o '" + bin + "' -binary 2>&1", &out), 0) << out;
  EXPECT_EQ(wavfix::ReadBytes(bin), bytes);

  // At 32 bits the 40000 words fill 160000 bytes across three segments. At 16 bits they fill 80000
  // bytes across two.
  std::vector<int32_t> words(40000);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int32_t>(i * 2654435761u);
  for (int bits : {16, 32}) {
    ASSERT_TRUE(WriteHexFileWords(p, words.data(), static_cast<int64_t>(words.size()), bits));
    ASSERT_EQ(testenv::runCommand("srec_cat '" + p + "' -intel -o '" + bin + "' -binary 2>&1", &out), 0) << out;
    const wavfix::Bytes b = wavfix::ReadBytes(bin);
    const size_t width = static_cast<size_t>(bits / 8);
    ASSERT_EQ(b.size(), words.size() * width);
    for (size_t i = 0; i < words.size(); ++i) {
      uint32_t v = 0;
      // Words are reassembled high byte first, matching the layout in the golden test.
      for (size_t k = 0; k < width; ++k) v = (v << 8) | b[i * width + k];
      ASSERT_EQ(v, static_cast<uint32_t>(words[i]) & (bits == 16 ? 0xFFFFu : 0xFFFFFFFFu)) << bits << " " << i;
    }
  }
}

namespace {
// The C array as printf puts it: right-aligned fields, ten a line.
std::string PrintfCArray(int bits, const std::vector<int32_t>& v) {
  // Each width is the digit count of its type's range, so values past the range overflow the
  // field. For example, 1000 at 8 bits prints four characters.
  const int width = bits == 8 ? 3 : bits == 16 ? 5 : 10;
  // The large inputs include negative values, so the 8-bit writer must choose signed char.
  std::string t = bits == 8 ? "signed char datas[]={" : "int datas[]={";
  char field[32];
  for (size_t i = 0; i < v.size(); ++i) {
    // Every tenth value, the first one included, starts a new CRLF line with a 15-space indent.
    if (i % 10 == 0) t += "\r\n               ";
    std::snprintf(field, sizeof field, "%*d%s", width, v[i], i + 1 < v.size() ? "," : "");
    t += field;
  }
  return t + "};";
}

// Uses the writer's radix codes: 1 octal, 4 hex, and other nonzero codes unsigned decimal. Signed
// DEC data is produced by the caller, and binary (0) is built by hand.
std::string InRadix(uint32_t v, int radix) {
  if (radix != 0) {
    char s[40];
    std::snprintf(s, sizeof s, radix == 1 ? "%o" : radix == 4 ? "%x" : "%u", v);
    return s;
  }
  std::string s;
  // The do-while loop makes 0 come out as "0" rather than an empty string.
  do s.insert(s.begin(), static_cast<char>('0' + (v & 1))); while (v >>= 1);
  return s;
}
}  // namespace

// Files of several megabytes, against printf: every field width's edge, in
// and out of the field, and every address radix counting up past many digits.
TEST(ExportFiles, LargeFilesMatchPrintf) {
  std::mt19937 rng(5);
  for (int bits : {8, 16, 32}) {
    std::vector<int32_t> v;
    // Values one below, at and one above each power of ten, in both signs, sit on both sides of
    // every field width's edge. For example, 99 fills a 3-wide field while -100 overflows it.
    for (int64_t p : {int64_t{1}, int64_t{10}, int64_t{100}, int64_t{1000}, int64_t{10000}, int64_t{100000},
                      int64_t{1000000000}})
      for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{1}})
        for (int64_t sign : {1, -1}) v.push_back(static_cast<int32_t>(sign * (p + d)));
    v.push_back(INT32_MIN), v.push_back(INT32_MAX);
    while (v.size() < 200000) v.push_back(static_cast<int32_t>(rng()) >> (rng() % 32));
    const std::string p = Dir() + "/large.txt";
    ASSERT_TRUE(WriteCArrayFile(bits, p, v.data(), static_cast<int64_t>(v.size())));
    // A mismatch fails without printing both multi-megabyte strings.
    EXPECT_TRUE(Text(p) == PrintfCArray(bits, v)) << bits;
  }
  std::vector<int32_t> words(60000);
  for (int32_t& w : words) w = static_cast<int32_t>(rng());
  for (int radix = 0; radix <= 4; ++radix) {
    const std::string p = Dir() + "/large.mif";
    // Data radix 4-radix gives each address radix a different data radix, from BIN addresses with
    // HEX data to HEX addresses with BIN data.
    ASSERT_TRUE(WriteMifFile(radix, words.data(), p, static_cast<int64_t>(words.size()), 4 - radix, 32));
    const std::string t = Text(p);
    std::string want;
    for (size_t i = 0; i < words.size(); ++i) {
      const uint32_t w = static_cast<uint32_t>(words[i]);
      want += InRadix(static_cast<uint32_t>(i), radix) + ":" +
              (4 - radix == 2 ? std::to_string(words[i]) : InRadix(w, 4 - radix)) + ";\r\n";
    }
    const size_t begin = t.find("CONTENT BEGIN\r\n\r\n");
    ASSERT_NE(begin, std::string::npos);
    // Adding 17 skips "CONTENT BEGIN" and the two CRLFs after it.
    EXPECT_TRUE(t.substr(begin + 17) == want + "END;") << radix;
  }
}
