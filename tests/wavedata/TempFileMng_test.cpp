/*
 * Tests the temporary-folder manager. Its base folder is private (mode 0700), lies under the given
 * temp path and is removed with everything in it when the manager is destroyed. Links inside it
 * are removed without following them. Each key gets its own folder, named from the injected clock,
 * and a counter that hands out 0.sm, 1.sm and so on. Two managers on one temp path never share
 * folders. A missing temp path still yields names, but no folders are created.
 */
#include "wavedata/TempFileMng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Only month, day and time are set. From the expectations below, the folder name puts these fields
// together unpadded, so At(2, 3, 14, 5, 9) gives "231459".
std::tm At(int mon, int mday, int hour, int min, int sec) {
  std::tm t{};
  t.tm_mon = mon;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(TempFileMng, BaseFolderIsPrivateAndNamesCountPerKey) {
  std::string tmp = testenv::makeTempDir("tfm");
  std::string base;
  {
    TempFileMng m(tmp);
    base = m.BaseFolder();
    ASSERT_FALSE(base.empty());
    // The base starts with the temp path and a fixed prefix.
    EXPECT_EQ(base.rfind(tmp + "/Pelvoranth-", 0), 0u) << base;
    struct stat st{};
    ASSERT_EQ(::stat(base.c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An empty key gets an empty name.
    EXPECT_EQ(m.NextSummaryFileName(""), "");
    m.SetClock([] { return At(2, 3, 14, 5, 9); });
    std::string a0 = m.NextSummaryFileName("a.wav");
    std::string a1 = m.NextSummaryFileName("a.wav");
    // Counting starts at 0 for each key.
    EXPECT_EQ(a0, base + "231459/0.sm");
    EXPECT_EQ(a1, base + "231459/1.sm");
    EXPECT_EQ(m.GetFolder("a.wav"), base + "231459/");
    EXPECT_TRUE(fs::is_directory(base + "231459"));
  }
  // Destroying the manager removed the whole base folder.
  EXPECT_FALSE(fs::exists(base));
}

TEST(TempFileMng, KeysNeverShareAFolder) {
  TempFileMng m(testenv::makeTempDir("tfm"));
  // Same second, and two times that read the same without separators
  // (14:01:15 and 14:11:05 both give "...14115").
  m.SetClock([] { return At(0, 1, 14, 1, 15); });
  std::string a = m.GetFolder("a");
  std::string b = m.GetFolder("b");
  m.SetClock([] { return At(0, 1, 14, 11, 5); });
  std::string c = m.GetFolder("c");
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(b, c);
  for (const std::string& f : {a, b, c}) EXPECT_TRUE(fs::is_directory(f)) << f;
  // Key c's counter starts at 0 although its time reads like those of a and b.
  EXPECT_TRUE(EndsWith(m.NextSummaryFileName("c"), "/0.sm"));
}

TEST(TempFileMng, TwoManagersKeepTheirOwnFolders) {
  std::string tmp = testenv::makeTempDir("tfm");
  auto first = std::make_unique<TempFileMng>(tmp);
  TempFileMng second(tmp);
  ASSERT_NE(first->BaseFolder(), second.BaseFolder());
  first->SetClock([] { return At(5, 6, 7, 8, 9); });
  second.SetClock([] { return At(5, 6, 7, 8, 9); });
  std::string f1 = first->NextSummaryFileName("k");
  std::string f2 = second.NextSummaryFileName("k");
  std::ofstream(f2) << "summary";
  // Destroying the first manager removes only its own folders, so the second manager's file
  // survives.
  first.reset();
  EXPECT_TRUE(fs::exists(f2));
  EXPECT_FALSE(fs::exists(fs::path(f1).parent_path()));
}

TEST(TempFileMng, DeletionFollowsNoLinks) {
  std::string tmp = testenv::makeTempDir("tfm");
  std::string outside = testenv::makeTempDir("outside");
  std::ofstream(outside + "/keep.txt") << "keep";
  std::string base;
  {
    TempFileMng m(tmp);
    base = m.BaseFolder();
    std::string folder = m.GetFolder("k");
    fs::create_directories(folder + "nested/deeper");
    std::ofstream(folder + "nested/deeper/x.sm") << "x";
    // One link points to a folder and one to a file, both outside the base. Removal must delete
    // the links and leave their targets in place.
    fs::create_directory_symlink(outside, folder + "link");
    fs::create_symlink(outside + "/keep.txt", folder + "filelink");
  }
  EXPECT_FALSE(fs::exists(base));
  EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
}

TEST(TempFileMng, MissingTempPathStillHandsOutNames) {
  TempFileMng m(testenv::root() + "/no/such/folder");
  EXPECT_EQ(m.BaseFolder(), "");
  std::string n0 = m.NextSummaryFileName("k");
  EXPECT_EQ(n0.rfind(testenv::root() + "/no/such/folder/Pelvoranth-", 0), 0u) << n0;
  EXPECT_TRUE(EndsWith(n0, "/0.sm"));
  EXPECT_TRUE(EndsWith(m.NextSummaryFileName("k"), "/1.sm"));
  // With no base folder, no key folder is created either.
  EXPECT_FALSE(fs::exists(fs::path(n0).parent_path()));
}
