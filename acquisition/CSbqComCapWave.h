#pragma once
// The serial capture source: every chunk that the serial port receives
// becomes one "CH1" block for the oscilloscope's sink, and a copy of the
// received bytes goes to the serial debugging dialog. The dialog sends bytes
// back through the source's writer thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "acquisition/ComCapConverter.h"
#include "acquisition/SendSlot.h"
#include "acquisition/WriterEvents.h"
#include "platform/SerialPort.h"
#include "wavedata/WaveUpdateMsg.h"

// The message number under which the received bytes reach the debugging
// dialog (the window message WM_COMCAP_DATA).
constexpr int kComCapDataMessage = 0x11CE;

// Where the source hands its copy of the received bytes: the debugging dialog
// adapts it to a posted window message. Called on the port's monitor thread;
// it must only queue (never wait for the UI thread). It owns the bytes.
class ComCapDataReceiver {
 public:
  virtual ~ComCapDataReceiver() = default;
  virtual void PostComCapData(int message, std::unique_ptr<uint8_t[]> bytes, int64_t count) = 0;
};

class CSbqComCapWave {
 public:
  // The sink is called with the owner (the oscilloscope frame) as user pointer.
  CSbqComCapWave(void* owner, WaveSinkCallback sink);
  ~CSbqComCapWave();  // Stop()
  CSbqComCapWave(const CSbqComCapWave&) = delete;
  CSbqComCapWave& operator=(const CSbqComCapWave&) = delete;

  // Opens the port with the settings and starts the writer; true at once when
  // already open. False when the port does not open (nothing runs then).
  bool Start();
  // Closes the port (its monitor thread has ended when it returns) and stops
  // the writer; nothing when closed.
  void Stop();
  bool IsOpen() const { return m_open.load(); }
  // The port went away while open (device unplugged, far end closed): nothing
  // more arrives; Stop is still needed.
  bool IsHungUp() const { return m_open.load() && m_serial.IsHungUp(); }

  // The port's notification callback, on its monitor thread.
  static int OnCommNotify(void* user, int code, SerialPort* port, intptr_t lParam);

  // The dialog's send: copies the record into the send slot (waiting, at most
  // wait, until the writer has taken the previous record, so none is lost) and
  // wakes the writer. False when the port is closed or the writer is stuck.
  bool Send(const UsbSendSlot& record, std::chrono::milliseconds wait = std::chrono::seconds(2));

  // The debugging dialog: its receiver (null when closed) and its display
  // flag (its pause button). Any thread; after SetDialog returns, the old
  // receiver is not called any more.
  void SetDialog(ComCapDataReceiver* receiver);
  void SetDialogDisplay(bool on) { m_display = on; }
  bool GetDialogDisplay() const { return m_display.load(); }

  // Settings; they take effect at the next Start.
  int32_t GetPort() const { return m_port; }
  void SetPort(int32_t v) { m_port = v; }
  int32_t GetBaudRate() const { return m_baud; }
  void SetBaudRate(int32_t v) { m_baud = v; }
  uint8_t GetParity() const { return m_parity; }
  void SetParity(uint8_t v) { m_parity = v; }
  uint8_t GetByteSize() const { return m_byteSize; }
  void SetByteSize(uint8_t v) { m_byteSize = v; }
  uint8_t GetStopBits() const { return m_stopBits; }
  void SetStopBits(uint8_t v) { m_stopBits = v; }
  int32_t GetFrameGap() const { return m_frameGap; }
  void SetFrameGap(int32_t v) { m_frameGap = v; }
  int32_t GetSampleRate() const { return m_sampleRate; }
  void SetSampleRate(int32_t v) { m_sampleRate = v; }
  int32_t GetReadSize() const { return m_readSize; }
  void SetReadSize(int32_t v) { m_readSize = v; }
  int32_t GetSampleBits() const { return m_sampleBits; }
  void SetSampleBits(int32_t v) { m_sampleBits = v; }
  bool IsSigned() const { return m_signed; }
  void SetSigned(bool v) { m_signed = v; }

 private:
  static void WriterThread(CSbqComCapWave* self);
  void Receive(SerialPort* port);
  void PostToDialog(const uint8_t* bytes, int64_t count);
  void FreeBuffers();

  void* m_owner;
  WaveSinkCallback m_sink;
  std::mutex m_dialogLock;  // guards m_dialog and every call into it
  ComCapDataReceiver* m_dialog = nullptr;
  std::atomic<bool> m_display{false};
  std::atomic<bool> m_open{false};
  int32_t m_sequence = 1;

  int32_t m_port = 1;
  int32_t m_baud = 9600;
  uint8_t m_parity = 0;
  uint8_t m_byteSize = 8;
  uint8_t m_stopBits = 0;
  int32_t m_frameGap = 100;  // kept for the settings, not used
  int32_t m_sampleRate = 48000;
  int32_t m_readSize = 5000;
  int32_t m_sampleBits = 8;
  bool m_signed = true;

  // What the monitor thread uses; set by Start before the port opens.
  int64_t m_runReadSize = 0;
  int32_t m_runRate = 0;
  ComCapConverter m_converter;
  std::unique_ptr<int32_t[]> m_samples;
  std::unique_ptr<uint8_t[]> m_raw;

  SerialPort m_serial;

  std::mutex m_slotLock;
  std::condition_variable m_slotTaken;
  UsbSendSlot m_slot;
  bool m_slotFull = false;
  WriterEvents m_events;
  std::thread m_writer;
};
