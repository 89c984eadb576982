// Text-file playback in the running oscilloscope: the one block it hands to
// the sink, the views' channels it switches, and the files and states it
// refuses.

#include "scope/CSbqRecordWave.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ScopeFixture.h"
#include "TestEnv.h"
#include "scope/CSbqBoxingView.h"
#include "wavedata/TxtWaveFile.h"

namespace {

struct Entry {
  int32_t sequence, channel, count, type, rate;
  std::vector<int32_t> samples;
  bool operator==(const Entry&) const = default;
};

// The messages the playback hands to its sink, copied.
std::vector<std::vector<Entry>> g_delivered;
const void* g_user = nullptr;

bool RecordingSink(void* user, WaveUpdateMsg* msg) {
  g_user = user;
  std::vector<Entry> entries;
  for (int32_t i = 0; i < msg->count; ++i) {
    const WaveUpdateMsfInfo* e = msg->GetInfoAt(i);
    const auto* s = static_cast<const int32_t*>(e->data);
    entries.push_back({e->sequence, e->channel, e->count, e->sampleType, e->rate,
                       std::vector<int32_t>(s, s + e->count)});
  }
  g_delivered.push_back(entries);
  return true;
}

class PlaybackTest : public ScopeTest {
 protected:
  void SetUp() override {
    ScopeTest::SetUp();
    g_delivered.clear();
    wave = std::make_unique<CSbqRecordWave>(Frame(), &RecordingSink);
  }
  void TearDown() override {
    wave.reset();
    ScopeTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << textfile::GbkFromUtf8(text);
    return p;
  }
  // One box: the path, captioned as an open failure.
  void ExpectRefusalBox(const std::string& path) {
    ASSERT_EQ(boxes.Boxes().size(), 1u) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(boxes.Boxes()[0].text, path);
    EXPECT_EQ(boxes.Boxes()[0].title, "打开文件失败");
  }
  std::pair<bool, bool> Views() const { return {Frame()->m_viewsMng.IsCh1On(), Frame()->m_viewsMng.IsCh2On()}; }

  std::string dir = testenv::makeTempDir("play");
  std::unique_ptr<CSbqRecordWave> wave;
};

// The rise of this process's peak resident memory since construction, in
// bytes: the kernel's high-water mark, reset to what is resident now.
class PeakRise {
 public:
  PeakRise() {
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = HighWater();
  }
  int64_t Bytes() const { return HighWater() - m_start; }

 private:
  static int64_t HighWater() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
  }
  int64_t m_start = 0;
};

std::vector<int32_t> Samples(int32_t from, int32_t step, int64_t n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = from + step * static_cast<int32_t>(i);
  return v;
}

}  // namespace

TEST_F(PlaybackTest, ATwoChannelFileIsOneBlockOfBothChannelsAndSwitchesBothOn) {
  const std::vector<int32_t> a = Samples(-500, 1, 1000), b = Samples(70000, -3, 1000);
  const std::string path = dir + "/two.txt";
  ASSERT_TRUE(WriteTxtWave2(1000, a.data(), TxtWaveHeader{2, 48000}, path, b.data()));
  ASSERT_TRUE(wave->LoadTxtFile(path));
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_user, Frame());
  EXPECT_EQ(g_delivered[0], (std::vector<Entry>{{0, 1, 1000, 0x4000A, 48000, a}, {0, 2, 1000, 0x4000A, 48000, b}}));
  EXPECT_EQ(Views(), std::make_pair(true, true));
  EXPECT_TRUE(WaveformView()->m_bCh1On && WaveformView()->m_bCh2On);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PlaybackTest, AOneChannelFileSwitchesOnlyCh1On) {
  Frame()->m_viewsMng.EnableCh2();
  const std::vector<int32_t> a = Samples(3, 2, 5);
  const std::string path = dir + "/one.txt";
  ASSERT_TRUE(WriteTxtWave1(path, TxtWaveHeader{1, 8000}, a.data(), 5));
  ASSERT_TRUE(Frame()->PlayTxtFile(path));  // the frame's entry: its own sink, into the pipeline
  ASSERT_TRUE(wave->LoadTxtFile(path));
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0], (std::vector<Entry>{{0, 1, 5, 0x4000A, 8000, a}}));
  EXPECT_EQ(Views(), std::make_pair(true, false));
  EXPECT_FALSE(WaveformView()->m_bCh2On);
}

