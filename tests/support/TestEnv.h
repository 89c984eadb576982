#pragma once
// A private environment for one test process: fresh HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR below one folder, removed at exit.

#include <string>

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

// Runs a shell command line of the test's own making; returns its exit status
// (-1 when it could not run). Output is captured into *out when given.
int runCommand(const std::string& commandLine, std::string* out = nullptr);

// True when the named program is on PATH.
bool haveProgram(const std::string& name);

}  // namespace testenv
