/*
 * Opens a tty node raw and non-blocking and sets it up through termios2. A process-wide set of
 * device numbers refuses a second object on the same device. Each open port runs one monitor
 * thread that polls a quit eventfd, a wake eventfd and the port. When bytes arrive it calls the
 * callback with COMM_NOTIFY_RECEIVE, backing off when the callback takes nothing, and it reports
 * COMM_NOTIFY_IDLE once after a quiet time. Read and Write each run under their own lock. Close
 * sets the quit flag, signals the quit eventfd and joins the monitor, then takes the read, write
 * and wake locks before closing the descriptors.
 */
#include "platform/SerialPort.h"

// termios2 (any baud rate through BOTHER) comes from the kernel headers, which
// cannot be mixed with the C library's <termios.h>; this file uses only them.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>

#include "platform/Log.h"
#include "platform/SerialPortTable.h"

namespace {

// How long the monitor leaves the port alone after a callback that took
// nothing of what had arrived (poll is level-triggered and would spin).
constexpr int kUntakenBackoffMs = 10;

// Steady-clock nanoseconds are used for receive times and idle deadlines, so changes to the wall
// clock do not move them.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Device numbers of the ports open in this process: TIOCEXCL does not hold
// against root, so two objects of ours never share one port.
std::mutex g_openLock;
std::set<uint64_t> g_openDevices;

struct StandardRate {
  int32_t baud;
  unsigned code;
};
// A baud rate missing from this table is set through BOTHER with the exact speed.
constexpr StandardRate kStandardRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

// Raw mode with the line settings; the baud rate through BOTHER when it has
// no B-constant (43000, 56000, ...).
void ApplyLineSettings(struct termios2* t, const SerialLineSettings& s) {
  // All input processing is cleared so that bytes pass through unchanged; INPCK is set again below
  // when a parity is chosen.
  t->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t->c_oflag &= ~OPOST;
  t->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Clears the speed field for output and also for input (shifted by IBSHIFT) before the new code
  // is ORed in.
  t->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  t->c_cflag |= CLOCAL | CREAD | TermiosControlFlags(s);
  if (s.parity != serialparity::None) t->c_iflag |= INPCK;
  unsigned code = BOTHER;
  // Example: 115200 finds B115200; 43000 finds nothing and keeps BOTHER, with c_ospeed set to
  // 43000.
  for (const StandardRate& r : kStandardRates)
    if (r.baud == s.baud) code = r.code;
  t->c_cflag |= code;  // input speed bits stay 0: same as output
  t->c_ispeed = static_cast<speed_t>(s.baud);
  t->c_ospeed = static_cast<speed_t>(s.baud);
  // A read returns as soon as one byte is there; with O_NONBLOCK an empty port gives EAGAIN, which
  // Read turns into 0.
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

}  // namespace

// A byte size outside 5 to 7 maps to CS8. Mark and Space add CMSPAR (stick parity), and Mark
// additionally sets PARODD.
uint32_t TermiosControlFlags(const SerialLineSettings& s) {
  uint32_t f = 0;
  switch (s.byteSize) {
    case 5: f |= CS5; break;
    case 6: f |= CS6; break;
    case 7: f |= CS7; break;
    default: f |= CS8; break;
  }
  switch (s.parity) {
    case serialparity::Odd: f |= PARENB | PARODD; break;
    case serialparity::Even: f |= PARENB; break;
    case serialparity::Mark: f |= PARENB | CMSPAR | PARODD; break;
    case serialparity::Space: f |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stopBits == serialstopbits::Two) f |= CSTOPB;
  return f;
}

// OneAndHalf (code 1) and parity codes above 4 fail this check.
bool IsSupportedLineSetting(const SerialLineSettings& s) {
  return s.baud > 0 && s.byteSize >= 5 && s.byteSize <= 8 && s.parity <= serialparity::Space &&
         (s.stopBits == serialstopbits::One || s.stopBits == serialstopbits::Two);
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

void SerialPort::SetNotify(CommNotifyCallback callback, void* user) {
  std::lock_guard<std::mutex> g(m_openLock);
  // Ignored while open, because the monitor thread reads m_callback and m_user without a lock.
  if (m_fd.load() >= 0) return;
  m_callback = callback;
  m_user = user;
}

bool SerialPort::Open(int port, int32_t baud, uint8_t parity, uint8_t byteSize, uint8_t stopBits) {
  if (port < SerialPortTable::kFirstPort || port > SerialPortTable::kLastPort) {
    errno = EINVAL;
    return false;
  }
  std::string node = SerialPortTable::Global().NodeOf(port);
  // The table is rescanned only when the number is unknown, and it is looked up just once more
  // after that.
  if (node.empty() && SerialPortTable::Global().Refresh()) node = SerialPortTable::Global().NodeOf(port);
  if (node.empty()) {
    errno = ENOENT;
    return false;
  }
  return OpenNode(node, SerialLineSettings{baud, parity, byteSize, stopBits});
}

bool SerialPort::OpenNode(const std::string& node, const SerialLineSettings& settings) {
  std::lock_guard<std::mutex> g(m_openLock);
  // A monitor that is still joinable (Close was called from the callback) keeps the object busy
  // until a Close from another thread finishes.
  if (m_fd.load() >= 0 || m_monitor.joinable()) {
    errno = EBUSY;
    return false;
  }
  if (!IsSupportedLineSetting(settings)) {
    errno = EINVAL;
    return false;
  }
  int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  auto fail = [&](int err) {
    ::close(fd);
    errno = err;
    return false;
  };
  struct stat st {};
  // Only character devices pass; a regular file or directory is refused with ENOTTY.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return fail(ENOTTY);
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return fail(errno);
  if (::ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  ApplyLineSettings(&t, settings);
  if (::ioctl(fd, TCSETS2, &t) != 0) return fail(errno);
  ::ioctl(fd, TCFLSH, TCIOFLUSH);
  {
    std::lock_guard<std::mutex> og(g_openLock);
    // The device number is claimed only after the port is fully configured; when another object of
    // this process holds it, the new descriptor is closed and EBUSY is returned.
    if (!g_openDevices.insert(st.st_rdev).second) return fail(EBUSY);
  }
  m_device = st.st_rdev;
  m_quitFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_node = node;
  m_quit = false;
  m_hungUp = false;
  m_idleMs = 0;
  m_lastRxNs = NowNs();
  // m_fd is stored before the eventfd check because ReleaseDescriptors erases the device number
  // only when m_fd is valid; this way the failure path also frees the claim made above.
  m_fd = fd;
  if (m_quitFd < 0 || m_wakeFd < 0) {
    int err = errno;
    ReleaseDescriptors();
    errno = err;
    return false;
  }
  try {
    // A failure to create the thread arrives as std::system_error and is reported as EAGAIN, with
    // the descriptors released.
    m_monitor = std::thread(&SerialPort::MonitorLoop, this);
  } catch (const std::system_error&) {
    ReleaseDescriptors();
    errno = EAGAIN;
    return false;
  }
  return true;
}

void SerialPort::ReleaseDescriptors() {
  // exchange ensures that only one caller closes the descriptor and erases the device number.
  int fd = m_fd.exchange(-1);
  if (fd >= 0) {
    ::close(fd);
    std::lock_guard<std::mutex> og(g_openLock);
    g_openDevices.erase(m_device);
  }
  if (m_quitFd >= 0) ::close(m_quitFd);
  if (m_wakeFd >= 0) ::close(m_wakeFd);
  m_quitFd = m_wakeFd = -1;
}

void SerialPort::Close() {
  std::lock_guard<std::mutex> g(m_openLock);
  if (!m_monitor.joinable() && m_fd.load() < 0) return;
  m_quit = true;
  if (m_quitFd >= 0) {
    uint64_t one = 1;
    (void)!::write(m_quitFd, &one, sizeof one);
  }
  if (m_monitor.joinable()) {
    if (m_monitor.get_id() == std::this_thread::get_id()) return;  // from the callback: finished later
    m_monitor.join();
  }
  // A writer waiting for output space has seen the quit event and left.
  std::lock_guard<std::mutex> rg(m_readLock);
  // Holding all three locks waits out any Read, Write or ArmIdleNotify in progress, so none of
  // them uses a descriptor after it is closed.
  std::lock_guard<std::mutex> wg(m_writeLock);
  std::lock_guard<std::mutex> kg(m_wakeLock);
  ReleaseDescriptors();
}

void SerialPort::ArmIdleNotify(int ms) {
  // A negative value disarms, as 0 does.
  m_idleMs = ms > 0 ? ms : 0;
  std::lock_guard<std::mutex> g(m_wakeLock);  // m_wakeFd stays valid
  // The write wakes the monitor so it recomputes its poll timeout; m_lastRxNs is not reset, so the
  // deadline still counts from the last byte Read took.
  if (m_wakeFd >= 0) {
    uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
  }
}

int64_t SerialPort::Read(void* buffer, int64_t maximum) {
  std::lock_guard<std::mutex> g(m_readLock);
  int fd = m_fd.load();
  if (fd < 0) return -1;
  // A maximum of 0 or less returns 0 without touching the port.
  if (maximum <= 0) return 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, static_cast<size_t>(maximum));
    if (n > 0) {
      // The monitor compares m_bytesTaken before and after a callback to see whether the callback
      // took anything.
      m_bytesTaken += static_cast<uint64_t>(n);
      m_lastRxNs = NowNs();
      return n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    // End of file or EIO: the far end is gone.
    MarkHungUp(n == 0 ? "end of file" : "read error");
    // End of file returns 0, like an empty port, but marks the port hung up; IsHungUp tells the
    // two apart.
    return n == 0 ? 0 : -1;
  }
}

int64_t SerialPort::Write(const void* data, int64_t length) {
  std::lock_guard<std::mutex> g(m_writeLock);
  int fd = m_fd.load();
  // Once Close has begun, new writes return -1 at once.
  if (fd < 0 || m_quit) return -1;
  const auto* p = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(length - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Waits without a time limit for output space, but also on the quit eventfd, so Close ends
      // the wait.
      pollfd fds[2] = {{fd, POLLOUT, 0}, {m_quitFd, POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      // A poll failure or a quit signal returns the bytes written so far.
      if (r < 0 || fds[1].revents != 0) break;
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        Log(LogCategory::Serial, "%s: hung up during a write; %lld of %lld bytes written", m_node.c_str(),
            static_cast<long long>(done), static_cast<long long>(length));
        break;
      }
      continue;
    }
    // Any other write error ends the loop and returns the count written so far, which is 0 when
    // the first write already fails.
    break;
  }
  return done;
}

bool SerialPort::GetLineSettings(SerialLineSettings* out) const {
  int fd = m_fd.load();
  struct termios2 t {};
  if (!out || fd < 0 || ::ioctl(fd, TCGETS2, &t) != 0) return false;
  // The baud rate is read back from the output speed field; the input speed is not consulted.
  out->baud = static_cast<int32_t>(t.c_ospeed);
  switch (t.c_cflag & CSIZE) {
    case CS5: out->byteSize = 5; break;
    case CS6: out->byteSize = 6; break;
    case CS7: out->byteSize = 7; break;
    default: out->byteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB))
    out->parity = serialparity::None;
  else if (t.c_cflag & CMSPAR)
    out->parity = (t.c_cflag & PARODD) ? serialparity::Mark : serialparity::Space;
  else
    out->parity = (t.c_cflag & PARODD) ? serialparity::Odd : serialparity::Even;
  out->stopBits = (t.c_cflag & CSTOPB) ? serialstopbits::Two : serialstopbits::One;
  return true;
}

void SerialPort::MarkHungUp(const char* why) {
  // exchange makes only the first caller log, whether it is Read or the monitor.
  if (!m_hungUp.exchange(true))
    Log(LogCategory::Serial, "%s: hung up (%s); nothing more is read from it", m_node.c_str(), why);
}

void SerialPort::Notify(int code) {
  if (m_callback) m_callback(m_user, code, this, 0);
}

bool SerialPort::BytesWaiting(int fd) const {
  // After a hang-up this reports false, so the idle notice can still fire.
  if (m_hungUp) return false;
  pollfd f{fd, POLLIN, 0};
  return ::poll(&f, 1, 0) > 0 && (f.revents & POLLIN);
}

void SerialPort::MonitorLoop() {
  bool backoff = false;
  // Reading m_fd once is enough, because Close closes the descriptor only after this thread has
  // been joined.
  const int fd = m_fd.load();
  while (!m_quit) {
    int timeout = backoff ? kUntakenBackoffMs : -1;
    const int idle = m_idleMs.load();
    if (idle > 0) {
      // Rounds up to whole milliseconds so poll never wakes before the deadline. Example: with
      // idle 100 ms and the last byte 30.2 ms ago, 69.8 ms are left, and poll waits 70 ms.
      int64_t left = (m_lastRxNs.load() + int64_t(idle) * 1000000 - NowNs() + 999999) / 1000000;
      int t = left < 0 ? 0 : static_cast<int>(left);
      timeout = timeout < 0 ? t : std::min(timeout, t);
    }
    const bool watchPort = !backoff && !m_hungUp;
    // poll ignores a negative descriptor, so the port is not watched during a backoff or after a
    // hang-up.
    pollfd fds[3] = {{m_quitFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {watchPort ? fd : -1, POLLIN, 0}};
    int r = ::poll(fds, 3, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (m_quit || fds[0].revents != 0) break;
    // The wake counter is drained so that the level-triggered poll does not return again at once.
    if (fds[1].revents != 0) {
      uint64_t v;
      (void)!::read(m_wakeFd, &v, sizeof v);
    }
    // A timeout ends the 10 ms backoff, so the next round watches the port again.
    if (r == 0) backoff = false;
    const short ev = fds[2].revents;
    if (ev & POLLIN) {
      uint64_t before = m_bytesTaken.load();
      Notify(COMM_NOTIFY_RECEIVE);
      // Backs off only when the callback took no byte and the port is still up.
      backoff = m_bytesTaken.load() == before && !m_hungUp;
    } else if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkHungUp((ev & POLLHUP) ? "the far end closed or the device went away" : "port error");
    }
    // Quiet means nothing came, not only that nothing was read: bytes that
    // arrived while the receiver was busy are read first.
    int armed = m_idleMs.load();
    // The idle notice fires once. The compare-and-swap sets 0 only when the armed value is
    // unchanged, so a concurrent ArmIdleNotify with a new value is kept.
    if (armed > 0 && NowNs() >= m_lastRxNs.load() + int64_t(armed) * 1000000 && !BytesWaiting(fd) &&
        m_idleMs.compare_exchange_strong(armed, 0))
      Notify(COMM_NOTIFY_IDLE);
  }
}
