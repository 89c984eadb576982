#include "framework/TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/FrameWnd.h"
#include "framework/WinApp.h"

namespace {

int g_fds[2] = {-1, -1};
bool g_requested = false;

void OnSignal(int sig) {
  int saved = errno;
  char c = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
  errno = saved;
}

void CloseProgram() {
  g_requested = true;
  // Modal boxes and dialogs first, so no nested loop keeps the program up.
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    modal->close();
  }
  CFrameWnd* main = AfxGetMainWnd();
  if (!main || !main->close()) QCoreApplication::quit();
}

}  // namespace

bool TerminationRequested() { return g_requested; }

bool InstallTerminationSignals() {
  if (g_fds[0] >= 0) return true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return false;
  auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buf[16];
    while (::read(g_fds[1], buf, sizeof buf) > 0) {
    }
    CloseProgram();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  // A file-size limit must not kill the program with a recording open: the
  // write then fails with EFBIG, and the writer reports it and keeps what it
  // has written.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0 &&
         ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}
