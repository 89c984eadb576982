/*
 * Connects the USB device manager to the Qt event loop. The constructor installs a default change
 * handler and a wake that queues ClosePendingDevices onto this object's thread.
 * RegisterNotification watches the detector's descriptor with a socket notifier, and each time it
 * is readable OnNotification drains the pending notices to the handler. The destructor clears the
 * wake so the manager stops posting to this object.
 */
#include "app/UsbDevWatch.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <utility>
#include <vector>

UsbDevWatch::UsbDevWatch(UsbDevMng& mng, DeviceChangeHandler onDeviceChange, QObject* parent)
    : QObject(parent), m_mng(mng), m_onDeviceChange(std::move(onDeviceChange)) {
  if (!m_onDeviceChange)
    m_onDeviceChange = [this](uint32_t event, const UsbDevBroadcast* b) { return m_mng.OnDeviceChange(event, b); };
  // A queued call with this object as context is dropped if it is gone.
  m_mng.SetPendingCloseWake([this] {
    QMetaObject::invokeMethod(this, [this] { m_mng.ClosePendingDevices(); }, Qt::QueuedConnection);
  });
}

UsbDevWatch::~UsbDevWatch() { m_mng.SetPendingCloseWake(nullptr); }

bool UsbDevWatch::RegisterNotification() {
  // A second call does nothing once the notifier exists.
  if (m_notifier) return true;
  if (!m_mng.Detect().RegisterNotification()) return false;
  const int fd = m_mng.Detect().NotificationFd();
  if (fd < 0) return true;  // a detector without a descriptor delivers nothing
  m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &UsbDevWatch::OnNotification);
  return true;
}

void UsbDevWatch::OnNotification() {
  std::vector<std::pair<uint32_t, UsbDevBroadcast>> notices;
  m_mng.Detect().ReadNotifications(&notices);
  // The broadcast pointer refers to the local vector, so it is valid only during the handler call.
  for (const auto& [event, broadcast] : notices) m_onDeviceChange(event, &broadcast);
}
