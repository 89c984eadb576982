#pragma once
// The acquisition-source interface of the USB devices and the command layer
// of their protocol. One source drives one function (oscilloscope or
// recorder) of one ready UsbDev: it subscribes to the device's frames, keeps
// a queue of commands and sends them one at a time, each when the device has
// answered the previous one, turns the device's data frames into blocks and
// hands them to its sink. CSbqUsbWave (oscilloscope of a full device),
// CSbqUsbWaveOvi (the small device "Ovi-0.1") and CJlyUsbWave (recorder)
// derive from it.
//
// Threads and locks: the UI thread calls the settings, start and stop; the
// device's monitor thread runs the frame handling, with the link lock held,
// and takes the source lock (recursive) inside it. Lock order: link lock,
// source lock, the link's send lock. So nothing here subscribes (which takes
// the link lock) while holding the source lock, and every destructor
// withdraws the subscription first: once it returns, no frame reaches the
// source any more.
//
// The pause that a "ready" status reply asks for (300 or 500 ms) is a timed
// step on the source's own TimerThread: the monitor thread arms it and goes
// on, holding no lock while the pause runs; when it ends, the timer thread
// takes the source lock (only that one) and sends the next command. Every
// destructor stops that thread before the source goes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/TimerThread.h"
#include "acquisition/UsbDataFrames.h"
#include "acquisition/UsbDev.h"
#include "wavedata/WaveUpdateMsg.h"

// What a source expects from its device next.
enum UsbReplyClass : uint32_t {
  UsbReplyNone = 0,                // idle, or halted by the device: ignored
  UsbReplyOpen = 64,               // any reply: next command
  UsbReplyStatus = 128,            // a status reply
  UsbReplyData = 512,              // a data frame
  UsbReplyRate = 1024,             // any reply: next command
  UsbReplyTriggerSource = 4096,    // any reply: next command
  UsbReplyTriggerMode = 0x4000,    // any reply: next command
  UsbReplyCalibration = 0x10000,   // any reply: next command
  UsbReplyStopAck = 0x100000,      // the acknowledgement of a stop
  UsbReplyStopped = 0x200000,      // stopped: ignored
  UsbReplyStatusPause = 0x400000,  // the pause after a "ready" status: ignored until it ends
  // The small device's own steps.
  UsbReplySmallStart = 0x40,
  UsbReplySmallStatus = 0x80,
  UsbReplySmallData = 0x200,
};

// Command codes of a full device.
enum UsbCommandCode : uint8_t {
  UsbCmdStatus = 1,
  UsbCmdAcquire = 2,
  UsbCmdSampleRate = 8,
  UsbCmdStop = 16,
  UsbCmdOpen = 18,
  UsbCmdTriggerSource = 20,
  UsbCmdTriggerMode = 24,
  UsbCmdCalibration = 32,
};

// The small device's command codes.
enum UsbSmallCommand : uint8_t {
  UsbSmallStatus = 0x01,
  UsbSmallStop = 0x10,
  UsbSmallBlock = 0x14,
  UsbSmallStart = 0x80,
};

constexpr uint8_t kUsbCommandMarker = 0xFF;

class CmdInfo {
 public:
  virtual ~CmdInfo() = default;
  uint8_t deviceId = 0;
  uint8_t marker = kUsbCommandMarker;
  uint8_t command = 0;
  int32_t argument = 0;
  std::vector<uint8_t> data;
  int32_t dataLength = 0;
  uint32_t replyClass = UsbReplyNone;
};

// The device's description of the function a source drives.
struct UsbFunctionInfo {
  std::vector<uint32_t> rates;  // Hz, ascending
  uint8_t channelCount = 0;
  uint8_t sampleBits = 0;
  bool isSigned = false;
  int32_t depthSamples = 0;     // memory depth in samples (oscilloscope)
  int32_t descriptorWord = 0;
  int16_t minInputMv = 0, maxInputMv = 0;
  uint8_t triggerSources = 0, triggerConditions = 0;
  uint32_t maxFrameBytes = 0;   // recorder
};

class BasicUsbWave {
 public:
  // device may be null: such a source describes nothing and never starts.
  BasicUsbWave(void* user, WaveSinkCallback sink, UsbDev* device);
  virtual ~BasicUsbWave();
  BasicUsbWave(const BasicUsbWave&) = delete;
  BasicUsbWave& operator=(const BasicUsbWave&) = delete;

  std::string GetDeviceName();
  std::string GetVendorName();
  std::string GetModelName();
  UsbDev* Device() const { return m_device; }

