#include "dsp/CBasicFilter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ScipyPython.h"
#include "platform/MessageBox.h"
#include "tests/support/TestEnv.h"

namespace {

// The folder with the scipy fixtures; "" without python.
const std::string& FixtureDir() {
  static const std::string dir = [] {
    if (scipypython::Python().empty()) return std::string();
    const std::string d = testenv::makeTempDir("fdd");
    std::string out;
    const int rc = scipypython::RunScript("fdd_oracle.py", "make '" + d + "'", &out);
    if (rc != 0) {
      ADD_FAILURE() << "fdd_oracle.py failed: " << out;
      return std::string();
    }
    return d;
  }();
  return dir;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
std::vector<T> ReadArray(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  std::vector<T> v(b.size() / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
  return v;
}

// An in-memory file whose size may claim more than it holds.
class MemorySource final : public FddByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes, int64_t claimedSize = -1)
      : m_bytes(std::move(bytes)), m_inner(m_bytes.data(), m_bytes.size()),
        m_size(claimedSize < 0 ? static_cast<int64_t>(m_bytes.size()) : claimedSize) {}
  int64_t Size() const override { return m_size; }
  bool Read(void* dst, size_t n) override { return m_inner.Read(dst, n); }
  size_t BytesRead() const { return m_inner.BytesRead(); }

 private:
  std::vector<uint8_t> m_bytes;
  FddMemorySource m_inner;
  int64_t m_size;
};

void PutI32At(std::vector<uint8_t>& b, size_t off, int32_t v) { std::memcpy(b.data() + off, &v, 4); }

const char* const kFilters[] = {"fir_lp", "fir_bp", "fir_n0", "iir_lp3", "iir_hp4", "iir_bp8", "iir_bs6", "iir_par4"};

// Filters the first count samples of the fixtures' input block with f and
// gives the largest difference from scipy's output for the named fixture.
int64_t WorstDifferenceFromScipy(const CBasicFilter& f, const std::string& name, size_t count) {
  std::vector<int32_t> block = ReadArray<int32_t>(FixtureDir() + "/input.i32");
  const std::vector<int32_t> want = ReadArray<int32_t>(FixtureDir() + "/" + name + ".out.i32");
  if (block.size() < count || want.size() < count) return INT64_MAX;
  block.resize(count);
  if (!f.Apply(block.data(), static_cast<int64_t>(count))) return INT64_MAX;
  int64_t worst = 0;
  for (size_t i = 0; i < count; ++i) worst = std::max<int64_t>(worst, std::llabs(int64_t{want[i]} - block[i]));
  return worst;
}

}  // namespace

// Every fixture loads, filters the block like scipy (lfilter / sosfilt,
// truncated), and our writer gives back the same bytes.
TEST(CBasicFilter, FixturesFilterLikeScipyAndRoundTripByteForByte) {
  QV_REQUIRE_PEER(!FixtureDir().empty(), "python3 with numpy and scipy");
  const std::vector<int32_t> input = ReadArray<int32_t>(FixtureDir() + "/input.i32");
  ASSERT_EQ(input.size(), 3000u);
  for (const char* name : kFilters) {
    SCOPED_TRACE(name);
    const std::string path = FixtureDir() + "/" + name + ".fdd";
    std::shared_ptr<CBasicFilter> f = LoadFilterFile(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetName(), std::string(name) + ".fdd");
    EXPECT_EQ(f->GetPath(), path);
    EXPECT_LE(WorstDifferenceFromScipy(*f, name, input.size()), 1) << "largest difference from scipy";
    // A block shorter than the filter: the same causal start.
    EXPECT_LE(WorstDifferenceFromScipy(*f, name, 40), 1) << "in a block of 40";
    const std::string copy = testenv::makeTempDir("save") + "/copy.fdd";
    ASSERT_TRUE(f->Save(copy));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(path));
  }
}

