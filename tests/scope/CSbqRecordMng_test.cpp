// Frame grabs: the blocks as text waveform files read back by iconv and
// numpy, the channel choice, the frame count and its one notice, names that
// never replace a file, cancelling, and writes that fail (a folder path that
// is a regular file; a file-size limit in a child process).

#include "scope/CSbqRecordMng.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "GrabFiles.h"
#include "TestEnv.h"
#include "framework/WinMessage.h"
#include "platform/MessageBox.h"
#include "wavedata/TimeNamedFile.h"
#include "wavedata/TxtWaveFile.h"
#include "wavedata/WaveUpdateMsg.h"

namespace {

// Records the WM_DATA_FILE_SAVED it receives into a log shared by the panes.
class PaneStandIn : public QObject {
 public:
  PaneStandIn(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
  std::vector<LPARAM> senders;

 protected:
  bool event(QEvent* e) override {
    if (WinMessage* m = AsWinMessage(e); m && m->message() == WM_DATA_FILE_SAVED) {
      senders.push_back(m->lParam);
      m_log->push_back(m_name);
      return true;
    }
    return QObject::event(e);
  }

 private:
  const char* m_name;
  std::vector<std::string>* m_log;
};

std::vector<int32_t> Ramp(int32_t from, int64_t count) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  std::iota(v.begin(), v.end(), from);
  return v;
}

struct Grab {
  std::string folder = testenv::makeTempDir("grab");
  std::vector<std::string> log;
  PaneStandIn acquisition{"acquisition", &log}, dataFile{"data", &log};
  CSbqRecordMng mng;
  Grab() {
    mng.SetFolderSource([this] { return folder; });
    mng.SetNoticeTargets(&acquisition, &dataFile);
    mng.m_nSampleRate = 48000;
  }
  void Start(bool ch1, bool ch2, int32_t frames) {
    mng.m_nChannelCount = (ch1 ? 1 : 0) + (ch2 ? 1 : 0);
    mng.StartGrab(ch1, ch2, frames);
  }
  // One block as a source hands it on: the entries present, in that order.
  void Deliver(const std::vector<int32_t>* ch1, const std::vector<int32_t>* ch2, int32_t rate = 48000) {
    WaveUpdateMsg msg;
    if (ch1) msg.AddInfo(7, 1, static_cast<int32_t>(ch1->size()), sampletype::Int32Live, ch1->data(), rate);
    if (ch2) msg.AddInfo(7, 2, static_cast<int32_t>(ch2->size()), sampletype::Int32Live, ch2->data(), rate);
    mng.OnBlock(&msg);
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }
};

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('+')); }

}  // namespace

TEST(CSbqRecordMng, FiveFramesOfBothChannelsThenNothingMoreAndOneNotice) {
  Grab g;
  g.Start(true, true, 5);
  EXPECT_TRUE(g.mng.IsGrabbing());
  std::vector<std::vector<int32_t>> ch1, ch2;
  for (int k = 0; k < 5; ++k) {
    // CH2 shorter than CH1: a file holds the shorter count.
    ch1.push_back(Ramp(-100000 * k, 1000 + k));
    ch2.push_back(Ramp(2000000000 + k, 990));
    if (k == 2) g.Deliver(&ch1.back(), nullptr);  // without CH2: no frame
    g.Deliver(&ch1.back(), &ch2.back());
  }
  EXPECT_FALSE(g.mng.IsGrabbing());
  const std::vector<int32_t> late = Ramp(5, 10);
  g.Deliver(&late, &late);
  QApplication::processEvents();

  const std::vector<std::string> files = grabfiles::TxtFiles(g.folder);
  ASSERT_EQ(files.size(), 5u);
  std::vector<std::string> named;
  for (const std::string& p : g.mng.GetFiles()) named.push_back(p.substr(g.folder.size() + 1));
  ASSERT_EQ(named.size(), 5u);
  const std::string stem = Stem(named[0]);
  EXPECT_EQ(stem.find(timenamed::TimeStem(std::time(nullptr)).substr(0, 4)), 0u) << stem;  // month and day
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(named[k], stem + "+" + std::to_string(k + 1) + ".txt");
    const grabfiles::PeerFile f = grabfiles::ReadWithPeers(g.Path(named[k]));
    ASSERT_TRUE(f.ok) << named[k];
    EXPECT_EQ(f.header, grabfiles::Header(2, 48000, 990));
    EXPECT_TRUE(f.crlf);
    ASSERT_EQ(f.columns.size(), 2u);
    EXPECT_EQ(f.columns[0], std::vector<int32_t>(ch1[k].begin(), ch1[k].begin() + 990)) << k;
    EXPECT_EQ(f.columns[1], ch2[k]) << k;
  }
  EXPECT_EQ(g.log, (std::vector<std::string>{"acquisition", "data"}));
  EXPECT_EQ(g.acquisition.senders, std::vector<LPARAM>{reinterpret_cast<LPARAM>(&g.mng)});
  EXPECT_TRUE(g.mng.GetFailure().empty());
}

