/*
 * Drives one device function through a command queue that waits for replies. Each queued command
 * carries the reply class it waits for. SendNextCommand sends the oldest command and stores that
 * class in m_expected. OnFrame, run for each subscribed frame on the monitor thread, acts on the
 * frame according to m_expected. A setup reply releases the next command, a "ready" status starts
 * a timed pause whose end sends the next command, and a stop acknowledgement withdraws the
 * subscription. The getters reread the device's descriptors on each call, and the start, stop and
 * teardown helpers subscribe and destroy the timer outside the source lock.
 */
#include "acquisition/BasicUsbWave.h"

#include <chrono>

#include "platform/Log.h"

// The timer is only created here, with this source and OnStatusPauseTimer as its callback; nothing
// arms it until BeginStatusPause.
BasicUsbWave::BasicUsbWave(void* user, WaveSinkCallback sink, UsbDev* device)
    : m_user(user),
      m_sink(sink),
      m_device(device),
      m_deviceId(UsbIdSmallDevice),
      m_statusPauseTimer(std::make_unique<TimerThread>(this, &BasicUsbWave::OnStatusPauseTimer)) {}

// The timer goes first. StopStatusPauseTimer holds m_lock only to move it out, so a pause ending
// at that moment can still take the lock and finish.
BasicUsbWave::~BasicUsbWave() {
  StopStatusPauseTimer();
  ClearCommands();
}

std::string BasicUsbWave::GetDeviceName() { return m_device ? m_device->GetDisplayName() : std::string(); }
std::string BasicUsbWave::GetVendorName() { return m_device ? m_device->GetDescriptors().ver.VendorName() : std::string(); }
std::string BasicUsbWave::GetModelName() { return m_device ? m_device->GetDescriptors().ver.ModelName() : std::string(); }

bool BasicUsbWave::SendFrame(uint8_t deviceId, uint8_t marker, uint8_t command, int32_t argument, const uint8_t* data,
                             int32_t length) {
  UsbSendSlot slot;
  // A null device or a frame BuildCommandFrame rejects returns false before anything is handed to
  // the device's Send.
  if (!m_device || !BuildCommandFrame(deviceId, marker, command, argument, data, length, &slot)) return false;
  return m_device->Send(slot);
}

void BasicUsbWave::QueueCommand(int32_t dataLength, const uint8_t* data, uint32_t replyClass, uint8_t deviceId,
                                uint8_t command, int32_t argument) {
  CmdInfo c;
  c.deviceId = deviceId;
  c.command = command;
  c.argument = argument;
  // Data is copied only for a positive length with a non-null pointer; otherwise data stays empty
  // and dataLength 0, and SendNextCommand later passes length 0.
  if (dataLength > 0 && data) {
    c.data.assign(data, data + dataLength);
    c.dataLength = dataLength;
  }
  c.replyClass = replyClass;
  // The CmdInfo is built before the lock, so only the push itself is serialised with
  // SendNextCommand and ClearCommands.
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_queue.push_back(std::move(c));
}

void BasicUsbWave::QueueStop(uint8_t deviceId) { QueueCommand(0, nullptr, UsbReplyStopAck, deviceId, UsbCmdStop, 0); }

void BasicUsbWave::QueueSampleRate(uint8_t deviceId, uint32_t rate) {
  uint8_t le[4];
  // Little-endian bytes: a rate of 1000000 (0xF4240) gives 40 42 0F 00, and the argument 4 matches
  // that data length.
  for (int i = 0; i < 4; ++i) le[i] = static_cast<uint8_t>(rate >> (8 * i));
  QueueCommand(4, le, UsbReplyRate, deviceId, UsbCmdSampleRate, 4);
}

bool BasicUsbWave::SendNextCommand() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (m_queue.empty()) return false;
  // m_expected is set before the frame leaves, so the reply is matched against this command's
  // class; the queue advances whatever SendFrame returns.
  CmdInfo c = std::move(m_queue.front());
  m_queue.pop_front();
  m_expected = c.replyClass;
  SendFrame(c.deviceId, c.marker, c.command, c.argument, c.data.data(), c.dataLength);
  return true;
}