  // Builds the command frame and sends it; false when it cannot be built or
  // the link is closed (the frame is then dropped).
  bool SendFrame(uint8_t deviceId, uint8_t marker, uint8_t command, int32_t argument, const uint8_t* data,
                 int32_t length);
  void QueueCommand(int32_t dataLength, const uint8_t* data, uint32_t replyClass, uint8_t deviceId, uint8_t command,
                    int32_t argument);
  void QueueStop(uint8_t deviceId);
  // Command 8 with the rate (little-endian) as its data.
  void QueueSampleRate(uint8_t deviceId, uint32_t rate);
  // Sends the oldest queued command and expects its reply class; false when
  // the queue is empty.
  bool SendNextCommand();
  void ClearCommands();
  size_t QueuedCommands();
  uint32_t GetExpectedReply() const { return m_expected.load(); }
  int32_t GetSequence();

  // The device's description and the settings.
  virtual void SetMinSampleRate(int32_t) {}
  virtual int32_t GetMinSampleRate();
  virtual void SetMaxSampleRate(int32_t) {}
  virtual int32_t GetMaxSampleRate();
  virtual void SetSampleRate(int32_t rate) = 0;
  virtual int32_t GetSampleRate() = 0;
  virtual std::vector<uint32_t> GetSampleRateList();
  virtual void SetFixedRate(bool) {}
  virtual int32_t GetUserSampleRate() { return 0; }
  virtual void SetUserSampleRate(int32_t) {}
  virtual int32_t GetChannelCount();
  virtual void SetChannelCount(int32_t) {}
  virtual int32_t GetSampleBits();
  virtual void SetSampleBits(int32_t) {}
  virtual bool IsSigned();
  virtual void SetSigned(bool) {}
  virtual int32_t GetBlockLength() = 0;
  virtual int32_t GetMemoryDepth() = 0;
  virtual int32_t GetDescriptorWord();
  virtual int32_t GetMinInputMv();
  virtual int32_t GetMaxInputMv();

  virtual void SetTriggerMode(int32_t) {}
  virtual int32_t GetHardwareTriggerSources() { return 0; }
  virtual int32_t GetTriggerCondition() { return m_triggerCondition.load(); }
  virtual void SetTriggerCondition(int32_t c) { m_triggerCondition = c; }
  virtual int32_t GetSupportedTriggerConditions() { return 0; }
  virtual int32_t GetTriggerSource() { return m_triggerSource.load(); }
  virtual void SetTriggerSource(int32_t s) { m_triggerSource = s; }
  virtual bool CanSetTriggerLevel() { return false; }
  virtual int32_t GetTriggerLevel() { return m_triggerLevel.load(); }
  virtual void SetTriggerLevel(int32_t l) { m_triggerLevel = l; }
  virtual bool CanSetTriggerDelay() { return false; }
  virtual int32_t GetTriggerDelay() { return m_triggerDelay.load(); }
  virtual void SetTriggerDelay(int32_t d) { m_triggerDelay = d; }
  virtual int32_t GetProbeFactor() { return m_probeFactor.load(); }
  virtual void SetProbeFactor(int32_t f) { m_probeFactor = f; }
  virtual void SetCalibration(bool) {}

  // Start is false when the device is not ready (or describes no rate).
  virtual bool Start() = 0;
  // By default (the oscilloscope sources) the first channel switched on
  // starts the source, with the start's result, and the last one switched
  // off stops it; the stop clears running, paused and pending.
  virtual void Stop() { StopAcquisition(); }
  virtual bool StartCh1() { return StartChannelAndSource(m_ch1On, m_ch2On); }
  virtual bool StartCh2() { return StartChannelAndSource(m_ch2On, m_ch1On); }
  virtual void StopCh1() { StopChannelAndSource(m_ch1On, m_ch2On); }
  virtual void StopCh2() { StopChannelAndSource(m_ch2On, m_ch1On); }
  bool IsCh1On() const { return m_ch1On.load(); }
  bool IsCh2On() const { return m_ch2On.load(); }
  bool IsRunning() const { return m_running.load(); }
  virtual void Pause();
  virtual void Resume();
  bool IsPaused() const { return m_paused.load(); }
  virtual void AutoDetect() {}
  virtual bool CanAutoDetect() { return false; }

  // The frame callback every source subscribes with (UsbFrameCallback).
  static bool OnDeviceFrame(BasicUsbWave* source, const uint8_t* frame, int64_t length);

  // The pause after a status reply that says "ready" (ms; tests shorten it;
  // 0 sends the next command at once, on the monitor thread).
  void SetStatusWait(int ms) { m_statusWaitMs = ms; }

