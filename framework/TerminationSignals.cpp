#include "framework/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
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

// How often the close looks again while a nested loop has not returned yet.
constexpr int kRetryMs = 20;

void OnSignal(int sig) {
  int saved = errno;
  char c = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
  errno = saved;
}

// Ends what runs a nested event loop: open menus, then modal boxes and
// dialogs (rejected, as Escape would). Each loop returns once the code that
// is running in it goes back to it.
void EndNestedLoops() {
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
}

// Closes the main window from the program's own message loop, once every
// nested loop has returned: nothing is deleted under code that still runs
// in one. Before and after the message loop, Run closes the window itself.
void CloseWhenLoopsReturn() {
  CWinApp* app = AfxGetApp();
  if (app && !app->InMessageLoop()) return;
  if (QThread::currentThread()->loopLevel() > 1) {
    EndNestedLoops();
    QTimer::singleShot(kRetryMs, QCoreApplication::instance(), &CloseWhenLoopsReturn);
    return;
  }
  CFrameWnd* main = AfxGetMainWnd();
  if (!main || !main->close()) QCoreApplication::quit();
}

void CloseProgram() {
  g_requested = true;
  EndNestedLoops();
  QTimer::singleShot(0, QCoreApplication::instance(), &CloseWhenLoopsReturn);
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
