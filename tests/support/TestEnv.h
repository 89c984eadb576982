#pragma once
// A private environment for one test process: fresh HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR below one folder, removed at exit.

#include <string>
#include <vector>

namespace testenv {

// Makes the folders and sets the variables. Called once by the test mains.
void setUp();
// Removes the folder tree made by setUp().
void tearDown();

std::string root();        // the private folder itself
std::string home();        // $HOME
std::string configHome();  // $XDG_CONFIG_HOME
std::string tmpDir();      // $TMPDIR

// The repository's source folder and the build folder (set by CTest; falls
// back to the compile-time values when a test binary is run by hand).
std::string sourceDir();
std::string binaryDir();

// A new empty folder below root() for one test.
std::string makeTempDir(const std::string& prefix = "t");

// The rest of a scope runs in another working folder, restored at its end.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string m_previous;
};

// The names of a folder's entries, sorted (none for a missing folder).
std::vector<std::string> listFolder(const std::string& folder);

// Runs a shell command line of the test's own making; returns its exit status
// (-1 when it could not run). Output is captured into *out when given.
int runCommand(const std::string& commandLine, std::string* out = nullptr);

// True when the named program is on PATH.
bool haveProgram(const std::string& name);

// True under CI: the variable CI is set and not empty (as .ci/run and CI
// machines set it; the Makefile turns warnings into errors by the same test).
bool underCi();

}  // namespace testenv

// Ends a test that needs a peer (a program or module it checks against) that
// is missing: a skip on a developer's machine, a failure under CI, where the
// README's commands install every peer, so a missing one is a missing
// install step. Use in the test's body:
//   QV_REQUIRE_PEER(testenv::haveProgram("sox"), "sox");
#define QV_REQUIRE_PEER(present, what)                                         \
  do {                                                                         \
    if (!(present)) {                                                          \
      if (testenv::underCi()) GTEST_FAIL() << "peer missing under CI: " << what; \
      GTEST_SKIP() << "peer missing: " << what;                                \
    }                                                                          \
  } while (0)