// A file that does not read is refused with a box showing its path, as a
// file that cannot be opened is; a file that another source keeps from
// playing back gets only that source's message.
TEST_F(PlaybackTest, RefusalsAndFilesThatDoNotRead) {
  struct Case {
    const char* name;
    std::string text;  // UTF-8; written in GBK
    bool loads;
    int viewsSwitched;  // 0 untouched, else the file's channel count
    std::vector<std::vector<int32_t>> delivered;  // the entries' samples
  } cases[] = {
      {"no header", "1\r\n2\r\n3\r\n", false, 0, {}},
      {"no bytes", "", false, 0, {}},
      {"three channels", "通道数3\r\n采样率48000\r\n长度1\r\n1\r\n", false, 0, {}},
      {"rate 0", "通道数1\r\n采样率0\r\n长度1\r\n1\r\n", false, 0, {}},
      {"length past the file", "通道数1\r\n采样率48000\r\n长度999999999\r\n1\r\n", false, 0, {}},
      {"negative length", "通道数1\r\n采样率48000\r\n长度-1\r\n1\r\n", false, 0, {}},
      {"fewer lines than the length", "通道数2\r\n采样率48000\r\n长度3\r\n1,2\r\n3,4\r\n", false, 2, {}},
      {"a sample out of range", "通道数1\r\n采样率48000\r\n长度2\r\n1\r\n2147483648\r\n", false, 1, {}},
      {"two channels, one number a line", "通道数2\r\n采样率100\r\n长度2\n5\n-6\n", true, 2,
       {{0, 0}, {5, -6}}},
      {"empty", "通道数1\r\n采样率100\r\n长度0\r\n", true, 1, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame()->m_viewsMng.DisableCh1();
    Frame()->m_viewsMng.EnableCh2();
    g_delivered.clear();
    boxes.Clear();
    const std::string path = Write("case.txt", c.text);
    EXPECT_EQ(wave->LoadTxtFile(path), c.loads);
    EXPECT_EQ(Views(), c.viewsSwitched ? std::make_pair(true, c.viewsSwitched == 2) : std::make_pair(false, true));
    if (!c.loads) ExpectRefusalBox(path);
    else EXPECT_TRUE(boxes.Texts().empty());
    if (c.delivered.empty()) {
      EXPECT_TRUE(g_delivered.empty());
      continue;
    }
    ASSERT_EQ(g_delivered.size(), 1u);
    ASSERT_EQ(g_delivered[0].size(), c.delivered.size());
    for (size_t i = 0; i < c.delivered.size(); ++i) EXPECT_EQ(g_delivered[0][i].samples, c.delivered[i]);
    // The frame's own sink takes the block too: the pipeline and the views.
    EXPECT_TRUE(Frame()->PlayTxtFile(path));
    Pump();
  }
  boxes.Clear();
  EXPECT_FALSE(wave->LoadTxtFile(dir + "/missing.txt"));
  ExpectRefusalBox(dir + "/missing.txt");
  boxes.Clear();

  // While the demo runs nothing is read and the views stay as they are.
  const std::string good = Write("good.txt", "通道数1\r\n采样率100\r\n长度1\r\n1\r\n");
  Frame()->m_viewsMng.DisableCh1();
  Frame()->m_viewsMng.EnableCh2();
  ASSERT_TRUE(Frame()->m_yanshiWave.StartCh1());
  g_delivered.clear();
  EXPECT_FALSE(wave->LoadTxtFile(good));
  Frame()->m_yanshiWave.StopCh1();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先关闭仿真功能！"});
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(Views(), std::make_pair(false, true));
}

// A 256 MiB sparse file whose header claims 268435392 two-channel lines and
// holds one: refused once its lines run out, having held only what it
// holds (the high-water mark rises by a fraction of what the claim would
// take: 2 GiB of samples).
TEST_F(PlaybackTest, AFileClaimingMoreLinesThanItHoldsIsRefusedWithoutTheirMemory) {
  const std::string path = Write("sparse.txt", "通道数2\r\n采样率48000\r\n长度268435392\r\n1,2\r\n");
  ASSERT_EQ(truncate(path.c_str(), int64_t{256} << 20), 0);
  Frame()->m_viewsMng.DisableCh1();
  const PeakRise peak;
  ASSERT_GE(peak.Bytes(), 0) << "no high-water mark in /proc/self/status";
  EXPECT_FALSE(wave->LoadTxtFile(path));
  EXPECT_LT(peak.Bytes(), int64_t{200} << 20);
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(Views(), std::make_pair(true, true)) << "the header read: the views switched";
  ExpectRefusalBox(path);
}