 protected:
  // One frame for this source; monitor thread, link lock held.
  virtual void OnFrame(const uint8_t* frame, int64_t length);
  // A data frame while one is expected (more than 5 bytes); source lock held.
  virtual void OnDataFrame(const uint8_t*, int64_t) {}
  // A frame while the acknowledgement of a stop is expected; source lock
  // held. By default the acknowledgement (id, 0xFF, 1) ends the
  // acquisition and anything else is ignored.
  virtual void OnStopReply(const uint8_t* frame, int64_t length);
  // Sends the stop now; source lock held.
  virtual void SendStop() {
    QueueStop(m_deviceId);
    SendNextCommand();
  }

  // The description of this source's function, read from the device (takes
  // the link lock: never with the source lock held).
  UsbFunctionInfo ReadFunctionInfo();
  virtual UsbFunctionInfo DescribeFunction(const UsbDevDescriptors& d) = 0;

  bool DeviceReady() const;
  void SubscribeFrames();
  void WithdrawSubscription();
  bool IsAcknowledgement(const uint8_t* frame, int64_t length) const;
  // Log lines (category usb): a reply the source does not expect, and the
  // device's refusal to acquire.
  void LogUnexpectedReply(const uint8_t* frame, int64_t length) const;
  void LogStatusRefusal(uint8_t code) const;
  void HandleStatusReply(const uint8_t* frame, int64_t length);
  // A "ready" status: the pause begins (source lock held). The step after it
  // runs at its end, or at once when the pause is 0.
  void BeginStatusPause();
  // What follows the pause; source lock held. By default the next queued command.
  virtual void AfterStatusPause() { SendNextCommand(); }
  // The stop acknowledgement: stopped, subscription withdrawn.
  void TakeStopAcknowledgement();
  // A start while running goes ahead when the device halted the sequence.
  bool IsHalted() const;
  // Called first by every derived destructor: withdraws the subscription,
  // then sends the stop when the device may still be acquiring, clears the
  // run flags and frees the block buffers.
  void EndForDestruction();
  // The first steps of every start: the subscription of an earlier run is
  // withdrawn before the buffers are replaced (so no frame is converted into
  // freed buffers), then, under the source lock, the description is taken,
  // the sequence restarts at 1 and both buffers get `samples` zeros; then
  // the source subscribes again.
  void PrepareRun(const UsbFunctionInfo& info, size_t samples);
  // The oscilloscope function's description (both oscilloscope sources).
  static UsbFunctionInfo OscilloscopeInfo(const UsbDevDescriptors& d);
  // The oscilloscope sources deliver blocks of the memory depth: a device
  // that describes no depth has no block to give, and such a source does
  // not start (rather than trading empty requests and frames for ever).
  static bool HasBlockDepth(const UsbFunctionInfo& info) { return info.depthSamples > 0; }
  // The device may still be acquiring for this source: it runs, or a
  // request or stop is still unanswered.
  bool NeedsStopOnDelete() const;
  // Delivers one message to the sink.
  void Deliver(WaveUpdateMsg* msg);
  // Channel switches shared by the oscilloscope sources: the first channel
  // on starts the source (its result is the start's), the last off stops it.
  bool StartChannelAndSource(std::atomic<bool>& channel, std::atomic<bool>& other);
  void StopChannelAndSource(std::atomic<bool>& channel, const std::atomic<bool>& other);
  // The oscilloscope sources' stop: run flags off; when a block request was
  // held back by a pause, no frame will come to carry the stop, so it goes
  // out now.
  void StopAcquisition();

  std::atomic<bool> m_running{false}, m_ch1On{false}, m_ch2On{false}, m_paused{false}, m_pending{false};
  int32_t m_sequence = 1;  // source lock
  std::atomic<uint32_t> m_expected{UsbReplyNone};
  std::recursive_mutex m_lock;  // the source lock
  void* m_user;
  WaveSinkCallback m_sink;
  UsbDev* m_device;
  uint8_t m_deviceId;  // UsbDeviceId this source subscribes with
  std::deque<CmdInfo> m_queue;
  std::atomic<int32_t> m_userRate{0};
  std::atomic<bool> m_fixedRate{false}, m_autoDetect{false};
  std::atomic<int32_t> m_probeFactor{1};
  std::atomic<int32_t> m_triggerSource{2}, m_triggerCondition{2}, m_triggerLevel{0}, m_triggerDelay{0};
  std::atomic<int> m_statusWaitMs{500};
  UsbFunctionInfo m_info;  // taken at each start; source lock
  std::vector<int32_t> m_ch1, m_ch2;  // the block buffers; source lock

 private:
  static void OnStatusPauseTimer(void* self);
  void EndStatusPause();
  // Stops (joins) the pause timer; never with the source lock held.
  void StopStatusPauseTimer();

  std::chrono::steady_clock::time_point m_statusPauseEnd;  // source lock
  std::unique_ptr<TimerThread> m_statusPauseTimer;  // source lock (the object runs on its own)
};
