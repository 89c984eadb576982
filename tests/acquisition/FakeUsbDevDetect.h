/*
 * A UsbDevDetect whose list of devices is set by the test through Add, Remove and failList instead
 * of being read from the system. The notification methods report nothing. The test thread can edit
 * present while a source calls ListDevices, so both sides take lock. Notice builds the broadcast a
 * test would send for one node.
 */
#pragma once
// A detector without udev: the test says which tty devices are present.

#include <cerrno>
#include <mutex>
#include <vector>

#include "acquisition/UsbDevDetect.h"

class FakeUsbDevDetect : public UsbDevDetect {
 public:
  bool RegisterNotification() override { return true; }
  int NotificationFd() const override { return -1; }
  int ReadNotifications(std::vector<std::pair<uint32_t, UsbDevBroadcast>>*) override { return 0; }
  bool ListDevices(std::vector<UsbDevInfo>* out) override {
    std::lock_guard<std::mutex> g(lock);
    if (failList) {
      // Gives a failing listing with EACCES so tests can see how the caller handles the error.
      errno = EACCES;
      return false;
    }
    // Appends to what out already holds and does not clear it first.
    out->insert(out->end(), present.begin(), present.end());
    return true;
  }
  void Add(const std::string& node, const char* vid = kUsbDevVendorId, const char* pid = kUsbDevProductId) {
    std::lock_guard<std::mutex> g(lock);
    present.push_back({node, vid, pid});
  }
  void Remove(const std::string& node) {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < present.size(); ++i)
      if (present[i].node == node) present.erase(present.begin() + static_cast<std::ptrdiff_t>(i));
  }

  std::mutex lock;
  std::vector<UsbDevInfo> present;
  bool failList = false;
};

inline UsbDevBroadcast Notice(const std::string& node, const char* vid = kUsbDevVendorId,
                              const char* pid = kUsbDevProductId) {
  UsbDevBroadcast b;
  b.device = {node, vid, pid};
  return b;
}
