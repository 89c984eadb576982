/*
 * Starts child processes with posix_spawn and keeps their pids in a mutex-guarded list until they
 * are reaped. The public calls check the file first; Spawn then builds argv, spawns with the
 * inherited environment, records the pid and schedules a reap. The reap timer runs on the
 * application's event loop every 200 ms and schedules itself again while any child remains.
 * Without a QCoreApplication no timer runs, and children stay listed until ShellReapChildren is
 * called.
 */
#include "framework/Shell.h"

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::mutex g_lock;
std::vector<pid_t> g_children;

void ScheduleReap() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QTimer::singleShot(200, app, [] {
    ShellReapChildren();
    if (ShellPendingChildren() > 0) ScheduleReap();
  });
}

int Spawn(const std::string& program, const std::vector<std::string>& args, bool searchPath, pid_t* out) {
  std::vector<std::string> all;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which must outlive the spawn call.
  for (std::string& s : all) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = searchPath ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                      : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc;
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_children.push_back(pid);
  }
  if (out) *out = pid;
  ScheduleReap();
  return 0;
}

}  // namespace

int ShellStartProgram(const std::string& program, const std::vector<std::string>& args, pid_t* pid) {
  if (program.empty()) return ENOENT;
  // posix_spawn reports a failed exec; check first so the error is the file's.
  if (::access(program.c_str(), F_OK) != 0) return errno;
  if (::access(program.c_str(), X_OK) != 0) return errno;
  struct stat st{};
  if (::stat(program.c_str(), &st) != 0) return errno;
  // A directory can pass the X_OK check, so anything that is not a regular file is refused here.
  if (!S_ISREG(st.st_mode)) return EACCES;
  return Spawn(program, args, false, pid);
}

bool ShellOpenFile(const std::string& path) {
  // The desktop opener reports success for a missing file; check it here.
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return Spawn("xdg-open", {path}, true, nullptr) == 0;
}

int ShellPendingChildren() {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<int>(g_children.size());
}

void ShellReapChildren() {
  std::lock_guard<std::mutex> g(g_lock);
  for (auto it = g_children.begin(); it != g_children.end();) {
    int status = 0;
    pid_t r = ::waitpid(*it, &status, WNOHANG);
    // ECHILD means the pid is no longer this process's child, so it is dropped. A result of 0
    // means the child is still running and it stays listed.
    if (r == *it || (r < 0 && errno == ECHILD))
      it = g_children.erase(it);
    else
      ++it;
  }
}
