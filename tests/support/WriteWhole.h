#pragma once
// Writes a whole buffer into a non-blocking descriptor that a test's feeder
// thread fills (a FIFO, the device end of a pseudo-terminal), waiting while
// the reader is behind and the descriptor is full: what the feeder sends is
// never cut. False when the write fails or stop is set meanwhile.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

inline bool WriteWhole(int fd, const void* data, size_t size, const std::atomic<bool>& stop) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    if (stop) return false;
    const ssize_t n = ::write(fd, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd f{fd, POLLOUT, 0};
    ::poll(&f, 1, 20);
  }
  return true;
}
