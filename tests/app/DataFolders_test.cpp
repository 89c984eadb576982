/*
 * Tests JoinDataFolder, which joins a stored folder value onto the data root, and
 * CreateDefaultFolders. The latter reads the root and four subfolder names from a CRegKeyClass key
 * and creates whatever is missing. Each Folders helper gives a test its own key, filled with the
 * four subfolder values, and a fresh temporary base folder.
 */
#include "app/DataFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/CRegKeyClass.h"
#include "TestEnv.h"

TEST(DataFolders, JoinDataFolder) {
  struct Case {
    const char* root;
    const char* value;
    const char* joined;
  } cases[] = {
      {"/home/u/Quivarel", "函数发生器", "/home/u/Quivarel/函数发生器"},
      {"/home/u/Quivarel", "\\函数发生器", "/home/u/Quivarel/函数发生器"},  // written by the Windows version
      {"/home/u/Quivarel/", "/示波器", "/home/u/Quivarel/示波器"},
      {"/home/u/Quivarel", "/mnt/data/scope", "/mnt/data/scope"},           // absolute: as it is
      {"/home/u/Quivarel", "sub\\dir", "/home/u/Quivarel/sub/dir"},
      {"/home/u/Quivarel", ".", "/home/u/Quivarel"},
      {"/home/u/Quivarel", "", ""},  // no folder
  };
  // Backslashes become slashes, a leading separator is dropped, an absolute value is kept as it
  // is, and an empty value gives an empty path.
  for (const Case& c : cases)
    EXPECT_EQ(JoinDataFolder(QString::fromUtf8(c.root), QString::fromUtf8(c.value)), QString::fromUtf8(c.joined))
        << c.value;
}

namespace {
struct Folders {
  CRegKeyClass key;
  QString base;
  // Creates the key file and its folder before writing. The oscilloscope value starts with a
  // backslash, as written by the Windows version.
  explicit Folders(const QString& app) : key("Software\\qvfolders\\" + app + "\\Settings") {
    QDir().mkpath(QFileInfo(key.FileName()).absolutePath());
    QFile f(key.FileName());
    f.open(QIODevice::WriteOnly | QIODevice::Append);
    base = QString::fromStdString(testenv::makeTempDir("folders"));
    key.WriteString("函数发生器", "hsffiledirtory");
    key.WriteString("\\示波器", "sbqfiledirtory");
    key.WriteString("滤波器", "sbqfilterfiledirtory");
    key.WriteString("记录仪", "jlyfiledirtory");
  }
};
}  // namespace

TEST(DataFolders, CreatesRootAndSubFoldersOnlyWhenMissing) {
  Folders f("Create");
  QString root = f.base + "/Quivarel";
  f.key.WriteString(root, "appdirtory");
  QDir().mkpath(root + "/示波器");
  QFile keep(root + "/示波器/keep");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  // The folder that already exists is kept with its content; the other three are created.
  EXPECT_TRUE(CreateDefaultFolders(f.key));
  for (const char* sub : {"函数发生器", "示波器", "滤波器", "记录仪"})
    EXPECT_TRUE(QFileInfo(root + "/" + QString::fromUtf8(sub)).isDir()) << sub;
  EXPECT_TRUE(QFile::exists(root + "/示波器/keep"));
  // A second run, with everything already there, still succeeds.
  EXPECT_TRUE(CreateDefaultFolders(f.key));
}

TEST(DataFolders, OneBlockedFolderFailsButTheOthersAreMade) {
  Folders f("Blocked");
  QString root = f.base + "/Quivarel";
  f.key.WriteString(root, "appdirtory");
  QDir().mkpath(root);
  QFile blocker(root + "/示波器");  // a regular file where a folder belongs
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Reports failure but still creates the other three folders.
  EXPECT_FALSE(CreateDefaultFolders(f.key));
  EXPECT_TRUE(QFileInfo(root + "/函数发生器").isDir());
  EXPECT_TRUE(QFileInfo(root + "/滤波器").isDir());
  EXPECT_TRUE(QFileInfo(root + "/记录仪").isDir());
}

TEST(DataFolders, RootIsMadeOneLevelOnly) {
  Folders f("Deep");
  QString root = f.base + "/missing/Quivarel";
  f.key.WriteString(root, "appdirtory");
  // Only the root's last level is created: with its parent missing the call fails and creates
  // nothing.
  EXPECT_FALSE(CreateDefaultFolders(f.key));
  EXPECT_FALSE(QFileInfo::exists(f.base + "/missing"));
}
