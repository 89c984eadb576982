#pragma once
// The table of serial port numbers: the numbers 1 to 1024 that the program
// shows as "COMn" mapped to tty device nodes. Refresh() fills it from udev
// (USB serial adapters ttyUSB*, USB modems ttyACM*, and the ttyS* ports that
// have a real UART behind them); ttyS<k> gets number k+1 when it is free, any
// other node the lowest free number on first sight. A node keeps its number
// for the life of the process, also while it is unplugged, so a device that
// comes back gets its old number. Register() adds any node (the device
// manager's USB devices, the tests' pseudo-terminals). Thread-safe.

#include <mutex>
#include <string>
#include <vector>

class SerialPortTable {
 public:
  static constexpr int kFirstPort = 1;
  static constexpr int kLastPort = 1024;

  // The process's table.
  static SerialPortTable& Global();

  // Re-reads the tty devices from udev: new nodes get numbers, nodes that
  // are gone stop being present. False (errno set) when udev cannot be read;
  // the table is unchanged then.
  bool Refresh();

  // Applies one scan result (device nodes found); what Refresh does with the
  // udev result.
  void ApplyScan(const std::vector<std::string>& nodes);

  // The number of the node, assigned (lowest free) when the node is new, and
  // the node is present. A node that udev scans report stays governed by
  // the scans; any other stays present until Unregister. 0 when every number
  // is taken or the node is empty.
  int Register(const std::string& node);
  // Forgets the number's node (it is free again).
  void Unregister(int number);

  // The node of a present port, "" when there is none.
  std::string NodeOf(int number) const;
  // The number of a known node (present or not), 0 when unknown.
  int NumberOf(const std::string& node) const;
  // The present ports, ascending.
  std::vector<int> Ports() const;

  // "COMn".
  static std::string PortName(int number);

 private:
  struct Entry {
    std::string node;
    bool present = false;
    bool scanned = false;  // came from a scan (a later scan may drop it)
  };
  int AssignLocked(const std::string& node, int preferred);
  static int PreferredNumber(const std::string& node);

  mutable std::mutex m_lock;
  std::vector<Entry> m_entries = std::vector<Entry>(kLastPort + 1);  // index = number
};
