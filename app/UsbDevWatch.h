#pragma once
// Brings the USB device manager's work onto the UI thread: watches the
// detector's udev monitor with a socket notifier and hands every arrival and
// removal to the device-change handler (by default UsbDevMng::OnDeviceChange;
// the main frame routes them through its own OnDeviceChange), and closes the
// devices whose handshake failed for good from the event loop.

#include <QObject>
#include <cstdint>
#include <functional>

#include "acquisition/UsbDevMng.h"

class QSocketNotifier;

class UsbDevWatch : public QObject {
  Q_OBJECT
 public:
  using DeviceChangeHandler = std::function<long(uint32_t event, const UsbDevBroadcast* broadcast)>;

  // Installs the manager's pending-close wake (posted to this object's thread).
  explicit UsbDevWatch(UsbDevMng& mng, DeviceChangeHandler onDeviceChange = {}, QObject* parent = nullptr);
  ~UsbDevWatch() override;

  // Registers for device notices (UsbDevDetect::RegisterNotification, which
  // shows its own warning on failure) and watches them; false on failure,
  // devices are then found at start-up only.
  bool RegisterNotification();

 private:
  void OnNotification();

  UsbDevMng& m_mng;
  DeviceChangeHandler m_onDeviceChange;
  QSocketNotifier* m_notifier = nullptr;
};
