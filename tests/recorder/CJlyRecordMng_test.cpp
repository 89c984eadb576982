// Record files: names that never replace a file, the roll-over before the
// WAV limit, write failures that keep what reached the disk, and a killed
// program leaving a readable file up to its last block. Files are read back
// with sox.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RecorderTestFiles.h"
#include "TestEnv.h"
#include "platform/MessageBox.h"
#include "recorder/CJlyRecordMng.h"

namespace {

struct Recorder {
  CJlyRecordMng mng;
  std::string folder = testenv::makeTempDir("rec");
  explicit Recorder(int channels, int64_t blockFrames = 1000) {
    mng.SetFolderSource([this] { return folder; });
    mng.m_channels = channels;
    mng.m_sampleRate = 48000;
    mng.m_bits = 16;
    mng.SetBlockFrames(blockFrames);
  }
  // Writes frames [first, first + count) of the test signal as one block.
  int64_t Write(int64_t first, int64_t count) {
    const auto l = rectest::Channel(0, first, count), r = rectest::Channel(1, first, count);
    return mng.WriteBlock(l.data(), r.data(), count, sampletype::Int32Live);
  }
};

void ExpectSignal(const rectest::SoxFile& f, int64_t first, int64_t frames) {
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.channels, 2);
  ASSERT_EQ(f.Frames(), frames);
  for (int64_t i = 0; i < frames; ++i) {
    ASSERT_EQ(f.samples[2 * i], rectest::Left(first + i)) << "frame " << first + i;
    ASSERT_EQ(f.samples[2 * i + 1], rectest::Right(first + i)) << "frame " << first + i;
  }
}

}  // namespace

TEST(CJlyRecordMng, StartsNeverReplaceAFileAndAMissingFolderFails) {
  Recorder r(2);
  ASSERT_TRUE(r.mng.StartFile(recordflags::WriteFile));
  const std::string first = r.mng.GetPath();
  ASSERT_EQ(r.Write(0, 500), 500);
  // A second recording in the same second (and one before the first ends).
  ASSERT_TRUE(r.mng.StartFile(recordflags::WriteFile));
  const std::string second = r.mng.GetPath();
  ASSERT_TRUE(r.mng.StartFile(recordflags::WriteFile));
  const std::string third = r.mng.GetPath();
  r.mng.StopFile();
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(first, third);
  ExpectSignal(rectest::ReadWithSox(first), 0, 500);
  EXPECT_TRUE(rectest::ReadWithSox(second).ok);

  r.folder += "/missing";
  EXPECT_FALSE(r.mng.StartFile(recordflags::WriteFile));
  EXPECT_FALSE(r.mng.IsRecording());
  EXPECT_EQ(r.Write(0, 10), -1);
  EXPECT_TRUE(r.mng.StopFile());
}

// A relative or empty folder (the settings give "" while they cannot be
// read) is refused with the write-failure message naming
// it; nothing is written into the working folder.
TEST(CJlyRecordMng, ARelativeOrEmptyFolderIsRefusedWithTheFolderNamed) {
  const std::string work = testenv::makeTempDir("recwork");
  std::filesystem::create_directory(work + "/rec");
  testenv::WorkingFolder inWork(work);
  for (const std::string folder : {"rec", "./rec/", ""}) {
    SCOPED_TRACE(folder);
    RecordingMessageBoxHandler boxes;
    Recorder r(2);
    r.folder = folder;
    EXPECT_FALSE(r.mng.StartFile(recordflags::WriteFile));
    EXPECT_FALSE(r.mng.IsRecording());
    const std::string message = "写入记录文件失败：" + folder;
    EXPECT_EQ(r.mng.GetFailure(), message);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{message});
    EXPECT_EQ(r.Write(0, 10), -1);
  }
  EXPECT_EQ(testenv::listFolder(work), std::vector<std::string>{"rec"});
  EXPECT_TRUE(testenv::listFolder(work + "/rec").empty());
}