// Filters made through the setters and written by our writer equal the files
// that the script packed from the format's table.
TEST(CBasicFilter, WriterMatchesTheFormatTable) {
  QV_REQUIRE_PEER(!FixtureDir().empty(), "python3 with numpy and scipy");
  CFirFilter fir;
  ASSERT_TRUE(fir.SetDesign(0, 3, 48000, {4000, 0, 6000, 0}, ReadArray<double>(FixtureDir() + "/fir_lp.b.f64")));
  EXPECT_EQ(fir.Serialize(), ReadBytes(FixtureDir() + "/fir_lp.fdd"));
  CIirFilter iir;
  ASSERT_TRUE(iir.SetDesign(3, 1, 3, 48000, {1000, 2000, 3000, 4000, 5, 6}, 1.0, 8,
                            ReadArray<double>(FixtureDir() + "/iir_bp8.b.f64"),
                            ReadArray<double>(FixtureDir() + "/iir_bp8.a.f64")));
  EXPECT_EQ(iir.Serialize(), ReadBytes(FixtureDir() + "/iir_bp8.fdd"));
  EXPECT_EQ(iir.SectionCount(), 2);
  EXPECT_EQ(iir.SectionOrder(), 4);
  EXPECT_EQ(iir.GetBandType(), FilterBandPass);
  EXPECT_EQ(iir.GetPolynomialDegree(), 8);
}

TEST(CBasicFilter, SectionLayoutFollowsBandAndOrder) {
  struct Case {
    int band, order, m, sections;
  } cases[] = {{1, 3, 2, 2}, {2, 4, 2, 2},  {1, 0, 2, 0},     {3, 6, 4, 2},   {3, 8, 4, 2},
               {4, 4, 4, 1}, {4, 10, 4, 3}, {1, 256, 2, 128}, {4, 256, 4, 64}};
  for (const Case& c : cases) {
    int m = -1, k = -1;
    ASSERT_TRUE(CIirFilter::SectionLayout(c.band, c.order, m, k));
    EXPECT_EQ(m, c.m) << c.band << "/" << c.order;
    EXPECT_EQ(k, c.sections) << c.band << "/" << c.order;
  }
  int m = 0, k = 0;
  EXPECT_FALSE(CIirFilter::SectionLayout(0, 4, m, k));
  EXPECT_FALSE(CIirFilter::SectionLayout(5, 4, m, k));
  EXPECT_FALSE(CIirFilter::SectionLayout(1, -1, m, k));
  EXPECT_FALSE(CIirFilter::SectionLayout(1, 257, m, k));
  EXPECT_FALSE(CIirFilter::SectionLayout(4, 257, m, k));
}

// An IIR design of the largest order loads and filters like scipy; one order
// more is refused as a damaged file is: after its header, with no message,
// the filter keeping its numbers, and never offered to the filter list.
TEST(CBasicFilter, IirOrdersAboveTheBoundAreRefused) {
  QV_REQUIRE_PEER(!FixtureDir().empty(), "python3 with numpy and scipy");
  RecordingMessageBoxHandler boxes;
  std::shared_ptr<CBasicFilter> largest = LoadFilterFile(FixtureDir() + "/iir_lp256.fdd");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->GetOrder(), CIirFilter::kMaxOrder);
  EXPECT_LE(WorstDifferenceFromScipy(*largest, "iir_lp256", 3000), 1) << "largest difference from scipy";

  const std::string past = FixtureDir() + "/iir_lp257.fdd";
  EXPECT_FALSE(LoadFilterFile(past));
  CIirFilter f;
  ASSERT_TRUE(f.SetDesign(1, 1, 0, 8000, {1, 2, 3, 4, 5, 6}, 2.0, 1, {0, 0.5, 0.5}, {0, -0.2, 1}));
  EXPECT_FALSE(f.Load(past));
  EXPECT_EQ(f.GetOrder(), 1);
  EXPECT_EQ(f.GetFs(), 8000);
  EXPECT_EQ(f.SectionCount(), 1);
  EXPECT_TRUE(boxes.Texts().empty());
  MemorySource src(ReadBytes(past));
  EXPECT_FALSE(f.LoadFrom(src));
  EXPECT_EQ(src.BytesRead(), static_cast<size_t>(CIirFilter::kHeaderSize));
}