void BasicUsbWave::ClearCommands() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_queue.clear();
}

size_t BasicUsbWave::QueuedCommands() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_queue.size();
}

int32_t BasicUsbWave::GetSequence() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_sequence;
}

UsbFunctionInfo BasicUsbWave::ReadFunctionInfo() {
  if (!m_device) return UsbFunctionInfo();
  return DescribeFunction(m_device->GetDescriptors());
}

int32_t BasicUsbWave::GetMinSampleRate() {
  // Rates are ascending, so front is the minimum and back the maximum; an empty list gives 0. Each
  // getter rereads the descriptors.
  UsbFunctionInfo i = ReadFunctionInfo();
  return i.rates.empty() ? 0 : static_cast<int32_t>(i.rates.front());
}
int32_t BasicUsbWave::GetMaxSampleRate() {
  UsbFunctionInfo i = ReadFunctionInfo();
  return i.rates.empty() ? 0 : static_cast<int32_t>(i.rates.back());
}
std::vector<uint32_t> BasicUsbWave::GetSampleRateList() { return ReadFunctionInfo().rates; }
int32_t BasicUsbWave::GetChannelCount() { return ReadFunctionInfo().channelCount; }
int32_t BasicUsbWave::GetSampleBits() { return ReadFunctionInfo().sampleBits; }
bool BasicUsbWave::IsSigned() { return ReadFunctionInfo().isSigned; }
int32_t BasicUsbWave::GetDescriptorWord() { return ReadFunctionInfo().descriptorWord; }
int32_t BasicUsbWave::GetMinInputMv() { return ReadFunctionInfo().minInputMv; }
int32_t BasicUsbWave::GetMaxInputMv() { return ReadFunctionInfo().maxInputMv; }

void BasicUsbWave::Pause() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_paused = true;
}

void BasicUsbWave::Resume() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_paused = false;
}

bool BasicUsbWave::DeviceReady() const { return m_device && m_device->GetState() == UsbStateReady; }

void BasicUsbWave::SubscribeFrames() {
  if (m_device) m_device->Subscribe(m_deviceId, this, &BasicUsbWave::OnDeviceFrame);
}

void BasicUsbWave::WithdrawSubscription() {
  if (m_device) m_device->Subscribe(m_deviceId, nullptr, nullptr);
}

bool BasicUsbWave::OnDeviceFrame(BasicUsbWave* source, const uint8_t* frame, int64_t length) {
  // A null source or frame, or a length of 0 or less, never reaches OnFrame, and false is
  // returned.
  if (!source || !frame || length <= 0) return false;
  source->OnFrame(frame, length);
  return true;
}

// The full devices' reply handling, by the reply the source expects.
void BasicUsbWave::OnFrame(const uint8_t* frame, int64_t length) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  // Example: after QueueSampleRate and SendNextCommand, m_expected is UsbReplyRate. Any reply then
  // sends the next command; with the queue empty nothing is sent and m_expected stays
  // UsbReplyRate.
  switch (m_expected.load()) {
    case UsbReplyOpen:
    case UsbReplyRate:
    case UsbReplyTriggerSource:
    case UsbReplyTriggerMode:
    case UsbReplyCalibration:
      SendNextCommand();
      break;
    case UsbReplyStatus:
      HandleStatusReply(frame, length);
      break;
    case UsbReplyData:
      // Frames of 5 bytes or fewer are logged, not converted.
      if (length > 5)
        OnDataFrame(frame, length);
      else
        LogUnexpectedReply(frame, length);
      break;
    case UsbReplyStopAck:
      OnStopReply(frame, length);
      break;
    default:
      LogUnexpectedReply(frame, length);  // nothing expected, or stopped
      break;
  }
}

