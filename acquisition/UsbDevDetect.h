#pragma once
// Finds the USB acquisition devices: tty devices whose USB parent is
// 0483:5740 (a virtual serial port), through libudev. Lists the present ones
// (start-up), and watches udev for arrivals and removals: the monitor's
// descriptor is read on the UI thread (a socket notifier in the application
// layer), and every event becomes a device-change notice for the device
// manager. The udev access is virtual, so tests put a fake detector behind
// the same interface; the rules (which devices, which port number, how many)
// are not.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct udev;
struct udev_monitor;

namespace devchange {
constexpr uint32_t kArrival = 0x8000;         // a device arrived
constexpr uint32_t kRemoveComplete = 0x8004;  // a device is gone
constexpr uint32_t kDevTypeDeviceInterface = 5;
}  // namespace devchange

// The USB ids of the family's virtual serial port.
constexpr const char* kUsbDevVendorId = "0483";
constexpr const char* kUsbDevProductId = "5740";

// One tty device: its node (the instance id) and its USB parent's ids
// (empty when it has none, or when a removal no longer tells them).
struct UsbDevInfo {
  std::string node;
  std::string vendorId;
  std::string productId;
};

// A device-change notice.
struct UsbDevBroadcast {
  uint32_t deviceType = devchange::kDevTypeDeviceInterface;
  UsbDevInfo device;
};

// True for the family's ids (hexadecimal, compared without case).
bool IsUsbDevHardware(const UsbDevInfo& info);

class UsbDevDetect {
 public:
  UsbDevDetect();
  virtual ~UsbDevDetect();
  UsbDevDetect(const UsbDevDetect&) = delete;
  UsbDevDetect& operator=(const UsbDevDetect&) = delete;

  // Starts watching udev for tty arrivals and removals. On failure a warning
  // box "Can't register device notification: " + the system's text, false.
  virtual bool RegisterNotification();
  // The monitor's descriptor to wait on (-1 before RegisterNotification).
  virtual int NotificationFd() const;
  // Takes the pending notices without waiting; their number.
  virtual int ReadNotifications(std::vector<std::pair<uint32_t, UsbDevBroadcast>>* out);
  // The present tty devices in udev's order; false (errno) when udev cannot be read.
  virtual bool ListDevices(std::vector<UsbDevInfo>* out);

  // At most *count port numbers of present family devices, in enumeration
  // order (their nodes are registered in the port table); *count becomes the
  // number found, which is returned. -1 with a warning box when udev cannot
  // be read.
  int EnumeratePorts(int* ports, int* count);
  // The port number of the notice's device, -1 when the notice is not about
  // one of the family (or, for an arrival, the device is not present).
  int GetComNumberFromName(const UsbDevBroadcast& broadcast, uint32_t event);
  // The entry whose node equals instanceId exactly, or null.
  static const UsbDevInfo* FindDeviceInfo(const std::vector<UsbDevInfo>& set, const std::string& instanceId);

 private:
  bool ListOrWarn(std::vector<UsbDevInfo>* out);
  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
};
