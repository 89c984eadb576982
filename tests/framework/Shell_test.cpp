/*
 * Tests the shell helpers with small sh scripts in temporary folders. They check that arguments
 * reach a started program unchanged as separate argv entries, that failed starts return the errno
 * value, and that opening a file runs whatever xdg-open is first on PATH. ShellPendingChildren
 * falling to 0 shows that each started child has been reaped.
 */
#include "framework/Shell.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "TestEnv.h"

namespace fs = std::filesystem;

namespace {
// Reads the whole file, or returns empty text if it cannot be opened.
std::string Read(const std::string& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// Writes an sh script and makes it executable with mode 0755.
void Script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
}
}  // namespace

TEST(Shell, StartsWithArgvAndNoShellAndReaps) {
  std::string dir = testenv::makeTempDir("shell");
  std::string out = dir + "/out.txt";
  Script(dir + "/prog", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$OUT\"\n");
  // The script writes to the path in OUT, which the child inherits through the environment.
  setenv("OUT", out.c_str(), 1);
  pid_t pid = 0;
  // Spaces, $(...) and a semicolon must arrive as three literal arguments. The file the $(...)
  // would create must not exist afterwards.
  ASSERT_EQ(ShellStartProgram(dir + "/prog", {"a b", "$(touch " + dir + "/evil)", ";x"}, &pid), 0);
  EXPECT_GT(pid, 0);
  QTRY_COMPARE_WITH_TIMEOUT(ShellPendingChildren(), 0, 5000);
  EXPECT_EQ(Read(out), "[a b][$(touch " + dir + "/evil)][;x]");
  EXPECT_FALSE(fs::exists(dir + "/evil"));
}

TEST(Shell, StartFailuresGiveTheErrorCode) {
  std::string dir = testenv::makeTempDir("shell");
  EXPECT_EQ(ShellStartProgram(dir + "/missing", {}), ENOENT);
  std::ofstream(dir + "/plain") << "not a program";
  ::chmod((dir + "/plain").c_str(), 0644);
  // Root ignores missing execute bits, so the EACCES check only runs for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(ShellStartProgram(dir + "/plain", {}), EACCES);
  }
  EXPECT_EQ(ShellStartProgram(dir, {}), EACCES);  // a folder
  // Failed starts leave no child to reap.
  EXPECT_EQ(ShellPendingChildren(), 0);
}

TEST(Shell, OpenFileChecksTheFileThenAsksTheOpener) {
  std::string dir = testenv::makeTempDir("open");
  std::string log = dir + "/opened.txt";
  Script(dir + "/xdg-open", "printf '%s' \"$1\" > " + log + "\n");
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Putting the folder first on PATH makes the opener found there the one ShellOpenFile runs.
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  // A missing file returns false and never runs the opener, so no log is written.
  EXPECT_FALSE(ShellOpenFile(dir + "/使用说明书.pdf"));
  EXPECT_FALSE(fs::exists(log));
  std::ofstream(dir + "/使用说明书.pdf") << "%PDF";
  EXPECT_TRUE(ShellOpenFile(dir + "/使用说明书.pdf"));
  QTRY_COMPARE_WITH_TIMEOUT(ShellPendingChildren(), 0, 5000);
  EXPECT_EQ(Read(log), dir + "/使用说明书.pdf");
  setenv("PATH", oldPath.c_str(), 1);
}