void BasicUsbWave::LogUnexpectedReply(const uint8_t* f, int64_t n) const {
  if (!LogEnabled(LogCategory::Usb)) return;
  // Up to three leading bytes are printed, with missing ones shown as 0, so a short frame is never
  // read past its length.
  Log(LogCategory::Usb, "COM%d: reply of %lld bytes [%02x %02x %02x] ignored while expecting class 0x%x",
      m_device ? m_device->param.port : 0, static_cast<long long>(n), n > 0 ? f[0] : 0,
      n > 1 ? f[1] : 0, n > 2 ? f[2] : 0, static_cast<unsigned>(m_expected.load()));
}

bool BasicUsbWave::IsAcknowledgement(const uint8_t* f, int64_t n) const {
  // An acknowledgement is at least three bytes: this source's id, 0xFF, then 1.
  return n >= 3 && f[0] == m_deviceId && f[1] == 0xFF && f[2] == 1;
}

void BasicUsbWave::HandleStatusReply(const uint8_t* f, int64_t n) {
  // Byte 2 decides: 1 is "ready" and starts the pause, 16 or 32 halts the sequence, and any other
  // value, like a wrong id or marker, is only logged.
  if (n < 3 || f[0] != m_deviceId || f[1] != 0xFF) {
    LogUnexpectedReply(f, n);
  } else if (f[2] == 1) {
    BeginStatusPause();
  } else if (f[2] == 16 || f[2] == 32) {
    m_expected = UsbReplyNone;  // the device refuses: halted until the next start
    LogStatusRefusal(f[2]);
  } else {
    LogUnexpectedReply(f, n);
  }
}

void BasicUsbWave::LogStatusRefusal(uint8_t code) const {
  if (!LogEnabled(LogCategory::Usb)) return;
  Log(LogCategory::Usb, "COM%d: status %u: the device refuses to acquire; halted until the next start",
      m_device ? m_device->param.port : 0, static_cast<unsigned>(code));
}

void BasicUsbWave::BeginStatusPause() {
  const int ms = m_statusWaitMs.load();
  // With a wait of 0 or less, or no timer running (it may already have been moved out), the next
  // step runs at once on the calling thread.
  if (ms <= 0 || !m_statusPauseTimer || !m_statusPauseTimer->IsRunning()) {
    AfterStatusPause();
    return;
  }
  // During the pause every frame falls to the default branch. EndStatusPause acts only if
  // m_expected still holds this value.
  m_expected = UsbReplyStatusPause;
  m_statusPauseEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  m_statusPauseTimer->Arm(ms);
}

void BasicUsbWave::OnStatusPauseTimer(void* self) { static_cast<BasicUsbWave*>(self)->EndStatusPause(); }

// Timer thread. A start, stop or destruction since the pause began has
// changed what the source expects, and then the pause ends in nothing.
void BasicUsbWave::EndStatusPause() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (m_expected != UsbReplyStatusPause || !m_statusPauseTimer) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < m_statusPauseEnd) {  // a later pause re-armed the timer
    // Example: the pause ends at T+500 but an earlier arm fires at T+320; the timer is re-armed
    // for 180 ms. The ceil rounds 179.4 ms up to 180, so it never fires early again.
    m_statusPauseTimer->Arm(static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(m_statusPauseEnd - now).count()));
    return;
  }
  AfterStatusPause();
}

// The timer is taken out under the source lock (a pause ending now sees it
// gone) and joined without it.
void BasicUsbWave::StopStatusPauseTimer() {
  std::unique_ptr<TimerThread> timer;
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    timer = std::move(m_statusPauseTimer);
  }
  // The timer is destroyed after the lock is released, because its thread may be waiting for
  // m_lock in EndStatusPause.
  timer.reset();
}

void BasicUsbWave::OnStopReply(const uint8_t* f, int64_t n) {
  if (IsAcknowledgement(f, n))
    TakeStopAcknowledgement();
  else
    LogUnexpectedReply(f, n);
}

// The monitor thread already holds the link lock here, so withdrawing under
// the source lock keeps the lock order.
void BasicUsbWave::TakeStopAcknowledgement() {
  // UsbReplyStopped sends later frames to the default branch and tells NeedsStopOnDelete that no
  // stop is unanswered.
  m_expected = UsbReplyStopped;
  WithdrawSubscription();
}

