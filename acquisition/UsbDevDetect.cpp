/*
 * Finds the acquisition hardware's serial ports through libudev. It lists tty devices, reads each
 * one's USB vendor and product ids, and keeps those equal to kUsbDevVendorId and kUsbDevProductId.
 * A netlink monitor filtered to tty reports arrivals and removals, which ReadNotifications turns
 * into device-change events. Port numbers come from SerialPortTable: listing and arrivals register
 * a node to get its number, while a removal only looks the number up. RegisterNotification must
 * succeed before NotificationFd and ReadNotifications return anything.
 */
#include "acquisition/UsbDevDetect.h"

#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "platform/MessageBox.h"
#include "platform/SerialPortTable.h"

namespace {

// libudev gives null for a missing value; this maps it to an empty string.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// The ids of a tty device: its USB parent's attributes, or the properties
// udev recorded (all that a removal still carries).
UsbDevInfo InfoOf(udev_device* dev) {
  UsbDevInfo info;
  info.node = Text(udev_device_get_devnode(dev));
  // The ids live on the enclosing USB device node. On a removal that node may be gone, so the udev
  // properties are read as a fallback.
  if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
    info.vendorId = Text(udev_device_get_sysattr_value(usb, "idVendor"));
    info.productId = Text(udev_device_get_sysattr_value(usb, "idProduct"));
  }
  if (info.vendorId.empty()) info.vendorId = Text(udev_device_get_property_value(dev, "ID_VENDOR_ID"));
  if (info.productId.empty()) info.productId = Text(udev_device_get_property_value(dev, "ID_MODEL_ID"));
  return info;
}

}  // namespace

bool IsUsbDevHardware(const UsbDevInfo& info) {
  // The hex ids are compared without regard to case, so "ABCD" equals "abcd".
  return ::strcasecmp(info.vendorId.c_str(), kUsbDevVendorId) == 0 &&
         ::strcasecmp(info.productId.c_str(), kUsbDevProductId) == 0;
}

UsbDevDetect::UsbDevDetect() = default;

// Each reference held by this object is released once.
UsbDevDetect::~UsbDevDetect() {
  if (m_monitor) udev_monitor_unref(m_monitor);
  if (m_udev) udev_unref(m_udev);
}

bool UsbDevDetect::RegisterNotification() {
  // Once a monitor exists, further calls do nothing and return true. Each step runs only if the
  // previous one succeeded. When errno is left at zero, a fixed code is used so the message always
  // names a cause. A half-built monitor is released, while m_udev is kept for later calls.
  if (m_monitor) return true;
  int err = 0;
  if (!m_udev) m_udev = udev_new();
  if (!m_udev) err = errno ? errno : ENOMEM;
  udev_monitor* mon = err ? nullptr : udev_monitor_new_from_netlink(m_udev, "udev");
  if (!err && !mon) err = errno ? errno : EPROTONOSUPPORT;
  if (!err && udev_monitor_filter_add_match_subsystem_devtype(mon, "tty", nullptr) < 0) err = errno ? errno : EINVAL;
  if (!err && udev_monitor_enable_receiving(mon) < 0) err = errno ? errno : EINVAL;
  if (err) {
    if (mon) udev_monitor_unref(mon);
    ShowMessageBox(std::string("Can't register device notification: ") + std::strerror(err), {}, mb::ICONWARNING);
    return false;
  }
  m_monitor = mon;
  return true;
}

// Returns -1 before a successful registration.
int UsbDevDetect::NotificationFd() const { return m_monitor ? udev_monitor_get_fd(m_monitor) : -1; }

