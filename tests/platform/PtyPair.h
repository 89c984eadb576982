#pragma once
// A pseudo-terminal pair for serial-port tests: the slave node is registered
// in the process's port table (so ports open it by number), the test plays
// the far end on the master. Header-only; used by the platform and
// acquisition tests.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPortTable.h"

class PtyPair {
 public:
  PtyPair() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) return;
    slave = name;
    number = SerialPortTable::Global().Register(slave);
  }
  ~PtyPair() {
    if (number) SerialPortTable::Global().Unregister(number);
    CloseMaster();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master >= 0 && number > 0; }

  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }

  // Writes every byte on the far end (waits while the pty is full).
  bool Write(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(master, p + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd f{master, POLLOUT, 0};
        ::poll(&f, 1, 100);
      } else {
        return false;
      }
    }
    return true;
  }
  bool Write(const std::vector<uint8_t>& v) { return Write(v.data(), v.size()); }

  // Reads from the far end until n bytes came or the time is up.
  std::vector<uint8_t> Read(size_t n, int timeoutMs = 2000) {
    std::vector<uint8_t> out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd f{master, POLLIN, 0};
      if (::poll(&f, 1, static_cast<int>(left.count())) <= 0) continue;
      uint8_t buf[4096];
      size_t want = std::min(sizeof buf, n - out.size());
      ssize_t r = ::read(master, buf, want);
      if (r > 0)
        out.insert(out.end(), buf, buf + r);
      else if (r < 0 && errno != EAGAIN && errno != EINTR)
        break;
      else if (r == 0)
        break;
    }
    return out;
  }

  int master = -1;
  std::string slave;
  int number = 0;
};

// Polls cond every millisecond for at most timeoutMs; true once it holds.
template <class Cond>
bool WaitFor(Cond cond, int timeoutMs = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
