#include "acquisition/CSbqComCapWave.h"

#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "platform/MessageBox.h"

namespace {

constexpr int64_t kLargestReadSize = 1 << 24;

// A read size of 0 would take nothing of what arrives and the stream would
// stall: every notification takes at least one byte.
int64_t EffectiveReadSize(int32_t readSize) {
  if (readSize < 1) return 1;
  return readSize > kLargestReadSize ? kLargestReadSize : readSize;
}

// Linux serial ports have no 1.5 stop bits: say so instead of silently using
// another setting.
bool RefuseUnsupportedStopBits(uint8_t stopBits) {
  if (stopBits != serialstopbits::OneAndHalf) return false;
  ShowMessageBox("本机串口不支持1.5位停止位，请选择1位或2位停止位！", "数字存储示波器", mb::OK | mb::ICONWARNING);
  return true;
}

}  // namespace

CSbqComCapWave::CSbqComCapWave(void* owner, WaveSinkCallback sink) : m_owner(owner), m_sink(sink) {
  m_serial.SetNotify(&CSbqComCapWave::OnCommNotify, this);
}

CSbqComCapWave::~CSbqComCapWave() { Stop(); }

void CSbqComCapWave::FreeBuffers() {
  m_samples.reset();
  m_raw.reset();
}

bool CSbqComCapWave::Start() {
  if (m_open) return true;
  if (RefuseUnsupportedStopBits(m_stopBits)) return false;
  m_runReadSize = EffectiveReadSize(m_readSize);
  m_runRate = m_sampleRate;
  m_converter.SetFormat(m_sampleBits, m_signed);
  const int64_t samples = ComCapConverter::MaxSamples(m_sampleBits, m_runReadSize);
  m_raw.reset(new (std::nothrow) uint8_t[m_runReadSize]);
  m_samples.reset(samples > 0 ? new (std::nothrow) int32_t[samples] : nullptr);
  if (!m_raw || (samples > 0 && !m_samples)) {
    FreeBuffers();
    return false;
  }
  m_sequence = 1;
  {
    std::lock_guard<std::mutex> g(m_slotLock);
    m_slotFull = false;
  }
  m_events.Reset();
  m_open = true;  // the monitor may notify as soon as the port is open
  if (!m_serial.Open(m_port, m_baud, m_parity, m_byteSize, m_stopBits)) {
    m_open = false;
    FreeBuffers();
    return false;
  }
  try {
    m_writer = std::thread(&CSbqComCapWave::WriterThread, this);
  } catch (const std::system_error&) {
    m_serial.Close();
    m_open = false;
    FreeBuffers();
    return false;
  }
  return true;
}

void CSbqComCapWave::Stop() {
  if (!m_open && !m_writer.joinable()) return;
  m_serial.Close();  // joins the monitor thread: no notification after this
  {
    std::lock_guard<std::mutex> g(m_slotLock);
    m_open = false;
  }
  m_slotTaken.notify_all();
  m_events.Set(WriterEvents::kQuit);
  if (m_writer.joinable()) m_writer.join();
  FreeBuffers();
}

int CSbqComCapWave::OnCommNotify(void* user, int code, SerialPort* port, intptr_t) {
  auto* self = static_cast<CSbqComCapWave*>(user);
  if (code == COMM_NOTIFY_RECEIVE && self->m_open) self->Receive(port);
  return 1;
}

void CSbqComCapWave::Receive(SerialPort* port) {
  const int64_t len = port->Read(m_raw.get(), m_runReadSize);
  if (len <= 0) return;
  const int64_t n = m_converter.Convert(m_raw.get(), len, m_samples.get());
  if (n > 0 && m_sink) {
    WaveUpdateMsg msg;
    msg.AddInfo(m_sequence, 1, static_cast<int32_t>(n), sampletype::Int32Live, m_samples.get(), m_runRate);
    m_sink(m_owner, &msg);
    ++m_sequence;
  }
  PostToDialog(m_raw.get(), len);
}

// The dialog gets its own copy of the bytes, posted: the monitor thread never
// waits for the UI thread (which may be waiting in Stop for this thread).
void CSbqComCapWave::PostToDialog(const uint8_t* bytes, int64_t count) {
  if (!m_display) return;
  std::lock_guard<std::mutex> g(m_dialogLock);
  if (!m_dialog) return;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[count]);
  if (!copy) return;
  std::memcpy(copy.get(), bytes, static_cast<size_t>(count));
  m_dialog->PostComCapData(kComCapDataMessage, std::move(copy), count);
}

void CSbqComCapWave::SetDialog(ComCapDataReceiver* receiver) {
  std::lock_guard<std::mutex> g(m_dialogLock);
  m_dialog = receiver;
}

bool CSbqComCapWave::Send(const UsbSendSlot& record, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lk(m_slotLock);
  if (!m_open) return false;
  if (!m_slotTaken.wait_for(lk, wait, [this] { return !m_slotFull || !m_open; })) return false;
  if (!m_open) return false;
  m_slot = record;
  m_slotFull = true;
  lk.unlock();
  m_events.Set(WriterEvents::kWrite);
  return true;
}

void CSbqComCapWave::WriterThread(CSbqComCapWave* self) {
  for (;;) {
    if (self->m_events.Wait() == WriterEvents::kQuit) return;
    UsbSendSlot record;
    {
      std::lock_guard<std::mutex> g(self->m_slotLock);
      if (!self->m_slotFull) continue;
      record = self->m_slot;
      self->m_slotFull = false;
    }
    self->m_slotTaken.notify_all();
    self->m_serial.Write(record.data, SlotWriteLength(record));
  }
}
