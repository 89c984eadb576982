#pragma once
// A serial port on a termios device node: opened non-blocking and exclusive,
// raw, with the line settings of the Win32 communications codes; one monitor
// thread polls the port and a quit eventfd and calls the notification
// callback (COMM_NOTIFY_RECEIVE) whenever bytes have arrived. Writes come from
// any one thread at a time and are interrupted by Close. Close signals the
// monitor, joins it and only then closes the descriptor, so no callback runs
// after Close returns.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class SerialPort;

// Bytes have arrived; the callback takes them with SerialPort::Read. Bytes it
// leaves stay in the port and are announced again.
constexpr int COMM_NOTIFY_RECEIVE = 1642;
// No byte has arrived for the time given to SerialPort::ArmIdleNotify.
constexpr int COMM_NOTIFY_IDLE = 1643;

// Called on the port's monitor thread; the result is not used.
using CommNotifyCallback = int (*)(void* user, int code, SerialPort* port, intptr_t lParam);

// Parity codes of the Win32 communications functions.
namespace serialparity {
constexpr uint8_t None = 0;
constexpr uint8_t Odd = 1;
constexpr uint8_t Even = 2;
constexpr uint8_t Mark = 3;
constexpr uint8_t Space = 4;
}  // namespace serialparity

// Stop-bit codes of the Win32 communications functions. OneAndHalf has no
// termios equivalent and is refused by Open.
namespace serialstopbits {
constexpr uint8_t One = 0;
constexpr uint8_t OneAndHalf = 1;
constexpr uint8_t Two = 2;
}  // namespace serialstopbits

struct SerialLineSettings {
  int32_t baud = 9600;
  uint8_t parity = serialparity::None;
  uint8_t byteSize = 8;  // 5 to 8
  uint8_t stopBits = serialstopbits::One;
};

// True when the settings can be put on a termios port (baud above 0, byte
// size 5 to 8, a known parity code, one or two stop bits).
bool IsSupportedLineSetting(const SerialLineSettings& s);

// The termios control bits (character size, parity, stop bits) of the
// settings; the rest of the control flags is fixed (receiver on, no modem
// control, no hardware flow control).
uint32_t TermiosControlFlags(const SerialLineSettings& s);

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();  // Close()
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The notification callback and its user pointer; set while closed.
  void SetNotify(CommNotifyCallback callback, void* user);

  // Opens the device node that the port table (SerialPortTable) maps the
  // port number (1 to 1024) to, with the line settings, and starts the
  // monitor thread. False (errno set) when the number is out of range or
  // unknown, the node does not open, is already open in this process, or the
  // settings are not supported; nothing is left running then.
  bool Open(int port, int32_t baud, uint8_t parity, uint8_t byteSize, uint8_t stopBits);
  bool OpenNode(const std::string& node, const SerialLineSettings& settings);

  // Takes at most maximum bytes of what has arrived (never waits): the count,
  // 0 when nothing is there, -1 when the port is closed or failed.
  int64_t Read(void* buffer, int64_t maximum);

  // Writes all bytes, waiting while the port's output is full; Close or a
  // hang-up ends the wait. Returns the number of bytes written, -1 when closed.
  int64_t Write(const void* data, int64_t length);

  // Signals the monitor thread, joins it and closes the port. Must not be
  // called from the notification callback (it then only asks the monitor to
  // stop; a later Close from another thread finishes).
  void Close();

  // After ms milliseconds without a received byte (counted from the last one
  // that Read took, and never while bytes wait to be read), the monitor calls
  // the callback once with COMM_NOTIFY_IDLE. 0 disarms. Any thread.
  void ArmIdleNotify(int ms);

  bool IsOpen() const { return m_fd.load() >= 0; }
  // The far end hung up (device removed, pseudo-terminal master closed): the
  // monitor stopped watching the port; Close is still needed.
  bool IsHungUp() const { return m_hungUp.load(); }
  const std::string& Node() const { return m_node; }

  // The line settings now in effect on the port (read back from the driver).
  bool GetLineSettings(SerialLineSettings* out) const;

 private:
  void MonitorLoop();
  // Bytes have arrived that nobody read yet (false once the far end hung up).
  bool BytesWaiting(int fd) const;
  void Notify(int code);
  // The far end is gone: no more reads are tried; logged once.
  void MarkHungUp(const char* why);
  void ReleaseDescriptors();

  CommNotifyCallback m_callback = nullptr;
  void* m_user = nullptr;
  std::string m_node;
  std::atomic<int> m_fd{-1};
  int m_quitFd = -1;  // eventfd, stays signalled once Close began
  int m_wakeFd = -1;  // eventfd, drained by the monitor (idle re-arm)
  uint64_t m_device = 0;  // st_rdev, for the in-process exclusivity check
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_hungUp{false};
  std::atomic<int> m_idleMs{0};
  std::atomic<int64_t> m_lastRxNs{0};
  std::atomic<uint64_t> m_bytesTaken{0};  // by Read, to notice a callback that takes nothing
  std::mutex m_readLock;
  std::mutex m_writeLock;
  std::mutex m_wakeLock;  // m_wakeFd against Close
  std::mutex m_openLock;  // Open against Close
  std::thread m_monitor;
};
