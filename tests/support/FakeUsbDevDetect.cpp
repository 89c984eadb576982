/*
 * Implements the udev-free test detector: the device list and the notice queue sit behind the
 * public mutex. Plug and Unplug change the list, queue a notice and write a byte into a
 * non-blocking pipe, whose read end the watcher polls until ReadNotifications drains it and takes
 * the queue.
 */
#include "FakeUsbDevDetect.h"

#include <fcntl.h>
#include <unistd.h>

FakeUsbDevDetect::FakeUsbDevDetect() {
  // When the pipe can't be made, both ends stay -1, so RegisterNotification reports failure and
  // QueueNotice writes no wake byte.
  if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) m_pipe[0] = m_pipe[1] = -1;
}

FakeUsbDevDetect::~FakeUsbDevDetect() {
  for (int fd : m_pipe)
    if (fd >= 0) ::close(fd);
}

int FakeUsbDevDetect::ReadNotifications(std::vector<std::pair<uint32_t, UsbDevBroadcast>>* out) {
  char drain[64];
  // The read end is non-blocking, so this drains every pending wake byte and stops when the pipe
  // is empty instead of waiting.
  while (m_pipe[0] >= 0 && ::read(m_pipe[0], drain, sizeof drain) > 0) {
  }
  std::lock_guard<std::mutex> g(lock);
  const int n = static_cast<int>(m_notices.size());
  out->insert(out->end(), m_notices.begin(), m_notices.end());
  m_notices.clear();
  return n;
}

bool FakeUsbDevDetect::ListDevices(std::vector<UsbDevInfo>* out) {
  std::lock_guard<std::mutex> g(lock);
  if (failList) {
    // Fails the way a refused listing would, with errno set so the caller can report it.
    errno = EACCES;
    return false;
  }
  out->insert(out->end(), present.begin(), present.end());
  return true;
}

void FakeUsbDevDetect::Add(const std::string& node, const char* vid, const char* pid) {
  std::lock_guard<std::mutex> g(lock);
  present.push_back({node, vid, pid});
}

void FakeUsbDevDetect::Remove(const std::string& node) {
  std::lock_guard<std::mutex> g(lock);
  for (size_t i = 0; i < present.size(); ++i)
    if (present[i].node == node) present.erase(present.begin() + static_cast<std::ptrdiff_t>(i));
}

void FakeUsbDevDetect::Plug(const std::string& node, const char* vid, const char* pid) {
  Add(node, vid, pid);
  QueueNotice(devchange::kArrival, {node, vid, pid});
}

// A removal notice no longer tells the parent's ids, as udev's does not.
void FakeUsbDevDetect::Unplug(const std::string& node) {
  Remove(node);
  QueueNotice(devchange::kRemoveComplete, {node, "", ""});
}

void FakeUsbDevDetect::QueueNotice(uint32_t event, const UsbDevInfo& device) {
  {
    std::lock_guard<std::mutex> g(lock);
    UsbDevBroadcast b;
    b.device = device;
    m_notices.emplace_back(event, b);
  }
  // The byte is written after the lock is released; one byte per notice is enough, since
  // ReadNotifications takes the whole queue on any wake.
  if (m_pipe[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t w = ::write(m_pipe[1], &wake, 1);
  }
}