int UsbDevDetect::ReadNotifications(std::vector<std::pair<uint32_t, UsbDevBroadcast>>* out) {
  if (!m_monitor || !out) return 0;
  int n = 0;
  // Drains events until the monitor returns none. Only "add" and "remove" become events, and a
  // device without a node is dropped. Each device reference is released in every case. Events are
  // appended to *out, and the count covers only those appended.
  while (udev_device* dev = udev_monitor_receive_device(m_monitor)) {
    const std::string action = Text(udev_device_get_action(dev));
    uint32_t event = action == "add" ? devchange::kArrival : action == "remove" ? devchange::kRemoveComplete : 0;
    if (event != 0) {
      UsbDevBroadcast b;
      b.device = InfoOf(dev);
      if (!b.device.node.empty()) {
        out->emplace_back(event, b);
        ++n;
      }
    }
    udev_device_unref(dev);
  }
  return n;
}

bool UsbDevDetect::ListDevices(std::vector<UsbDevInfo>* out) {
  // Creates the udev context on first use. Entries are appended without clearing *out, and a
  // syspath that cannot be opened is skipped.
  if (!m_udev) m_udev = udev_new();
  if (!m_udev) return false;
  udev_enumerate* e = udev_enumerate_new(m_udev);
  if (!e) return false;
  bool ok = udev_enumerate_add_match_subsystem(e, "tty") >= 0 && udev_enumerate_scan_devices(e) >= 0;
  if (ok) {
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      udev_device* dev = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
      if (!dev) continue;
      UsbDevInfo info = InfoOf(dev);
      if (!info.node.empty()) out->push_back(info);
      udev_device_unref(dev);
    }
  }
  udev_enumerate_unref(e);
  return ok;
}

bool UsbDevDetect::ListOrWarn(std::vector<UsbDevInfo>* out) {
  // errno is cleared first so the message reports this listing's cause, or EIO when none was set.
  errno = 0;
  if (ListDevices(out)) return true;
  const int err = errno ? errno : EIO;
  ShowMessageBox(std::string("udev_enumerate: ") + std::strerror(err), {}, mb::ICONWARNING);
  return false;
}

int UsbDevDetect::EnumeratePorts(int* ports, int* count) {
  // On entry *count is the array's capacity; on return it is the number of ports written, which is
  // also returned. The result is -1 for bad arguments or a failed listing. Only nodes the table
  // gives a positive number are kept, and the walk stops when the array is full.
  if (!ports || !count || *count < 0) return -1;
  const int capacity = *count;
  *count = 0;
  std::vector<UsbDevInfo> set;
  if (!ListOrWarn(&set)) return -1;
  for (const UsbDevInfo& d : set) {
    if (*count >= capacity) break;
    if (!IsUsbDevHardware(d)) continue;
    const int number = SerialPortTable::Global().Register(d.node);
    if (number > 0) ports[(*count)++] = number;
  }
  return *count;
}

const UsbDevInfo* UsbDevDetect::FindDeviceInfo(const std::vector<UsbDevInfo>& set, const std::string& instanceId) {
  // The returned pointer points into set and is valid only while set lives unchanged.
  for (const UsbDevInfo& d : set)
    if (d.node == instanceId) return &d;
  return nullptr;
}

// A removed node is gone from udev's list, so a removal is judged by its
// notice and the number the node had; an arrival must be present.
int UsbDevDetect::GetComNumberFromName(const UsbDevBroadcast& b, uint32_t event) {
  // For a removal, ids missing from the notice do not reject it, but known ids must match, and the
  // node's number is only looked up. An arrival is checked against a fresh listing, and the listed
  // entry's ids are checked again before its node is registered.
  if (b.device.node.empty()) return -1;
  if (event == devchange::kRemoveComplete) {
    const bool idsKnown = !b.device.vendorId.empty() || !b.device.productId.empty();
    if (idsKnown && !IsUsbDevHardware(b.device)) return -1;
    const int number = SerialPortTable::Global().NumberOf(b.device.node);
    return number > 0 ? number : -1;
  }
  if (!IsUsbDevHardware(b.device)) return -1;
  std::vector<UsbDevInfo> set;
  if (!ListOrWarn(&set)) return -1;
  const UsbDevInfo* found = FindDeviceInfo(set, b.device.node);
  if (!found || !IsUsbDevHardware(*found)) return -1;
  const int number = SerialPortTable::Global().Register(found->node);
  return number > 0 ? number : -1;
}
