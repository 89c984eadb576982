/*
 * Starts a private PulseAudio server as a child process and points this process's ALSA and
 * PulseAudio clients at it. Start writes an asoundrc and sets ALSA_CONFIG_PATH and PULSE_SERVER,
 * builds the server's environment and arguments, then forks and execs pulseaudio with its output
 * going to the log. It then polls until the socket accepts connections and "pactl info" names the
 * bench sink and its monitor as defaults. The destructor ends the server, and Log and Pactl read
 * its log and query it over the same socket.
 */
#include "PulseBench.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "TestEnv.h"

// The server inherits a copy of this process's environment, with only the overrides below changed.
extern char** environ;

namespace {

// Returns the whole file as one string; used to attach the server's log to failure messages.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A successful connect means the server is listening; the descriptor is closed either way. copy
// leaves the last byte of sun_path zero, so the path stays terminated.
bool SocketAnswers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// Ready() reports exactly what Start returned; on false, m_failure holds the reason.
PulseBench::PulseBench(const std::string& folder) : m_folder(folder) { m_ready = Start(); }

bool PulseBench::Start() {
  namespace fs = std::filesystem;
  for (const char* sub : {"run", "state", "home", "config"}) fs::create_directories(m_folder + "/" + sub);
  m_socket = m_folder + "/run/native";
  m_log = m_folder + "/pulseaudio.log";
  // The path plus its terminating zero must fit in sun_path, or SocketAnswers would try a
  // truncated address.
  if (m_socket.size() >= sizeof(sockaddr_un::sun_path)) {
    m_failure = "socket path too long: " + m_socket;
    return false;
  }
  const std::string server = "unix:" + m_socket;

  // This process's ALSA: "default" is the pulse plugin on this server.
  {
    std::ofstream rc(m_folder + "/asoundrc");
    rc << "pcm.!default {\n  type pulse\n  server \"" << server << "\"\n}\n"
       << "ctl.!default {\n  type pulse\n  server \"" << server << "\"\n}\n";
  }
  // ALSA_CONFIG_PATH replaces ALSA's search list, so alsa.conf is named first and the asoundrc
  // after it, where it overrides "default"; this must happen before the process first uses ALSA.
  const std::string alsaPath = std::string(snd_config_topdir()) + "/alsa.conf:" + m_folder + "/asoundrc";
  setenv("ALSA_CONFIG_PATH", alsaPath.c_str(), 1);
  setenv("PULSE_SERVER", server.c_str(), 1);

  // The server's own environment.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv(*e);
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env.erase("PULSE_SERVER");
  env["HOME"] = m_folder + "/home";
  env["XDG_CONFIG_HOME"] = m_folder + "/config";
  env["XDG_RUNTIME_DIR"] = m_folder + "/run";
  env["PULSE_RUNTIME_PATH"] = m_folder + "/run";
  env["PULSE_STATE_PATH"] = m_folder + "/state";
  std::vector<std::string> envs;
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  // envp is built only after envs is complete, because growing envs could move short strings'
  // buffers and leave stale pointers.
  std::vector<char*> envp;
  for (std::string& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = {"pulseaudio",
                                   "-n",
                                   "--daemonize=no",
                                   "--exit-idle-time=-1",
                                   "--disallow-exit",
                                   "--use-pid-file=no",
                                   "--realtime=no",
                                   "--high-priority=no",
                                   "--log-target=stderr",
                                   "-L",
                                   "module-native-protocol-unix socket=" + m_socket + " auth-anonymous=1",
                                   "-L",
                                   "module-null-sink sink_name=bench rate=48000 channels=2"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The server ends with this process, however it ends (an aborted test
  // leaves no server behind): a death signal set in the child before exec.
  std::string program;
  // execve does not search PATH, so the shell resolves the program's full path; the trailing
  // newline is stripped below.
  if (testenv::runCommand("command -v pulseaudio", &program) != 0 || program.empty()) {
    m_failure = "pulseaudio not found";
    return false;
  }
  while (!program.empty() && (program.back() == '\n' || program.back() == ' ')) program.pop_back();
  // Captured before fork, so the child can tell whether its parent died before the death signal
  // was armed.
  const pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    // Only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent is already gone, the death signal would never arrive, so the child gives up.
    if (::getppid() != parent) ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (m_pid < 0) {
    m_failure = "pulseaudio could not be started";
    return false;
  }

  // Up when the socket answers and the server names the null sink and its
  // monitor as the defaults.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 50 ms for up to 20 s. A child that has already exited is reaped and reported with
  // its log.
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
      m_failure = "pulseaudio ended at start-up:\n" + Log();
      return false;
    }
    if (SocketAnswers(m_socket)) {
      const std::string info = Pactl("info");
      if (info.find("Default Sink: bench\n") != std::string::npos &&
          info.find("Default Source: bench.monitor\n") != std::string::npos)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  m_failure = "pulseaudio did not answer:\n" + Log();
  return false;
}

PulseBench::~PulseBench() {
  // m_pid is -1 when the server never started or was reaped during start-up.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  // 250 tries × 20 ms gives the server 5 s to exit on SIGTERM before it is killed.
  for (int i = 0; i < 250; ++i) {
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
}

std::string PulseBench::Log() const { return ReadAll(m_log); }

// stderr is merged into the output, and that output is returned whatever pactl's exit status.
std::string PulseBench::Pactl(const std::string& args) const {
  std::string out;
  testenv::runCommand("pactl --server=unix:" + m_socket + " " + args + " 2>&1", &out);
  return out;
}
