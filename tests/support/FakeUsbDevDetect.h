#pragma once
// A detector without udev for the tests: the test says which tty devices are
// present, and plugging or unplugging one also queues the arrival or removal
// notice on the detector's descriptor (a pipe), as udev's monitor would, so
// that a UsbDevWatch hands it to the device manager from the event loop.

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/UsbDevDetect.h"

class FakeUsbDevDetect : public UsbDevDetect {
 public:
  FakeUsbDevDetect();
  ~FakeUsbDevDetect() override;

  bool RegisterNotification() override { return m_pipe[0] >= 0; }
  int NotificationFd() const override { return m_pipe[0]; }
  // Takes the queued notices (and the descriptor's wake bytes).
  int ReadNotifications(std::vector<std::pair<uint32_t, UsbDevBroadcast>>* out) override;
  bool ListDevices(std::vector<UsbDevInfo>* out) override;

  // Present or not, without a notice.
  void Add(const std::string& node, const char* vid = kUsbDevVendorId, const char* pid = kUsbDevProductId);
  void Remove(const std::string& node);
  // Present or not, with the notice udev would send.
  void Plug(const std::string& node, const char* vid = kUsbDevVendorId, const char* pid = kUsbDevProductId);
  void Unplug(const std::string& node);
  // Queues a notice (any device, any event) and wakes the descriptor.
  void QueueNotice(uint32_t event, const UsbDevInfo& device);

  std::mutex lock;
  std::vector<UsbDevInfo> present;
  bool failList = false;

 private:
  std::vector<std::pair<uint32_t, UsbDevBroadcast>> m_notices;  // lock
  int m_pipe[2] = {-1, -1};
};

inline UsbDevBroadcast Notice(const std::string& node, const char* vid = kUsbDevVendorId,
                              const char* pid = kUsbDevProductId) {
  UsbDevBroadcast b;
  b.device = {node, vid, pid};
  return b;
}