TEST(CSbqRecordMng, OneGrabbedChannelWritesItsSamplesOnePerLine) {
  const std::vector<int32_t> left = Ramp(-3, 7), right = Ramp(40, 5);
  struct Case {
    bool ch1, ch2;
    const std::vector<int32_t>* expected;
  } cases[] = {{false, true, &right}, {true, false, &left}};
  for (const Case& c : cases) {
    Grab g;
    g.Start(c.ch1, c.ch2, 1);
    if (c.ch2) g.Deliver(&left, nullptr);  // a block without CH2 does not count
    g.Deliver(&left, &right);
    ASSERT_EQ(g.mng.GetFiles().size(), 1u);
    const grabfiles::PeerFile f = grabfiles::ReadWithPeers(g.mng.GetFiles()[0]);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.header, grabfiles::Header(1, 48000, static_cast<int64_t>(c.expected->size())));
    ASSERT_EQ(f.columns.size(), 1u);
    EXPECT_EQ(f.columns[0], *c.expected);
    EXPECT_FALSE(g.mng.IsGrabbing());
  }
}

TEST(CSbqRecordMng, GrabsStartedInTheSameSecondKeepEveryFile) {
  // Four grabs of two frames each, started at once: at least two of them share
  // their start second, and no file replaces another.
  Grab g;
  std::vector<std::string> paths;
  for (int grab = 0; grab < 4; ++grab) {
    g.Start(true, false, 2);
    for (int k = 0; k < 2; ++k) {
      const std::vector<int32_t> block = Ramp(100 * grab + k, 3);
      g.Deliver(&block, nullptr);
    }
    for (const std::string& p : g.mng.GetFiles()) paths.push_back(p);
  }
  ASSERT_EQ(paths.size(), 8u);
  EXPECT_EQ(grabfiles::TxtFiles(g.folder).size(), 8u);
  bool clashed = false;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<int32_t> samples(3);
    ASSERT_TRUE(ReadTxtWaveData(paths[i], 3, samples.data(), nullptr)) << paths[i];
    EXPECT_EQ(samples, Ramp(static_cast<int32_t>(100 * (i / 2) + i % 2), 3)) << paths[i];
    clashed = clashed || std::regex_search(paths[i], std::regex(R"(\+[12]-1\.txt$)"));
  }
  EXPECT_TRUE(clashed) << "no grab met an existing name";
}

TEST(CSbqRecordMng, CancelStopsWritingAndTellsTheDataFilePaneOnlyWhenFilesWereWritten) {
  Grab g;
  g.Start(true, true, 10);
  g.mng.CancelGrab();
  QApplication::processEvents();
  EXPECT_TRUE(g.log.empty());
  g.Start(true, true, 10);
  const std::vector<int32_t> block = Ramp(0, 4);
  g.Deliver(&block, &block);
  g.mng.CancelGrab();
  g.Deliver(&block, &block);
  QApplication::processEvents();
  EXPECT_FALSE(g.mng.IsGrabbing());
  EXPECT_EQ(grabfiles::TxtFiles(g.folder).size(), 1u);
  EXPECT_EQ(g.log, std::vector<std::string>{"data"});
}

TEST(CSbqRecordMng, AFolderPathThatIsAFileEndsTheGrabWithAMessageAndTheNotice) {
  RecordingMessageBoxHandler boxes;
  Grab g;
  const std::string file = g.folder + "/plain";
  std::ofstream(file) << "x";
  g.mng.SetFolderSource([&] { return file; });
  g.Start(true, false, 3);
  const std::vector<int32_t> block = Ramp(0, 4);
  g.Deliver(&block, nullptr);
  EXPECT_FALSE(g.mng.IsGrabbing());
  g.Deliver(&block, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(g.log, (std::vector<std::string>{"acquisition", "data"}));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].title, "数字存储示波器");
  EXPECT_EQ(boxes.Texts()[0].rfind("写入抓帧文件失败：" + file + "/", 0), 0u) << boxes.Texts()[0];
  EXPECT_EQ(boxes.Texts()[0], g.mng.GetFailure());
  // The next grab, into a folder again, starts afresh.
  g.mng.SetFolderSource([&] { return g.folder; });
  g.Start(true, false, 1);
  EXPECT_TRUE(g.mng.GetFailure().empty());
  g.Deliver(&block, nullptr);
  EXPECT_EQ(grabfiles::TxtFiles(g.folder).size(), 1u);
}