TEST(CJlyRecordMng, RollsOverInWholeBlocksAndTheFilesTogetherHoldTheInput) {
  constexpr int64_t kBlock = 1000;
  Recorder r(2, kBlock);
  r.mng.SetFileLimit(3500 * 4);  // three whole blocks per file
  ASSERT_TRUE(r.mng.StartFile(recordflags::WriteFile));
  // Blocks of uneven size (an overrun hands on a part-filled one).
  const int64_t sizes[] = {1000, 1000, 700, 1000, 1300, 1000, 1000, 999, 2001, 450};
  int64_t written = 0;
  for (int64_t n : sizes) {
    int64_t done = 0;
    while (done < n) {
      if (r.mng.FramesBeforeRoll() == 0) {
        ASSERT_TRUE(r.mng.RollOver());
      }
      const int64_t k = std::min(n - done, r.mng.FramesBeforeRoll());
      ASSERT_EQ(r.Write(written + done, k), k);
      done += k;
    }
    written += n;
  }
  ASSERT_TRUE(r.mng.StopFile());
  const std::vector<std::string> files = r.mng.GetFiles();
  ASSERT_EQ(files.size(), 4u);  // 10450 frames: 3000 + 3000 + 3000 + 1450
  int64_t at = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const rectest::SoxFile f = rectest::ReadWithSox(files[i]);
    ExpectSignal(f, at, i + 1 < files.size() ? 3000 : 1450);
    at += f.Frames();
  }
  EXPECT_EQ(at, written);
}

TEST(CJlyRecordMng, AWriteThatFailsClosesTheFileWithEverythingThatReachedIt) {
  Recorder r(2, 1000);
  ASSERT_TRUE(r.mng.StartFile(recordflags::WriteFile));
  int64_t written = 0;
  {
    rectest::FileSizeLimit limit(44 + 10000 * 4 + 2);  // room for 10000 frames and half of one
    for (int i = 0; i < 20 && r.mng.IsRecording(); ++i) {
      const int64_t got = r.Write(written, 1000);
      ASSERT_GE(got, 0);
      written += got;
      if (got < 1000) break;
    }
  }
  EXPECT_FALSE(r.mng.IsRecording());
  EXPECT_EQ(written, 10000);
  EXPECT_NE(r.mng.GetFailure().find(r.mng.GetPath()), std::string::npos) << r.mng.GetFailure();
  ExpectSignal(rectest::ReadWithSox(r.mng.GetPath()), 0, 10000);
  // With space again the next recording works.
  ASSERT_TRUE(r.mng.StartFile(recordflags::WriteFile));
  EXPECT_TRUE(r.mng.GetFailure().empty());
  EXPECT_EQ(r.Write(0, 3000), 3000);
  EXPECT_TRUE(r.mng.StopFile());
  ExpectSignal(rectest::ReadWithSox(r.mng.GetPath()), 0, 3000);
}

namespace {

// The recording the next test kills: records blocks until it is killed,
// telling the parent (through a file) how many frames each finished write
// holds. Bounded, so that it cannot fill the disk when nobody kills it.
[[noreturn]] void RecordUntilKilled(const std::string& dir) {
  Recorder r(2, 4800);
  r.folder = dir;
  if (!r.mng.StartFile(recordflags::WriteFile)) _exit(2);
  { std::ofstream(dir + "/path") << r.mng.GetPath(); }
  for (int64_t written = 0, block = 0; block < 1000; ++block) {
    written += r.Write(written, 4800);
    { std::ofstream(dir + "/progress.tmp") << written; }
    std::rename((dir + "/progress.tmp").c_str(), (dir + "/progress").c_str());
  }
  _exit(0);
}

}  // namespace

TEST(CJlyRecordMng, KilledRecordingLeavesEveryBlockUpToTheLast) {
  const std::string dir = testenv::makeTempDir("kill");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    RecordUntilKilled(dir);
  }
  int64_t seen = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen < 200 * 4800 && std::chrono::steady_clock::now() < until) {
    std::ifstream p(dir + "/progress");
    int64_t v = 0;
    if (p >> v) seen = v;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
  int64_t last = 0;
  { std::ifstream(dir + "/progress") >> last; }
  std::string path;
  { std::ifstream(dir + "/path") >> path; }
  ASSERT_GE(last, 200 * 4800);
  const rectest::SoxFile f = rectest::ReadWithSox(path);
  ASSERT_TRUE(f.ok);
  // Everything the last reported write held is in the file; at most the
  // block in hand after it is missing.
  EXPECT_GE(f.Frames(), last);
  EXPECT_LE(f.Frames(), last + 4800);
  ExpectSignal(f, 0, f.Frames());
}
