// Whole-program runs: the built quivarel, offscreen, with its own HOME,
// XDG_CONFIG_HOME and TMPDIR, ended by SIGTERM or SIGINT as a user's close.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestEnv.h"

// The test's own environment, which each child inherits except for the variables Program's
// constructor overrides.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// One folder tree per test from testenv::makeTempDir; the child gets home, config and tmp as HOME,
// XDG_CONFIG_HOME and TMPDIR, so its settings, data and temporary folders land inside the tree.
struct Sandbox {
  std::string root, home, config, tmp;
  explicit Sandbox(const std::string& name) {
    root = testenv::makeTempDir(name);
    home = root + "/home";
    config = root + "/config";
    tmp = root + "/tmp";
    for (const std::string& d : {home, config, tmp}) fs::create_directories(d);
  }
  // The path where the tests read and preset the settings.
  std::string settingsFile() const { return config + "/tamsordianzi/Quivarel.conf"; }
  // The data root the first run records as appdirtory; the second test expects it never to be
  // created when the settings name another root.
  std::string dataRoot() const { return home + "/Quivarel"; }
  // Lists the entries of tmp whose names start with "Pelvoranth-" (rfind at position 0 is a prefix
  // test); with the error_code overload a missing tmp yields an empty list instead of throwing.
  // Each running program is expected to own one such entry.
  std::vector<std::string> tempFolders() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(tmp, ec))
      if (e.path().filename().string().rfind("Pelvoranth-", 0) == 0) out.push_back(e.path().string());
    return out;
  }
};

