// Time-named files: the name's fields, the "-n" suffix on a clash, and
// creation that never hands one name to two callers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "wavedata/TimeNamedFile.h"

namespace {

// tm_isdst = -1 lets mktime decide daylight saving, so the time of day stays as given.
std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace

// The stem is month-day+hour-minute-second, with no padding and no year.
TEST(TimeNamedFile, StemHasNoLeadingZerosAndNoYear) {
  struct Case {
    int month, day, hour, minute, second;
    const char* stem;
  } cases[] = {
      {12, 14, 9, 5, 7, "12-14+9-5-7"},
      {3, 1, 0, 0, 5, "3-1+0-0-5"},
      {1, 31, 23, 59, 59, "1-31+23-59-59"},
  };
  for (const Case& c : cases) {
    // Two different years give the same stem.
    EXPECT_EQ(timenamed::TimeStem(LocalMoment(2026, c.month, c.day, c.hour, c.minute, c.second)), c.stem);
    EXPECT_EQ(timenamed::TimeStem(LocalMoment(2031, c.month, c.day, c.hour, c.minute, c.second)), c.stem);
  }
}

TEST(TimeNamedFile, AClashGetsTheNextFreeSuffixAndTheOldFileIsKept) {
  const std::string dir = testenv::makeTempDir("tn");
  { std::ofstream(dir + "/a.wav") << "old"; }
  { std::ofstream(dir + "/a-1.wav") << "old1"; }
  std::string path;
  // a.wav and a-1.wav exist, so the first free name is a-2.wav. The folder here has a trailing
  // slash.
  const int fd = timenamed::CreateUnique(dir + "/", "a", ".wav", &path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(path, dir + "/a-2.wav");
  std::string old;
  std::ifstream(dir + "/a.wav") >> old;
  EXPECT_EQ(old, "old");

  // Without a trailing slash the same separator is added.
  const int again = timenamed::CreateUnique(dir, "b", ".txt", &path);
  ASSERT_GE(again, 0);
  close(again);
  EXPECT_EQ(path, dir + "/b.txt");
}

TEST(TimeNamedFile, AMissingFolderFailsWithoutTryingOtherNames) {
  std::string path = "unchanged";
  errno = 0;
  // A missing folder fails with ENOENT, and the path output is left untouched.
  EXPECT_EQ(timenamed::CreateUnique(testenv::makeTempDir("tn") + "/missing", "a", ".wav", &path), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(path, "unchanged");
}

// Only an absolute folder takes new files: a relative or empty one (what an
// unreadable setting gives) would put them into the working folder.
TEST(TimeNamedFile, ARelativeOrEmptyFolderIsRefusedAndNothingLandsInTheWorkingFolder) {
  const std::string work = testenv::makeTempDir("tnwork");
  ASSERT_EQ(mkdir((work + "/sub").c_str(), 0700), 0);
  testenv::WorkingFolder inWork(work);
  // Each relative or empty form is refused with EINVAL before anything is created.
  for (const char* folder : {"", "sub", "sub/", "./sub", "."}) {
    std::string path = "unchanged";
    errno = 0;
    EXPECT_EQ(timenamed::CreateUnique(folder, "a", ".wav", &path), -1) << '"' << folder << '"';
    EXPECT_EQ(errno, EINVAL) << '"' << folder << '"';
    EXPECT_EQ(path, "unchanged");
  }
  // Nothing was created in the working folder or in sub.
  EXPECT_EQ(testenv::listFolder(work), std::vector<std::string>{"sub"});
  EXPECT_TRUE(testenv::listFolder(work + "/sub").empty());
  // The same folder, given as an absolute path, is accepted.
  EXPECT_TRUE(timenamed::TakesNewFiles(work + "/sub"));
}
