/*
 * Builds one private folder per test process under TMPDIR and points HOME, the XDG variables and
 * TMPDIR into it, then deletes it at tearDown. The path getters and makeTempDir all derive from
 * the global root, so they mean something only between setUp and tearDown.
 */
#include "TestEnv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testenv {
namespace {

std::string g_root;

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

void makeDir(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
}

}  // namespace

void setUp() {
  // A second call keeps the first root, so the folders are made and the variables set only once.
  if (!g_root.empty()) return;
  std::string base = envOr("TMPDIR", "/tmp");
  std::string pattern = base + "/qvtest-XXXXXX";
  std::string buf = pattern;
  // mkdtemp fills in the six X's in place; if the TMPDIR base fails, /tmp is tried, and the
  // process aborts when neither works, since every later path depends on the root.
  if (!mkdtemp(buf.data())) {
    buf = "/tmp/qvtest-XXXXXX";
    if (!mkdtemp(buf.data())) std::abort();
  }
  g_root = buf;
  makeDir(home());
  makeDir(configHome());
  makeDir(g_root + "/data");
  makeDir(g_root + "/cache");
  makeDir(tmpDir());
  setenv("HOME", home().c_str(), 1);
  setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
  setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", g_root.c_str(), 1);
  setenv("TMPDIR", tmpDir().c_str(), 1);
  // An existing QT_QPA_PLATFORM is kept; otherwise Qt runs offscreen, without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void tearDown() {
  if (g_root.empty()) return;
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable first.
  for (auto it = fs::recursive_directory_iterator(g_root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are skipped so that only folders inside the tree are made writable, never a link's
    // target.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(g_root, ec);
  g_root.clear();
}

std::string root() { return g_root; }
std::string home() { return g_root + "/home"; }
std::string configHome() { return g_root + "/config"; }
std::string tmpDir() { return g_root + "/tmp"; }

std::string sourceDir() { return envOr("QUIVAREL_SOURCE_DIR", QUIVAREL_SOURCE_DIR_DEFAULT); }
std::string binaryDir() { return envOr("QUIVAREL_BINARY_DIR", QUIVAREL_BINARY_DIR_DEFAULT); }

WorkingFolder::WorkingFolder(const std::string& folder) {
  std::error_code ec;
  m_previous = fs::current_path(ec).string();
  // Without an error code this throws std::filesystem::filesystem_error when the folder can't be
  // entered.
  fs::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ec;
  fs::current_path(m_previous, ec);
}

std::vector<std::string> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string makeTempDir(const std::string& prefix) {
  std::string buf = g_root + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(buf.data())) return {};
  return buf;
}

int runCommand(const std::string& commandLine, std::string* out) {
  FILE* p = popen(commandLine.c_str(), "r");
  if (!p) return -1;
  char chunk[4096];
  size_t n;
  // All output is read even when out is null, so the command never blocks on a full pipe while
  // pclose waits for it.
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) {
    if (out) out->append(chunk, n);
  }
  int status = pclose(p);
  if (status == -1) return -1;
  // A command killed by a signal reports -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveProgram(const std::string& name) {
  return runCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

bool underCi() {
  return !envOr("CI", "").empty();
}

}  // namespace testenv
