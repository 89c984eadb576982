#pragma once
// The byte-level link to one USB acquisition device over its virtual serial
// port: the port, a message reassembly buffer, a send FIFO and a writer
// thread. Every whole message goes to the derived class's OnReceive on the
// port's monitor thread, under the link lock. The link knows nothing of the
// protocol: the derived class says how long the message at the front is
// (CutMessage), the link cuts and hands on.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "acquisition/SendSlot.h"
#include "acquisition/UsbMessageAssembler.h"
#include "acquisition/WriterEvents.h"
#include "platform/SerialPort.h"

// The serial parameters of one link. Every link runs 9600-8-N-1; the device
// manager sets the port number before it opens the link.
class comparam {
 public:
  virtual ~comparam() = default;
  int32_t port = 1;       // COM number (SerialPortTable)
  int32_t baud = 9600;
  uint8_t parity = 0;     // Win32 parity code
  int32_t byteSize = 8;
  uint8_t stopBits = 0;   // Win32 stop-bit code
  int32_t frameGap = 100; // ms of silence that ends a message being reassembled
};

class BasicUsbDev {
 public:
  static constexpr size_t kReceiveBufferBytes = 1048576;
  static constexpr size_t kSendQueueFrames = 16;

  BasicUsbDev();
  // Closes the link. A derived class must call Close() in its own destructor
  // (its OnReceive must not run while it is being destroyed).
  virtual ~BasicUsbDev();
  BasicUsbDev(const BasicUsbDev&) = delete;
  BasicUsbDev& operator=(const BasicUsbDev&) = delete;

  // Opens the port with the parameters and starts the writer; true at once
  // when open. False when the port does not open; nothing runs then.
  bool Open();
  // Stops receiving (no OnReceive runs once it returns), closes the port and
  // stops the writer; nothing when closed. Never from inside OnReceive.
  void Close();
  bool IsOpen() const { return m_open.load(); }

  // Queues one frame for the writer (frames go out whole, in order); false
  // when the link is closed or the queue is full. Any thread, any lock.
  bool Send(const UsbSendSlot& frame);

  // The port's notification callback (monitor thread).
  static int OnCommNotify(void* user, int code, SerialPort* port, intptr_t lParam);

  comparam param;

  // Bytes dropped by the reassembly (resynchronisation, broken frames).
  uint64_t DroppedBytes();

  // The link lock (recursive). The receive path holds it around OnReceive;
  // the derived class takes it for its own state (subscriptions, timers).
  std::recursive_mutex& LinkLock() { return m_linkLock; }

 protected:
  // A link whose receive buffer holds receiveBufferBytes (at least 1): for a
  // derived class that never opens the link and hands itself its messages.
  explicit BasicUsbDev(size_t receiveBufferBytes);

  // One whole message, code COMM_NOTIFY_RECEIVE; under the link lock on the
  // monitor thread. Send may be called from here. The result is not used.
  virtual int OnReceive(int code, const uint8_t* bytes, int64_t count) = 0;

  // The length of the message at the front of the pending bytes; called
  // under the link lock before each cut. By default a message ends when the
  // line goes quiet for the frame gap (or the 1 MB buffer is full), as
  // whole reads were judged before; derived classes answer by their state
  // (expected handshake lengths, CutFullDeviceMessage, CutSmallDeviceMessage).
  virtual UsbMessageCut CutMessage(const uint8_t* bytes, size_t count);

 private:
  static void WriterThread(BasicUsbDev* self);
  void Receive(SerialPort* port, bool gapExpired);
  void WriteQueued();

  std::recursive_mutex m_linkLock;  // the port and the receive buffer
  std::mutex m_slotLock;            // the send queue only
  std::atomic<bool> m_open{false};
  SerialPort m_port;
  UsbMessageAssembler m_assembler;

  UsbSendSlot m_queue[kSendQueueFrames];
  size_t m_queueHead = 0, m_queueCount = 0;
  WriterEvents m_events;
  std::thread m_writer;
};
