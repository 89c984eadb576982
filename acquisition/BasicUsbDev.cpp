#include "acquisition/BasicUsbDev.h"

#include <system_error>

BasicUsbDev::BasicUsbDev() : BasicUsbDev(kReceiveBufferBytes) {}

BasicUsbDev::BasicUsbDev(size_t receiveBufferBytes) : m_assembler(receiveBufferBytes) {
  m_port.SetNotify(&BasicUsbDev::OnCommNotify, this);
}

BasicUsbDev::~BasicUsbDev() { Close(); }

UsbMessageCut BasicUsbDev::CutMessage(const uint8_t*, size_t) { return UsbMessageCut::UntilGap(); }

bool BasicUsbDev::Open() {
  if (m_open) return true;
  std::lock_guard<std::recursive_mutex> link(m_linkLock);
  m_assembler.Clear();
  {
    std::lock_guard<std::mutex> g(m_slotLock);
    m_queueHead = m_queueCount = 0;
  }
  m_events.Reset();
  m_open = true;  // notifications wait for the link lock until Open is done
  if (!m_port.Open(param.port, param.baud, param.parity, static_cast<uint8_t>(param.byteSize), param.stopBits)) {
    m_open = false;
    return false;
  }
  try {
    m_writer = std::thread(&BasicUsbDev::WriterThread, this);
  } catch (const std::system_error&) {
    m_open = false;
    m_port.Close();
    return false;
  }
  return true;
}

// The monitor thread is stopped without the link lock (the receive path takes
// it, and so does the writer, which may be waiting for output space), so
// Close never waits for a thread while holding a lock it needs.
void BasicUsbDev::Close() {
  if (!m_open && !m_writer.joinable()) return;
  m_open = false;  // a notification that waits for the lock now does nothing
  m_port.Close();  // ends a write in progress, joins the monitor
  m_events.Set(WriterEvents::kQuit);
  if (m_writer.joinable()) m_writer.join();
  std::lock_guard<std::recursive_mutex> link(m_linkLock);
  m_assembler.Clear();
}

bool BasicUsbDev::Send(const UsbSendSlot& frame) {
  if (!m_open) return false;
  {
    std::lock_guard<std::mutex> g(m_slotLock);
    if (m_queueCount == kSendQueueFrames) return false;
    m_queue[(m_queueHead + m_queueCount) % kSendQueueFrames] = frame;
    ++m_queueCount;
  }
  m_events.Set(WriterEvents::kWrite);
  return true;
}

uint64_t BasicUsbDev::DroppedBytes() {
  std::lock_guard<std::recursive_mutex> link(m_linkLock);
  return m_assembler.Dropped();
}

int BasicUsbDev::OnCommNotify(void* user, int code, SerialPort* port, intptr_t) {
  auto* self = static_cast<BasicUsbDev*>(user);
  if (!self->m_open) return 1;
  if (code == COMM_NOTIFY_RECEIVE) self->Receive(port, false);
  if (code == COMM_NOTIFY_IDLE) self->Receive(port, true);
  return 1;
}

void BasicUsbDev::Receive(SerialPort* port, bool gapExpired) {
  std::lock_guard<std::recursive_mutex> link(m_linkLock);
  if (!m_open) return;  // closed while this notification waited for the lock
  if (!gapExpired) {
    uint8_t* to = m_assembler.WritePointer();
    int64_t n = port->Read(to, static_cast<int64_t>(m_assembler.FreeSpace()));
    if (n > 0) m_assembler.Commit(static_cast<size_t>(n));
  }
  m_assembler.Process(
      gapExpired, [this](const uint8_t* p, size_t n) { return CutMessage(p, n); },
      [this](const uint8_t* p, size_t n) { OnReceive(COMM_NOTIFY_RECEIVE, p, static_cast<int64_t>(n)); });
  port->ArmIdleNotify(m_assembler.Pending() > 0 ? (param.frameGap > 0 ? param.frameGap : 100) : 0);
}

void BasicUsbDev::WriteQueued() {
  for (;;) {
    UsbSendSlot frame;
    {
      std::lock_guard<std::mutex> g(m_slotLock);
      if (m_queueCount == 0) return;
      frame = m_queue[m_queueHead];
      m_queueHead = (m_queueHead + 1) % kSendQueueFrames;
      --m_queueCount;
    }
    // The port serialises writes itself; the link lock is not taken here,
    // since the monitor thread holds it through every receive and would
    // starve the writer while a device streams.
    m_port.Write(frame.data, SlotWriteLength(frame));
  }
}

void BasicUsbDev::WriterThread(BasicUsbDev* self) {
  while (self->m_events.Wait() == WriterEvents::kWrite) self->WriteQueued();
}