// Running with m_expected at None means the device refused with status 16 or 32, so a new start
// may proceed.
bool BasicUsbWave::IsHalted() const { return m_running && m_expected == UsbReplyNone; }

bool BasicUsbWave::NeedsStopOnDelete() const {
  const uint32_t e = m_expected.load();
  // Example: not running but still awaiting UsbReplyStopAck gives true. Not running with None or
  // Stopped gives false.
  return m_running || (e != UsbReplyNone && e != UsbReplyStopped);
}

void BasicUsbWave::EndForDestruction() {
  WithdrawSubscription();  // under the link lock: no frame handler runs for this source after it
  StopStatusPauseTimer();  // and no pause ends in it either
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (m_device && NeedsStopOnDelete()) {
    // The stop goes out now: commands still queued (the rest of a start
    // sequence, settings) would go first and wait for replies that no longer
    // reach this source, and the stop would never leave.
    ClearCommands();
    // No acknowledgement can arrive after the withdrawal, so m_expected is forced to Stopped below
    // whether or not a stop was sent.
    SendStop();
  }
  m_running = false;
  m_paused = false;
  m_pending = false;
  m_expected = UsbReplyStopped;
  m_ch1.clear(), m_ch1.shrink_to_fit();
  m_ch2.clear(), m_ch2.shrink_to_fit();
}

void BasicUsbWave::PrepareRun(const UsbFunctionInfo& info, size_t samples) {
  WithdrawSubscription();
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The sequence restarts at 1 and both buffers are refilled with `samples` zeros for the new
    // run.
    m_info = info;
    m_sequence = 1;
    m_ch1.assign(samples, 0);
    m_ch2.assign(samples, 0);
    m_pending = false;
  }
  // Subscribing takes the link lock, so it waits until the source lock is released.
  SubscribeFrames();
}

UsbFunctionInfo BasicUsbWave::OscilloscopeInfo(const UsbDevDescriptors& d) {
  UsbFunctionInfo i;
  i.rates = d.osc.sampleRates;
  i.channelCount = d.osc.channelCount;
  i.sampleBits = d.osc.sampleBits;
  i.isSigned = d.osc.isSigned == 1;
  // memoryDepth counts units of 1024 samples: 4 gives 4096. isSigned holds only for the exact
  // value 1.
  i.depthSamples = int32_t(d.osc.memoryDepth) * 1024;
  i.descriptorWord = d.osc.reserved16;
  i.minInputMv = d.osc.minInputMv;
  i.maxInputMv = d.osc.maxInputMv;
  i.triggerSources = d.osc.triggerSources;
  i.triggerConditions = d.osc.triggerConditions;
  return i;
}

void BasicUsbWave::Deliver(WaveUpdateMsg* msg) {
  // Messages with a count of 0 or less are not delivered, and a null sink drops every message.
  if (m_sink && msg->count > 0) m_sink(m_user, msg);
}

bool BasicUsbWave::StartChannelAndSource(std::atomic<bool>& channel, std::atomic<bool>& other) {
  // Example: with ch1 on, StartCh2 only sets its flag and returns true. With both off, the flag is
  // set before Start and reset if Start fails.
  if (!channel && !other) {
    channel = true;
    if (!Start()) {
      channel = false;
      return false;
    }
    return true;
  }
  channel = true;
  return true;
}

// Under the source lock, so that no frame is handled between the last
// channel going off and the stop: such a frame's block would go to no
// channel, and its next request would be one the run no longer wants.
void BasicUsbWave::StopChannelAndSource(std::atomic<bool>& channel, const std::atomic<bool>& other) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  channel = false;
  if (!other) Stop();
}

void BasicUsbWave::StopAcquisition() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  // pending is read before it is cleared: only a held-back request leaves no frame coming to
  // prompt the stop, so only then is the stop sent here.
  const bool requestHeldBack = m_pending;
  m_running = false;
  m_paused = false;
  m_pending = false;
  if (requestHeldBack) SendStop();
}