// Hostile files are refused after reading the header only (nothing sized by
// the file is allocated) and the filter keeps its former numbers.
TEST(CBasicFilter, HostileFilesAreRefusedBeforeAllocation) {
  CFirFilter goodFir;
  ASSERT_TRUE(goodFir.SetDesign(1, 2, 8000, {1, 2, 3, 4}, {0.5, 0.25, 0.125}));
  const std::vector<uint8_t> fir = goodFir.Serialize();  // 32 + 24 bytes
  CIirFilter goodIir;
  ASSERT_TRUE(goodIir.SetDesign(1, 1, 0, 8000, {1, 2, 3, 4, 5, 6}, 2.0, 1, {0, 0.5, 0.5}, {0, -0.2, 1}));
  const std::vector<uint8_t> iir = goodIir.Serialize();  // 54 + 48 bytes
  ASSERT_EQ(iir.size(), 102u);

  struct Case {
    const char* what;
    bool isFir;
    std::vector<uint8_t> bytes;
    int64_t claimed;  // -1: the real size
  };
  auto firWith = [&](size_t off, int32_t v) { auto b = fir; PutI32At(b, off, v); return b; };
  auto iirWith = [&](size_t off, int32_t v) { auto b = iir; PutI32At(b, off, v); return b; };
  auto iirByte = [&](size_t off, uint8_t v) { auto b = iir; b[off] = v; return b; };
  std::vector<uint8_t> firBand = fir;
  firBand[3] = 4;
  std::vector<uint8_t> wrongTag = fir;
  wrongTag[0] = 'X';
  const Case cases[] = {
      {"empty", true, {}, -1},
      {"header cut short", true, std::vector<uint8_t>(fir.begin(), fir.begin() + 20), -1},
      {"coefficients cut short", true, std::vector<uint8_t>(fir.begin(), fir.end() - 1), -1},
      {"N huge", true, firWith(28, 0x7FFFFFFF), -1},
      {"N huge, file claims to be large", true, firWith(28, 0x7FFFFFFF), int64_t{1} << 33},
      {"N negative", true, firWith(28, -3), -1},
      {"FIR band 4", true, firBand, -1},
      {"wrong tag", true, wrongTag, -1},
      {"IIR tag read as FIR", true, iir, -1},
      {"IIR order huge", false, iirWith(50, 0x7FFFFFFF), -1},
      {"IIR order negative", false, iirWith(50, -1), -1},
      {"IIR band 0", false, iirByte(3, 0), -1},
      {"IIR band 5", false, iirByte(3, 5), -1},
      {"IIR transform 2", false, iirByte(4, 2), -1},
      {"IIR approximation 5", false, iirByte(5, 5), -1},
      {"IIR sections cut short", false, std::vector<uint8_t>(iir.begin(), iir.end() - 8), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource src(c.bytes, c.claimed);
    if (c.isFir) {
      CFirFilter f;
      ASSERT_TRUE(f.SetDesign(0, 1, 100, {9, 9, 9, 9}, {1.0}));
      EXPECT_FALSE(f.LoadFrom(src));
      EXPECT_LE(src.BytesRead(), static_cast<size_t>(CFirFilter::kHeaderSize) + (c.bytes.size() > 32 ? c.bytes.size() - 32 : 0));
      EXPECT_EQ(f.GetOrder(), 1);
      EXPECT_EQ(f.GetFs(), 100);
      EXPECT_EQ(f.Coefficients().size(), 1u);
    } else {
      CIirFilter f;
      EXPECT_FALSE(f.LoadFrom(src));
      EXPECT_EQ(f.GetOrder(), 0);
      EXPECT_TRUE(f.Numerators().empty());
    }
    if (c.bytes.size() >= 32 && c.claimed < 0 && std::string(c.what).find("huge") != std::string::npos) {
      EXPECT_EQ(src.BytesRead(), static_cast<size_t>(c.isFir ? CFirFilter::kHeaderSize : CIirFilter::kHeaderSize));
    }
  }
  // The good files load.
  MemorySource a(fir), b(iir);
  CFirFilter f;
  CIirFilter g;
  EXPECT_TRUE(f.LoadFrom(a));
  EXPECT_TRUE(g.LoadFrom(b));
  EXPECT_EQ(g.SectionCount(), 1);
  EXPECT_DOUBLE_EQ(g.GetGain(), 2.0);
}

// Load and the probe through real files: a wrong tag shows the message, keeps
// the new path and name and the former numbers; a missing file is false.
TEST(CBasicFilter, LoadAndProbeOfFiles) {
  RecordingMessageBoxHandler boxes;
  const std::string dir = testenv::makeTempDir("probe");
  CFirFilter fir;
  ASSERT_TRUE(fir.SetDesign(0, 0, 1000, {1, 0, 2, 0}, {}));
  ASSERT_TRUE(fir.Save(dir + "/empty.fdd"));
  EXPECT_EQ(ReadBytes(dir + "/empty.fdd").size(), 32u);
  WriteBytes(dir + "/bad.fdd", {'X', 'Y', 'Z', 0, 0, 0});
  CIirFilter iir;
  iir.Save(dir + "/i.fdd");

  EXPECT_EQ(ProbeFilterFileType(dir + "/empty.fdd"), kFilterFileFir);
  EXPECT_EQ(ProbeFilterFileType(dir + "/i.fdd"), kFilterFileIir);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(ProbeFilterFileType(dir + "/bad.fdd"), kFilterFileUnknown);
  EXPECT_TRUE(boxes.Saw("文件格式错误！"));
  boxes.Clear();
  EXPECT_EQ(ProbeFilterFileType(dir + "/missing.fdd"), kFilterFileUnknown);
  EXPECT_FALSE(LoadFilterFile(dir + "/bad.fdd"));
  EXPECT_FALSE(LoadFilterFile(dir + "/missing.fdd"));

  CFirFilter f;
  ASSERT_TRUE(f.SetDesign(1, 2, 777, {1, 2, 3, 4}, {1.0, 2.0}));
  boxes.Clear();
  EXPECT_FALSE(f.Load(dir + "/i.fdd"));  // an IIR file is of another kind
  EXPECT_TRUE(boxes.Saw("文件格式错误！"));
  EXPECT_EQ(f.GetPath(), dir + "/i.fdd");
  EXPECT_EQ(f.GetName(), "i.fdd");
  EXPECT_EQ(f.GetFs(), 777);
  EXPECT_FALSE(f.Save(dir + "/no/such/folder/x.fdd"));
  EXPECT_EQ(FilterNameFromPath("plain.fdd"), "plain.fdd");

  // N = 0: the block is zeroed (every output is an empty sum).
  ASSERT_TRUE(f.Load(dir + "/empty.fdd"));
  std::vector<int32_t> block = {5, -7, 9};
  EXPECT_TRUE(f.Apply(block.data(), 3));
  EXPECT_EQ(block, (std::vector<int32_t>{0, 0, 0}));
}

// A filter that cannot filter says so and leaves the block as it was: an IIR
// filter without sections, and a block too large for any work memory (the
// work array cannot be had, and nothing past the block's first samples is
// touched). No exception leaves Apply.
TEST(CBasicFilter, ABlockThatCannotBeFilteredIsReportedAndLeftAlone) {
  const std::vector<int32_t> original = {5, -7, 9, 11};
  std::vector<int32_t> block = original;
  CIirFilter noSections;
  EXPECT_FALSE(noSections.Apply(block.data(), 4));
  EXPECT_EQ(block, original);

  CFirFilter fir;
  const int32_t f[4] = {100, 0, 200, 0};
  ASSERT_TRUE(fir.SetDesign(FilterLowPass, 0, 1000, f, {0.5, 0.5}));
  CIirFilter iir;
  const int32_t p[6] = {100, 0, 200, 0, 0, 0};
  ASSERT_TRUE(iir.SetDesign(1, IirBilinear, IirButterworth, 1000, p, 1.0, 2, {1, 2, 1}, {0.5, 0.25, 1}));
  constexpr int64_t kHuge = int64_t{1} << 61;  // more doubles than a vector can hold
  for (const CBasicFilter* filter : {static_cast<const CBasicFilter*>(&fir), static_cast<const CBasicFilter*>(&iir)}) {
    EXPECT_FALSE(filter->Apply(block.data(), kHuge));
    EXPECT_EQ(block, original);
    EXPECT_TRUE(filter->Apply(block.data(), 4));  // and the next block filters
    EXPECT_NE(block, original);
    block = original;
  }
}

TEST(CBasicFilter, FormatFileInfoSizeLines) {
  const std::string dir = testenv::makeTempDir("info");
  struct Case {
    size_t size;
    const char* line;  // nullptr: no size line
  } cases[] = {{1023, "文件大小 1023B\r\n"}, {2048, "文件大小 2.00KB\r\n"}, {2 * 1048576, nullptr}};
  for (const Case& c : cases) {
    const std::string path = dir + "/f" + std::to_string(c.size) + ".fdd";
    WriteBytes(path, std::vector<uint8_t>(c.size, 0));
    std::string text;
    ASSERT_TRUE(FormatFileInfo(path, text));
    EXPECT_EQ(text.rfind(path + "\r\n", 0), 0u);
    if (c.line) {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("文件大小"), std::string::npos) << text;
    }
    EXPECT_NE(text.find("创建日期 "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
  std::string text;
  EXPECT_FALSE(FormatFileInfo(dir + "/missing", text));
}

// Width 10, precision 4, 'f', multiplier 1 and N = 7: five values on the
// first line, two on the second, and the exact text of the FIR layout.
TEST(CBasicFilter, FirTextLayout) {
  CFirFilter f;
  ASSERT_TRUE(f.SetDesign(0, 3, 48000, {1000, 0, 2000, 0}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}));
  const std::string text = f.FormatText(10, 4, 'f', 1);
  const std::string tail =
      "/*\r\n低通  采样率fs=48000\r\n通带截止频率 1000  阻带截止频率 2000\r\n"
      "海明窗(Haiming)  长度7  \r\n"
      "*/\r\ndouble h[7]={\r\n                  0.1000,     0.2000,     0.3000,     0.4000,     0.5000, \r\n"
      "                  0.6000,     0.7000\r\n              };";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.rfind("/*--------------------------------说明", 0), 0u);
  const std::string scaled = f.FormatText(6, 0, 'f', 1000);
  EXPECT_NE(scaled.find("\r\n乘以系数：1000*/\r\n int h[7]={\r\n                 100,    200,"), std::string::npos)
      << scaled;
}

// The exported C text compiles with the system compiler; its arrays hold the
// coefficients (FIR) or a transfer function whose response equals that of the
// file's sections (scipy freqz), for every fixture.
TEST(CBasicFilter, ExportedTextCompilesAndDescribesTheFilter) {
  QV_REQUIRE_PEER(!FixtureDir().empty(), "python3 with numpy and scipy");
  QV_REQUIRE_PEER(testenv::haveProgram("cc"), "a C compiler");
  const std::string dir = testenv::makeTempDir("export");
  for (const char* name : kFilters) {
    SCOPED_TRACE(name);
    const std::string fdd = FixtureDir() + "/" + name + ".fdd";
    std::shared_ptr<CBasicFilter> f = LoadFilterFile(fdd);
    ASSERT_TRUE(f);
    const bool fir = std::string(name).rfind("fir", 0) == 0;
    if (fir && f->GetOrder() == 0) continue;  // an empty array is not C
    const std::string c = dir + "/" + name + ".c";
    ASSERT_TRUE(f->ExportText(c, 0, 17, 'e', 1));
    const std::string prog = dir + "/" + name + "_main.c";
    {
      std::ofstream m(prog);
      m << "#include <stdio.h>\n#include \"" << c << "\"\n"
        << "static void put(const double* v, unsigned long n) { for (unsigned long i = 0; i < n; ++i) "
           "printf(\"%.17g \", v[i]); printf(\"\\n\"); }\n"
        << "int main(void) {\n"
        << (fir ? "put(h, sizeof h / sizeof h[0]);\n" : "put(b, sizeof b / sizeof b[0]); put(a, sizeof a / sizeof a[0]);\n")
        << "return 0; }\n";
    }
    std::string out;
    ASSERT_EQ(testenv::runCommand("cc -std=c99 -Wall -Werror -o '" + dir + "/" + name + "' '" + prog + "' 2>&1", &out), 0)
        << out;
    ASSERT_EQ(testenv::runCommand("'" + dir + "/" + name + "' > '" + dir + "/" + name + ".txt'"), 0);
    if (fir) {
      const std::vector<uint8_t> printed = ReadBytes(dir + "/" + name + ".txt");
      std::istringstream in(std::string(printed.begin(), printed.end()));
      const std::vector<double> want = ReadArray<double>(FixtureDir() + "/" + name + ".b.f64");
      for (double w : want) {
        double v = 0;
        ASSERT_TRUE(in >> v);
        EXPECT_NEAR(v, w, 1e-15 + 1e-15 * std::abs(w));
      }
    } else {
      EXPECT_EQ(scipypython::RunScript("fdd_oracle.py", "freqz '" + fdd + "' '" + dir + "/" + name + ".txt'", &out), 0)
          << out;
    }
    // The scaled integer form compiles too.
    const std::string ci = dir + "/" + name + "_int.c";
    ASSERT_TRUE(f->ExportText(ci, 8, 0, 'f', 32768));
    EXPECT_EQ(testenv::runCommand("cc -std=c99 -fsyntax-only '" + ci + "' 2>&1", &out), 0) << out;
  }
}