// A relative or empty folder (the settings give "" while they cannot be
// read) is refused: the grab ends with the write-failure message
// naming the folder, and nothing is written into the working folder.
TEST(CSbqRecordMng, ARelativeOrEmptyFolderEndsTheGrabWithTheFolderNamed) {
  const std::string work = testenv::makeTempDir("grabwork");
  std::filesystem::create_directory(work + "/grabs");
  testenv::WorkingFolder inWork(work);
  const std::vector<int32_t> block = Ramp(0, 4);
  for (const std::string folder : {"grabs", "./grabs/", ""}) {
    SCOPED_TRACE(folder);
    RecordingMessageBoxHandler boxes;
    Grab g;
    g.mng.SetFolderSource([folder] { return folder; });
    g.Start(true, false, 2);
    g.Deliver(&block, nullptr);
    EXPECT_FALSE(g.mng.IsGrabbing());
    QApplication::processEvents();
    EXPECT_EQ(g.log, (std::vector<std::string>{"acquisition", "data"}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"写入抓帧文件失败：" + folder});
    EXPECT_TRUE(g.mng.GetFiles().empty());
  }
  EXPECT_EQ(testenv::listFolder(work), std::vector<std::string>{"grabs"});
  EXPECT_TRUE(testenv::listFolder(work + "/grabs").empty());
}

namespace {

// In the child: a file-size limit that the third frame's file passes. Writes
// what the grab reports into result; the files stay in folder.
[[noreturn]] void GrabUnderFileSizeLimit(const std::string& folder, const std::string& result) {
  // Each line "1xxx,2xxx\r\n" is 11 bytes; the header of 1000 lines 32.
  rlimit limit{32 + 1000 * 11 + 100, 32 + 1000 * 11 + 100};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
  signal(SIGXFSZ, SIG_IGN);
  {
    RecordingMessageBoxHandler boxes;
    CSbqRecordMng mng;
    mng.SetFolderSource([&] { return folder; });
    mng.m_nSampleRate = 48000;
    mng.m_nChannelCount = 2;
    mng.StartGrab(true, true, 5);
    for (int64_t n : {1000, 1000, 2000, 1000, 1000}) {
      std::vector<int32_t> a(static_cast<size_t>(n), 1234), b(static_cast<size_t>(n), 2345);
      WaveUpdateMsg msg;
      msg.AddInfo(1, 1, static_cast<int32_t>(n), sampletype::Int32Live, a.data(), 48000);
      msg.AddInfo(1, 2, static_cast<int32_t>(n), sampletype::Int32Live, b.data(), 48000);
      mng.OnBlock(&msg);
    }
    std::ofstream out(result);
    out << mng.IsGrabbing() << "\n" << mng.GetFiles().size() << "\n" << mng.GetFailure() << "\n";
    for (const std::string& t : boxes.Texts()) out << t << "\n";
  }
  _exit(0);
}

}  // namespace

TEST(CSbqRecordMng, AWriteOverTheFileSizeLimitEndsTheGrabAndKeepsTheFilesBeforeIt) {
  const std::string folder = testenv::makeTempDir("fsize");
  const std::string result = testenv::makeTempDir("fsize-result") + "/result";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) GrabUnderFileSizeLimit(folder, result);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  std::ifstream in(result);
  std::string grabbing, count, failure, box;
  std::getline(in, grabbing), std::getline(in, count), std::getline(in, failure), std::getline(in, box);
  EXPECT_EQ(grabbing, "0");
  EXPECT_EQ(count, "2");
  EXPECT_EQ(failure.rfind("写入抓帧文件失败：" + folder + "/", 0), 0u) << failure;
  EXPECT_NE(failure.find("+3.txt"), std::string::npos) << failure;
  EXPECT_EQ(box, failure);
  // The two frames before it are whole; the third's partial file is gone and
  // nothing came after it.
  const std::vector<std::string> files = grabfiles::TxtFiles(folder);
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& name : files) {
    EXPECT_TRUE(name.ends_with("+1.txt") || name.ends_with("+2.txt")) << name;
    const grabfiles::PeerFile f = grabfiles::ReadWithPeers(folder + "/" + name);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.header, grabfiles::Header(2, 48000, 1000));
    EXPECT_EQ(f.columns, (std::vector<std::vector<int32_t>>{std::vector<int32_t>(1000, 1234),
                                                            std::vector<int32_t>(1000, 2345)}));
  }
}
