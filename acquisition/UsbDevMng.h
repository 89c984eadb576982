#pragma once
// The USB device manager: the list of connected acquisition devices, opened
// at the end of start-up and on arrival, closed on removal and at exit.
// (Device detection and the device links come with the acquisition work;
// until then the manager knows no device.)

#include <cstddef>
#include <cstdint>

class UsbDevMng {
 public:
  UsbDevMng() = default;
  virtual ~UsbDevMng() = default;

  UsbDevMng(const UsbDevMng&) = delete;
  UsbDevMng& operator=(const UsbDevMng&) = delete;

  // Opens every device that is present (called once, last in start-up).
  void OpenAllDevices() { m_opened = true; }
  // A device arrival or removal; always 0 (never denies a query).
  long OnDeviceChange(unsigned event, uintptr_t data) { return 0; }
  std::size_t DeviceCount() const { return 0; }
  bool OpenAllDevicesCalled() const { return m_opened; }

 private:
  bool m_opened = false;
};
