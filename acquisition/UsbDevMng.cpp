#include "acquisition/UsbDevMng.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/MessageBox.h"

UsbDevMng::UsbDevMng(std::unique_ptr<UsbDevDetect> detect)
    : m_detect(detect ? std::move(detect) : std::make_unique<UsbDevDetect>()) {}

UsbDevMng::~UsbDevMng() {
  m_devices.clear();  // each closes its link and joins its threads
  m_notices.clear();
  std::lock_guard<std::mutex> g(m_pendingLock);
  m_pending.clear();
}

bool UsbDevMng::OpenDevice(int port) {
  auto dev = std::make_unique<UsbDev>(this, &UsbDevMng::OnDeviceEvent);
  dev->param.port = port;
  dev->param.frameGap = deviceFrameGapMs;
  dev->SetWatchInterval(deviceWatchMs);
  if (!dev->Open()) {
    dev.reset();
    ShowMessageBox("打开设备失败！", {}, mb::OK);
    return false;
  }
  if (openSettleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(openSettleMs));
  dev->RestartHandshake();
  m_devices.push_back(std::move(dev));
  return true;
}

void UsbDevMng::OpenAllDevices() {
  m_openAllCalled = true;
  int ports[kMaxStartupDevices];
  int count = kMaxStartupDevices;
  if (m_detect->EnumeratePorts(ports, &count) <= 0) return;
  for (int i = 0; i < count; ++i)
    if (!FindByComNumber(ports[i])) OpenDevice(ports[i]);
}

// A port that is listed already keeps its device: a second arrival notice
// (start-up racing an arrival, several udev events for one device) opens
// nothing.
long UsbDevMng::OnDeviceChange(uint32_t event, const UsbDevBroadcast* broadcast) {
  if (event != devchange::kArrival && event != devchange::kRemoveComplete) return 0;
  if (!broadcast || broadcast->deviceType != devchange::kDevTypeDeviceInterface) return 0;
  const int port = m_detect->GetComNumberFromName(*broadcast, event);
  if (port <= 0) return 0;
  if (event == devchange::kArrival) {
    if (!FindByComNumber(port)) OpenDevice(port);
  } else if (UsbDev* dev = FindByComNumber(port)) {
    NotifyRemoval(dev->GetDisplayName());
    CloseDevice(port);
  }
  return 0;
}

void UsbDevMng::OnDeviceEvent(void* owner, UsbDev* device, int state) {
  if (state != UsbStateFailed || !owner || !device) return;
  auto* self = static_cast<UsbDevMng*>(owner);
  // The wake runs under the lock, so that once SetPendingCloseWake returned
  // no thread still calls the old one.
  std::lock_guard<std::mutex> g(self->m_pendingLock);
  self->m_pending.push_back(device->Id());
  if (self->m_wake) self->m_wake();
}

void UsbDevMng::SetPendingCloseWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> g(m_pendingLock);
  m_wake = std::move(wake);
}

size_t UsbDevMng::PendingCloseCount() {
  std::lock_guard<std::mutex> g(m_pendingLock);
  return m_pending.size();
}

// By id: a device removed (or replaced by a new one on its port) before this
// runs is not found, so nothing is closed twice or by mistake.
void UsbDevMng::ClosePendingDevices() {
  std::vector<uint64_t> ids;
  {
    std::lock_guard<std::mutex> g(m_pendingLock);
    ids.swap(m_pending);
  }
  for (uint64_t id : ids) {
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [id](const auto& d) { return d->Id() == id; });
    if (it == m_devices.end()) continue;
    std::unique_ptr<UsbDev> dev = std::move(*it);
    m_devices.erase(it);
    dev.reset();
  }
}

UsbDev* UsbDevMng::FindDevice(const std::string& displayName) {
  for (auto& d : m_devices)
    if (d->GetDisplayName() == displayName) return d.get();
  return nullptr;
}

UsbDev* UsbDevMng::FindByComNumber(int port) {
  for (auto& d : m_devices)
    if (d->param.port == port) return d.get();
  return nullptr;
}

void UsbDevMng::CloseDevice(int port) {
  auto it = std::find_if(m_devices.begin(), m_devices.end(), [port](const auto& d) { return d->param.port == port; });
  if (it == m_devices.end()) return;
  std::unique_ptr<UsbDev> dev = std::move(*it);
  m_devices.erase(it);
  dev.reset();  // closes the link first, then stops the timer
}

int UsbDevMng::GetDeviceNames(std::vector<std::string>* names) {
  if (names)
    for (auto& d : m_devices) names->push_back(d->GetDisplayName());
  return static_cast<int>(m_devices.size());
}

void UsbDevMng::AddRemoveNotice(uint8_t id, void* user, DevRemoveCallback callback) {
  for (DevRemoveNoticeInfo& n : m_notices)
    if (n.id == id) {
      n.user = user;
      n.callback = callback;
      return;
    }
  DevRemoveNoticeInfo n;
  n.id = id;
  n.user = user;
  n.callback = callback;
  m_notices.push_back(n);
}

void UsbDevMng::RemoveRemoveNotice(uint8_t id) {
  m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(), [id](const auto& n) { return n.id == id; }),
                  m_notices.end());
}

// By index, on a copy of each entry: a pane may withdraw or register while
// it is told, and a withdrawn pane is not called any more.
void UsbDevMng::NotifyRemoval(const std::string& displayName) {
  for (size_t i = 0; i < m_notices.size(); ++i) {
    const DevRemoveNoticeInfo n = m_notices[i];
    if (n.callback) n.callback(n.user, displayName);
  }
}
