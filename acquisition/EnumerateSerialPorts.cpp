/*
 * Refreshes the shared port table and passes each port's name to the callback, stopping early when
 * it returns 0; an early stop still counts as success.
 */
#include "acquisition/EnumerateSerialPorts.h"

#include <cerrno>
#include <string>

#include "platform/SerialPortTable.h"

bool EnumerateSerialPorts(ComPortFoundCallback callback, void* user) {
  if (!callback) {
    errno = EINVAL;
    return false;
  }
  SerialPortTable& table = SerialPortTable::Global();
  if (!table.Refresh()) return false;
  for (int n : table.Ports()) {
    std::string name = SerialPortTable::PortName(n);
    if (callback(user, name.c_str()) == 0) break;
  }
  return true;
}