// Spawns the binary once, in the constructor, and owns the child until wait reaps it; the
// destructor kills and reaps any child still unreaped, so a failed ASSERT does not leave a process
// running.
class Program {
 public:
  // s_runs counts over the whole test binary, so two Programs in one sandbox write stderr-1.txt
  // and stderr-2.txt instead of overwriting one log.
  explicit Program(const Sandbox& box) : m_log(box.root + "/stderr-" + std::to_string(++s_runs) + ".txt") {
    // Copying environ into a map makes the overrides below replace keys instead of adding
    // duplicate entries.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv(*e);
      auto eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["HOME"] = box.home;
    env["XDG_CONFIG_HOME"] = box.config;
    env["TMPDIR"] = box.tmp;
    env["XDG_RUNTIME_DIR"] = box.root;
    env["QT_QPA_PLATFORM"] = "offscreen";
    std::vector<std::string> envs;
    for (auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> envp;
    // envp points into the strings of envs, which must stay unchanged and alive until posix_spawn
    // returns; both are locals of this constructor.
    for (std::string& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string bin = testenv::binaryDir() + "/quivarel";
    std::vector<char*> argv = {bin.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only stderr is kept, truncated and with mode 0600; stdout goes to /dev/null.
    posix_spawn_file_actions_addopen(&fa, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // A nonzero return leaves m_started false, so the destructor neither kills nor waits.
    m_started = posix_spawn(&m_pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Program() {
    if (m_started && !m_reaped) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  bool started() const { return m_started; }
  void signal(int sig) const { ::kill(m_pid, sig); }
  // The exit status (-1 when it did not end by itself within the time).
  int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    // Polls with WNOHANG every 20 ms. A death by signal is reported as 128 plus the signal number,
    // as a shell does: death by SIGTERM (15) gives 143. A result of 0 therefore shows that the
    // program handled the signal and exited by itself.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      pid_t r = ::waitpid(m_pid, &status, WNOHANG);
      if (r == m_pid) {
        // Once reaped, the pid must not be killed or waited on again by the destructor.
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string log() const {
    std::ifstream in(m_log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  static inline int s_runs = 0;
  std::string m_log;
  pid_t m_pid = 0;
  bool m_started = false;
  bool m_reaped = false;
};

// Polls every 20 ms and checks once more after the deadline, so a condition that becomes true
// during the last sleep still counts.
bool WaitFor(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

// A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The [Settings] group of the settings file, key -> value.
std::map<std::string, std::string> SettingsGroup(const std::string& file) {
  // Strips a trailing \r for CRLF files; any line starting with '[' switches the group, and only
  // lines under [Settings] are kept. Each line is split at its first '=', and values stay raw
  // text, so escaped values compare as written.
  std::map<std::string, std::string> out;
  std::istringstream in(ReadFile(file));
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[Settings]";
      continue;
    }
    auto eq = line.find('=');
    if (inGroup && eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// The program counts as started once its temporary folder exists and all four subfolders exist
// under the given data root.
bool StartedUp(const Sandbox& box, const std::string& dataRoot) {
  if (box.tempFolders().empty()) return false;
  for (const char* sub : {"函数发生器", "示波器", "滤波器", "记录仪"})
    if (!fs::is_directory(dataRoot + "/" + sub)) return false;
  return true;
}

// Scans the child's stderr for sanitizer reports and undefined-behaviour runtime errors.
void ExpectCleanLog(const Program& p) {
  std::string log = p.log();
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

}  // namespace

TEST(Quivarel, FirstRunWritesDefaultsMakesFoldersAndCleansUp) {
  Sandbox box("first");
  Program p(box);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(WaitFor([&] { return StartedUp(box, box.dataRoot()); })) << p.log();
  std::vector<std::string> temp = box.tempFolders();
  // Exactly one temporary folder is expected per running program.
  ASSERT_EQ(temp.size(), 1u);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0) << p.log();
  ExpectCleanLog(p);
  EXPECT_FALSE(fs::exists(temp[0]));

  // Comparing whole maps means any extra or missing key fails, not only a wrong value.
  std::map<std::string, std::string> s = SettingsGroup(box.settingsFile());
  std::map<std::string, std::string> expected = {
      {"appdirtory", box.dataRoot()},
      {"hsffiledirtory", "函数发生器"},
      {"sbqfiledirtory", "示波器"},
      {"sbqfilterfiledirtory", "滤波器"},
      {"jlyfiledirtory", "记录仪"},
      {"HsfShengKaJiaoZhunEn", "1"},
      {"HsfShengKaJiaoZhunSampleValue", "32767"},
      {"HsfShengKaJiaoZhunRealValue", "1000"},
      {"rfd", "4"},
      {"usbvendorname", "tamsordianzi"},
  };
  EXPECT_EQ(s, expected);
}

// Presets settings whose appdirtory points elsewhere; the run must create its subfolders there,
// keep existing files and leave the default data root alone.
TEST(Quivarel, SecondRunKeepsPresetRootAndWritesNothing) {
  Sandbox box("second");
  std::string root = box.root + "/elsewhere";
  fs::create_directories(box.config + "/tamsordianzi");
  {
    std::ofstream out(box.settingsFile());
    out << "[Settings]\n"
        << "HsfShengKaJiaoZhunEn=0\nHsfShengKaJiaoZhunRealValue=1000\nHsfShengKaJiaoZhunSampleValue=32767\n"
        << "appdirtory=" << root << "\n"
        << "hsffiledirtory=\\\\函数发生器\njlyfiledirtory=记录仪\nrfd=4\nsbqfiledirtory=示波器\n"
        << "sbqfilterfiledirtory=滤波器\nusbvendorname=tamsordianzi\n";
  }
  fs::create_directories(root + "/示波器");
  std::ofstream(root + "/示波器/keep.txt") << "data";
  // The run saves its workspace (bars, panes, look) beside the settings;
  // the settings themselves stay as they were, to the byte.
  auto before = SettingsGroup(box.settingsFile());

  Program p(box);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(WaitFor([&] { return StartedUp(box, root); })) << p.log();
  // SIGINT is the other way a user's close arrives.
  p.signal(SIGINT);
  EXPECT_EQ(p.wait(), 0) << p.log();
  ExpectCleanLog(p);
  EXPECT_EQ(SettingsGroup(box.settingsFile()), before);
  EXPECT_TRUE(fs::exists(root + "/示波器/keep.txt"));
  EXPECT_FALSE(fs::exists(box.dataRoot()));
  EXPECT_TRUE(box.tempFolders().empty());
}

TEST(Quivarel, TwoProgramsKeepTheirOwnTemporaryFolders) {
  Sandbox box("two");
  Program a(box);
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(WaitFor([&] { return StartedUp(box, box.dataRoot()); })) << a.log();
  std::vector<std::string> first = box.tempFolders();
  Program b(box);
  ASSERT_TRUE(b.started());
  // The second folder is whichever entry differs from the first program's.
  ASSERT_TRUE(WaitFor([&] { return box.tempFolders().size() == 2; })) << b.log();
  std::string second;
  for (const std::string& f : box.tempFolders())
    if (f != first[0]) second = f;
  // The marker shows that the first program's shutdown removes only its own folder.
  std::ofstream(second + "/marker") << "x";
  a.signal(SIGTERM);
  EXPECT_EQ(a.wait(), 0) << a.log();
  EXPECT_FALSE(fs::exists(first[0]));
  EXPECT_TRUE(fs::exists(second + "/marker"));
  b.signal(SIGTERM);
  EXPECT_EQ(b.wait(), 0) << b.log();
  EXPECT_FALSE(fs::exists(second));
  ExpectCleanLog(a);
  ExpectCleanLog(b);
}

TEST(Quivarel, AFileSizeSignalDoesNotEndTheProgram) {
  Sandbox box("filesize");
  Program p(box);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(WaitFor([&] { return StartedUp(box, box.dataRoot()); })) << p.log();
  // The default action of SIGXFSZ ends the process; the program must survive it and still exit
  // with 0 on SIGTERM. The 200 ms pause gives the first signal time to be delivered.
  p.signal(SIGXFSZ);  // what a write past RLIMIT_FSIZE raises
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0) << p.log();
  ExpectCleanLog(p);
}

TEST(Quivarel, TerminationDuringAStartUpMessageBoxStillShutsDown) {
  Sandbox box("blocked");
  // The settings folder is a regular file: start-up shows a modal box.
  std::ofstream(box.config + "/tamsordianzi") << "not a folder";
  Program p(box);
  ASSERT_TRUE(p.started());
  // Only the temporary folder is waited for, because the data folders are not expected while
  // start-up is blocked.
  ASSERT_TRUE(WaitFor([&] { return !box.tempFolders().empty(); })) << p.log();
  std::string temp = box.tempFolders()[0];
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the box come up
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0) << p.log();
  ExpectCleanLog(p);
  // The temporary folder is removed even though start-up never finished.
  EXPECT_FALSE(fs::exists(temp));
}
