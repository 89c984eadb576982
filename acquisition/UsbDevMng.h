#pragma once
// The device manager: the list of connected USB acquisition devices. It
// opens every present device at the end of start-up and every device that
// arrives, tells the panes that registered for it when a device is removed
// (before the device is closed and deleted), closes devices whose handshake
// failed for good, and finds devices by display name or port number.
//
// Everything but OnDeviceEvent runs on the UI thread. A failed device is
// handed over by its id: OnDeviceEvent (monitor or timer thread) queues it
// and calls the wake function, and the UI thread closes it in
// ClosePendingDevices, never inside the device's own receive call.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/UsbCapabilityFlags.h"
#include "acquisition/UsbDev.h"
#include "acquisition/UsbDevDetect.h"

// Called on the UI thread with the display name of a device that is being
// removed, before it is closed.
using DevRemoveCallback = void (*)(void* user, const std::string& displayName);

class DevRemoveNoticeInfo {
 public:
  virtual ~DevRemoveNoticeInfo() = default;
  uint8_t id = 0;  // 2 the oscilloscope's acquisition pane, 4 the recorder's settings pane
  void* user = nullptr;
  DevRemoveCallback callback = nullptr;
};

class UsbDevMng {
 public:
  static constexpr int kMaxStartupDevices = 10;
  static constexpr int kOpenSettleMs = 100;

  // The udev detector unless another one (a test's fake) is given.
  explicit UsbDevMng(std::unique_ptr<UsbDevDetect> detect = nullptr);
  // Deletes every device (each closes its link) and empties both lists.
  virtual ~UsbDevMng();
  UsbDevMng(const UsbDevMng&) = delete;
  UsbDevMng& operator=(const UsbDevMng&) = delete;

  // Opens every present device (at most ten); called once, last in start-up.
  void OpenAllDevices();
  bool OpenAllDevicesCalled() const { return m_openAllCalled; }
  // An arrival (devchange::kArrival) or removal (kRemoveComplete) notice; any
  // other event, or a notice of another device type, is ignored. Returns 0.
  long OnDeviceChange(uint32_t event, const UsbDevBroadcast* broadcast);
  // The UsbDevEventCallback of every device.
  static void OnDeviceEvent(void* owner, UsbDev* device, int state);

  UsbDev* FindDevice(const std::string& displayName);
  UsbDev* FindByComNumber(int port);
  // Closes, deletes and unlists the first device on that port.
  void CloseDevice(int port);
  // Appends every listed device's display name (whatever its state); the count.
  int GetDeviceNames(std::vector<std::string>* names);
  size_t DeviceCount() const { return m_devices.size(); }

  // Registers (or, for an existing id, replaces) a removal subscriber.
  void AddRemoveNotice(uint8_t id, void* user, DevRemoveCallback callback);
  // Withdraws the subscriber with that id (a pane before it is destroyed).
  void RemoveRemoveNotice(uint8_t id);
  // Calls every subscriber with the name, in registration order.
  void NotifyRemoval(const std::string& displayName);

  // Called (from any thread, under the manager's pending lock: it may only
  // post) when failed devices wait for ClosePendingDevices; the application
  // posts that call to the UI thread. Once this returns, the old wake is not
  // called any more.
  void SetPendingCloseWake(std::function<void()> wake);
  // Closes and deletes the devices whose handshake failed for good; UI thread.
  void ClosePendingDevices();
  size_t PendingCloseCount();

  UsbDevDetect& Detect() { return *m_detect; }

  // Timings given to every new device (tests shorten them).
  int openSettleMs = kOpenSettleMs;
  int deviceFrameGapMs = 100;
  int deviceWatchMs = UsbDev::kWatchIntervalMs;

 private:
  // Opens a device on the port and starts its handshake; false (with the
  // box "打开设备失败！") when the port does not open.
  bool OpenDevice(int port);

  std::vector<std::unique_ptr<UsbDev>> m_devices;
  std::unique_ptr<UsbDevDetect> m_detect;
  std::vector<DevRemoveNoticeInfo> m_notices;
  bool m_openAllCalled = false;
  std::mutex m_pendingLock;  // the two members below, from any thread
  std::vector<uint64_t> m_pending;
  std::function<void()> m_wake;
};
