/*
 * Maps port numbers from kFirstPort to kLastPort to device nodes under one mutex. Refresh
 * enumerates tty devices with libudev and keeps ttyUSB, ttyACM and ttyS nodes that exist, taking
 * ttyS only when it has a UART type. ApplyScan then gives each node a number: a node keeps any
 * number it already holds, ttyS<k> prefers k+1, and the others take the lowest free number. A
 * vanished device keeps its entry, marked absent, so its number stays reserved for it. Register
 * adds nodes from outside a scan, and Unregister frees a number.
 */
#include "platform/SerialPortTable.h"

#include <libudev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/Decimal.h"

namespace {

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// The decimal number at the end of a node name ("/dev/ttyS12" -> 12), -1 when
// it has none or it is too large for a port.
int TrailingNumber(const std::string& node) {
  // Walks back over trailing digits. Example: "/dev/ttyUSB12" leaves the substring "12", which
  // gives 12.
  size_t i = node.size();
  while (i > 0 && node[i - 1] >= '0' && node[i - 1] <= '9') --i;
  int64_t v = 0;
  if (!decimal::ReadWhole(std::string_view(node).substr(i), 0, 9999, &v)) return -1;
  return static_cast<int>(v);
}

// A ttyS* port is real when the serial core knows a UART type for it (the
// kernel registers placeholder ports of type 0, PORT_UNKNOWN).
bool IsRealUart(udev_device* dev) {
  const char* type = udev_device_get_sysattr_value(dev, "type");
  if (!type) return false;
  // Only the leading decimal value of the type attribute counts; 0, or no number at all, marks a
  // placeholder port.
  return decimal::ReadLeading(type).value > 0;
}

}  // namespace

SerialPortTable& SerialPortTable::Global() {
  static SerialPortTable table;
  return table;
}

// Example: 3 gives "COM3".
std::string SerialPortTable::PortName(int number) { return "COM" + std::to_string(number); }

// Only the base name counts. Example: ttyS0 gives 1 and ttyS5 gives 6, while ttyUSB0, and ttyS
// numbers whose k+1 exceeds kLastPort, give 0 (no preference).
int SerialPortTable::PreferredNumber(const std::string& node) {
  size_t slash = node.rfind('/');
  std::string name = slash == std::string::npos ? node : node.substr(slash + 1);
  if (name.rfind("ttyS", 0) != 0) return 0;
  int k = TrailingNumber(name);
  return (k >= 0 && k + 1 <= kLastPort) ? k + 1 : 0;
}

// Checks in three steps: an existing mapping wins so numbers stay stable across scans, then a free
// preferred number, then the lowest free number; 0 when all are taken.
int SerialPortTable::AssignLocked(const std::string& node, int preferred) {
  for (int n = kFirstPort; n <= kLastPort; ++n)
    if (m_entries[n].node == node) return n;
  if (preferred >= kFirstPort && preferred <= kLastPort && m_entries[preferred].node.empty()) {
    m_entries[preferred].node = node;
    return preferred;
  }
  for (int n = kFirstPort; n <= kLastPort; ++n)
    if (m_entries[n].node.empty()) {
      m_entries[n].node = node;
      return n;
    }
  return 0;
}

void SerialPortTable::ApplyScan(const std::vector<std::string>& nodes) {
  std::vector<std::string> sorted = nodes;
  // ttyS* first so that they get their fixed numbers, then by name with
  // numbers in numeric order (ttyACM2 before ttyACM10).
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    // Example: "/dev/ttyACM2" and "/dev/ttyACM10" share the prefix "/dev/ttyACM", so 2 sorts
    // before 10.
    bool sa = PreferredNumber(a) > 0, sb = PreferredNumber(b) > 0;
    if (sa != sb) return sa;
    int na = TrailingNumber(a), nb = TrailingNumber(b);
    std::string pa = a.substr(0, a.size() - (na >= 0 ? std::to_string(na).size() : 0));
    std::string pb = b.substr(0, b.size() - (nb >= 0 ? std::to_string(nb).size() : 0));
    if (pa != pb) return pa < pb;
    return na < nb;
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::lock_guard<std::mutex> g(m_lock);
  // Only scanned entries are marked absent here; entries made by Register keep their presence.
  for (int n = kFirstPort; n <= kLastPort; ++n)
    if (m_entries[n].scanned) m_entries[n].present = false;
  for (const std::string& node : sorted) {
    if (node.empty()) continue;
    int n = AssignLocked(node, PreferredNumber(node));
    if (n == 0) continue;
    m_entries[n].scanned = true;  // udev reports it: a later scan decides its presence
    m_entries[n].present = true;
  }
}

bool SerialPortTable::Refresh() {
  udev* u = udev_new();
  if (!u) return false;
  udev_enumerate* e = udev_enumerate_new(u);
  if (!e || udev_enumerate_add_match_subsystem(e, "tty") < 0 || udev_enumerate_scan_devices(e) < 0) {
    // udev may fail without setting errno; EIO stands in so the caller always sees a nonzero code.
    int err = errno ? errno : EIO;
    if (e) udev_enumerate_unref(e);
    udev_unref(u);
    errno = err;
    return false;
  }
  std::vector<std::string> nodes;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
    udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
    if (!dev) continue;
    const char* name = udev_device_get_sysname(dev);
    const char* node = udev_device_get_devnode(dev);
    bool wanted = name && node &&
                  (StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") ||
                   (StartsWith(name, "ttyS") && IsRealUart(dev)));
    // Inside containers sysfs may list devices whose node does not exist.
    if (wanted && ::access(node, F_OK) == 0) nodes.emplace_back(node);
    udev_device_unref(dev);
  }
  udev_enumerate_unref(e);
  udev_unref(u);
  ApplyScan(nodes);
  return true;
}

int SerialPortTable::Register(const std::string& node) {
  if (node.empty()) return 0;
  std::lock_guard<std::mutex> g(m_lock);
  // Registered nodes get no preferred number, only an existing mapping or the lowest free number.
  int n = AssignLocked(node, 0);
  if (n != 0) m_entries[n].present = true;
  return n;
}

void SerialPortTable::Unregister(int number) {
  if (number < kFirstPort || number > kLastPort) return;
  std::lock_guard<std::mutex> g(m_lock);
  // Resetting the entry clears its node, so the number can be given to another node.
  m_entries[number] = Entry{};
}

std::string SerialPortTable::NodeOf(int number) const {
  if (number < kFirstPort || number > kLastPort) return {};
  std::lock_guard<std::mutex> g(m_lock);
  // An absent entry gives an empty string, which Open reports as ENOENT after one refresh.
  return m_entries[number].present ? m_entries[number].node : std::string();
}

int SerialPortTable::NumberOf(const std::string& node) const {
  if (node.empty()) return 0;
  std::lock_guard<std::mutex> g(m_lock);
  for (int n = kFirstPort; n <= kLastPort; ++n)
    if (m_entries[n].node == node) return n;
  return 0;
}

std::vector<int> SerialPortTable::Ports() const {
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<int> out;
  // Only present entries are listed; reserved numbers of vanished devices are left out.
  for (int n = kFirstPort; n <= kLastPort; ++n)
    if (m_entries[n].present) out.push_back(n);
  return out;
}
