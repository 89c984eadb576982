/*
 * Runs one device's connect handshake as a state machine driven by received messages. OnReceive
 * moves m_state through the echo, challenge, answer, confirmation, identity and acknowledgement
 * steps to ready, and after a short identity it walks the parameter queries one reply at a time.
 * Each failed step goes through ReportState, which restarts the handshake until a failure limit is
 * reached and then notifies the owner. The watch timer compares the current state with the state
 * recorded at its last arming, so a silent step becomes a failed one. Once the device is ready,
 * CutMessage chooses how the link splits incoming bytes and DispatchFrame hands frames to
 * subscribers.
 */
#include "acquisition/UsbDev.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/Log.h"

namespace {

// Starts at 1 and is only ever incremented atomically, so each device in the process gets an id
// not used before, from any thread.
std::atomic<uint64_t> g_nextDeviceId{1};

// XORs the steady clock's tick count with one value from std::random_device. std::random_device
// may throw when no entropy source is available, and then the clock value is used alone.
uint32_t Seed() {
  uint32_t s = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device rd;
    s ^= rd();
  } catch (...) {
    // the clock alone seeds the challenge then
  }
  return s;
}

// The query code that the parameter state waits for.
uint8_t QueryCode(int paramState) {
  // Each pending query state maps to its own nonzero code. UsbParamNone, UsbParamAllKnown and any
  // other value give 0, which IsParamPending reads as no query outstanding.
  switch (paramState) {
    case UsbParamChannels: return 0x02;
    case UsbParamSampleBits: return 0x04;
    case UsbParamSigned: return 0x08;
    case UsbParamSampleRate: return 0x12;
    case UsbParamMemoryDepth: return 0x18;
    default: return 0;
  }
}

bool IsParamPending(int paramState) { return QueryCode(paramState) != 0; }

// A device's text as a log shows it: bytes outside printable ASCII as '?'.
std::string Printable(const uint8_t* p, size_t n) {
  // Stops at n bytes or at the first NUL, whichever comes first, so a zero-padded field prints
  // only its text.
  std::string s;
  for (size_t i = 0; i < n && p[i] != 0; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
  return s;
}

// Why a 32-byte identity was refused.
void LogShortIdentityRefusal(int port, const uint8_t* p) {
  // Compares the same 12-byte vendor field that ParseShortIdentity checks first. The log names the
  // vendor when it differs; otherwise it names the model, read from bytes 16 to 22.
  const std::string vendor = Printable(p, 12), model = Printable(p + 16, 7);
  const std::string expected = ExpectedUsbVendorName();
  if (vendor != expected)
    Log(LogCategory::Usb, "COM%d: identity refused: vendor \"%s\", expected \"%s\" (setting \"usbvendorname\")",
        port, vendor.c_str(), expected.c_str());
  else
    Log(LogCategory::Usb, "COM%d: identity refused: model \"%s\", expected \"%s\"", port, model.c_str(),
        kSmallDeviceModel);
}

}  // namespace

// The timer thread calls OnTimer with this device. Only ArmWatch arms it, so nothing is watched
// until a handshake is restarted.
UsbDev::UsbDev(void* owner, UsbDevEventCallback eventCallback)
    : m_owner(owner), m_eventCallback(eventCallback), m_rng(Seed()), m_id(g_nextDeviceId++) {
  m_timer = std::make_unique<TimerThread>(this, &UsbDev::OnTimer);
}

// m_timer stays null here, so ArmWatch, ReportState and the destructor skip every timer call.
UsbDev::UsbDev(Unlinked, void* owner, UsbDevEventCallback eventCallback)
    : BasicUsbDev(1), m_owner(owner), m_eventCallback(eventCallback), m_rng(Seed()), m_id(g_nextDeviceId++) {}

// The timer goes last, after the link is closed, so a Watch still running sees IsOpen() false and
// returns without sending.
UsbDev::~UsbDev() {
  Close();  // no message arrives any more
  ClearSubscribers();
  m_timer.reset();  // joins the timer thread
}

// Only a first byte of 1, 2 or 4 changes. For example, drawn {4, 9, 7, 3, 8} is kept as
// {kChallengeFirstByteReplacement, 9, 7, 3, 8}, while drawn {3, 9, 7, 3, 8} is kept unchanged.
void UsbDev::KeepChallenge(const uint8_t drawn[5], uint8_t kept[5]) {
  std::memcpy(kept, drawn, 5);
  if (kept[0] == 1 || kept[0] == 2 || kept[0] == 4) kept[0] = kChallengeFirstByteReplacement;
}

// A 224-byte reply is searched only at byte 192, and a 96-byte reply only at byte 64. Any other
// reply of at least the opening frame's 10 bytes is searched at its start. A shorter or empty
// reply gives -1, so OnReceive never compares.
int UsbDev::EchoOffset(size_t length) {
  if (length == 224) return 192;
  if (length == 96) return 64;
  return length >= sizeof kOpeningFrame ? 0 : -1;
}

// Returns false and sends nothing when the bytes do not fit the send slot; otherwise it returns
// Send's result. The handshake callers ignore the result, so a failed send shows only as a stalled
// step that the watch timer counts.
bool UsbDev::SendBytes(const uint8_t* bytes, size_t count) {
  UsbSendSlot slot;
  if (count > sizeof slot.data) return false;
  std::memcpy(slot.data, bytes, count);
  slot.length = static_cast<int32_t>(count);
  return Send(slot);
}

// An identity counts only for the handshake that accepted it: a restarted or
// failed handshake forgets it, so such a device is never offered.
void UsbDev::ForgetIdentity() {
  // Returns early when no capability flags and no short identity were accepted, so repeated
  // restarts skip resetting the descriptors.
  if (m_flags == 0 && !m_small) return;
  m_desc = UsbDevDescriptors();
  m_flags = 0;
  m_small = false;
}

// The old identity is forgotten before the state changes, so a restarted device is offered only
// after a new identity. While the link is closed, only the state changes.
void UsbDev::SendHello() {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  ForgetIdentity();
  m_state = UsbStateHelloSent;
  if (IsOpen()) {
    SendBytes(kOpeningFrame, sizeof kOpeningFrame);
    Log(LogCategory::Usb, "COM%d: handshake: opening frame sent", param.port);
  }
}

// ArmWatch records the state that SendHello just set. If nothing arrives within the interval,
// Watch sees the same state and counts the step as failed.
void UsbDev::RestartHandshake() {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  SendHello();
  ArmWatch();
}

// Watch compares against this recorded pair: a state or query that differs when the timer fires
// means progress since this arming.
void UsbDev::ArmWatch() {
  m_recordedState = m_state;
  m_recordedParamState = m_paramState;
  if (m_timer) m_timer->Arm(m_watchMs.load());
}

// Each of the five bytes is the low byte of its own generator draw. The bytes go out as drawn,
// while m_challenge holds the possibly altered copy that SendConfirmation sends back.
void UsbDev::SendChallenge() {
  m_state = UsbStateChallengeSent;
  uint8_t drawn[5];
  for (uint8_t& b : drawn) b = static_cast<uint8_t>(m_rng() & 0xFF);  // one draw per byte
  KeepChallenge(drawn, m_challenge);
  SendBytes(drawn, sizeof drawn);
}

// The 10 bytes are the kept challenge followed by the device's answer. The state changes before
// the send, so a reply that arrives at once finds UsbStateConfirmSent.
void UsbDev::SendConfirmation() {
  uint8_t c[10];
  std::memcpy(c, m_challenge, 5);
  std::memcpy(c + 5, m_answer, 5);
  m_state = UsbStateConfirmSent;
  SendBytes(c, sizeof c);
}

// The query is 0xFF, the state's code and four zero bytes. m_paramState is set first, so the reply
// is read as the answer to this query.
void UsbDev::SendQuery(int paramState) {
  m_paramState = paramState;
  const uint8_t q[6] = {0xFF, QueryCode(paramState), 0, 0, 0, 0};
  SendBytes(q, sizeof q);
}

// A retry loop must end: besides the limit of failed steps since the last
// accepted echo, a device that echoes but always fails later gives up after
// kTotalFailureLimit failed steps.
bool UsbDev::HandshakeFailedForGood() const {
  // Example: when a step after the echo fails every time, each accepted echo resets m_failures to
  // 0. Only m_totalFailures keeps climbing, and the ninth failure ends the loop.
  return m_failures >= kFailureLimit || m_totalFailures >= kTotalFailureLimit;
}

// Only the Failed and Ready states are reported. On a failure both counters rise before the limit
// check, so the third failure in a row with no accepted echo gives up.
void UsbDev::ReportState() {
  if (m_state == UsbStateFailed) {
    ++m_failures;
    ++m_totalFailures;
    if (!HandshakeFailedForGood()) {
      Log(LogCategory::Usb, "COM%d: handshake: failed step %d of %d since the last echo; starting again", param.port,
          m_failures.load(), kFailureLimit);
      RestartHandshake();
      return;
    }
    Log(LogCategory::Usb, "COM%d: handshake: given up after %d failed steps; the device is closed", param.port,
        m_totalFailures);
    m_gaveUp = true;
    ForgetIdentity();
    if (m_timer) m_timer->Disarm();
    if (m_eventCallback) m_eventCallback(m_owner, this, UsbStateFailed);
  } else if (m_state == UsbStateReady) {
    Log(LogCategory::Usb, "COM%d: ready: %s \"%s\", capabilities %u", param.port,
        m_small ? "small device" : "device", m_desc.ver.ModelName().c_str(), static_cast<unsigned>(m_flags.load()));
    if (m_eventCallback) m_eventCallback(m_owner, this, UsbStateReady);
  }
}

// Always returns 1. It ignores anything other than a receive notice, a negative count, and a null
// buffer with a positive count. Each state takes one reply and either advances or fails.
// ReportState runs after the state is set, so a failure restarts from the opening frame.
int UsbDev::OnReceive(int code, const uint8_t* bytes, int64_t count) {
  if (code != COMM_NOTIFY_RECEIVE || count < 0 || (count > 0 && !bytes)) return 1;
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  const size_t n = static_cast<size_t>(count);
  switch (m_state.load()) {
    case UsbStateHelloSent: {
      const int at = EchoOffset(n);
      if (at >= 0 && std::memcmp(bytes + at, kOpeningFrame, sizeof kOpeningFrame) == 0) {
        m_failures = 0;
        SendChallenge();
        Log(LogCategory::Usb, "COM%d: handshake: echo accepted (%zu bytes); challenge sent", param.port, n);
      } else {
        m_state = UsbStateFailed;
        Log(LogCategory::Usb, "COM%d: handshake: no echo of the opening frame in a reply of %zu bytes", param.port, n);
      }
      ReportState();
      break;
    }
    case UsbStateChallengeSent:
      if (n == 5 || n == 32 || n == 224) {
        std::memcpy(m_answer, bytes + (n == 224 ? 192 : 0), 5);
        SendConfirmation();
        Log(LogCategory::Usb, "COM%d: handshake: answer taken (%zu bytes); confirmation sent", param.port, n);
      } else {
        m_state = UsbStateFailed;
        Log(LogCategory::Usb, "COM%d: handshake: answer of %zu bytes refused (5, 32 or 224 expected)", param.port, n);
      }
      ReportState();
      break;
    case UsbStateConfirmSent: {
      UsbDevDescriptors d;
      const bool small = n == kShortIdentityLength;
      const bool ok = small ? ParseShortIdentity(bytes, n, ExpectedUsbVendorName(), &d)
                            : ParseFullDescriptor(bytes, n, &d);
      if (ok) {
        m_desc = std::move(d);
        m_flags = m_desc.ver.flags;
        m_small = small;
        m_state = UsbStateAcknowledged;
        SendBytes(&kAcknowledge, 1);
        Log(LogCategory::Usb, "COM%d: handshake: identity accepted (%zu bytes); acknowledgement sent", param.port, n);
      } else {
        m_state = UsbStateFailed;
        if (small)
          LogShortIdentityRefusal(param.port, bytes);
        else
          Log(LogCategory::Usb,
              "COM%d: identity refused: descriptor of %zu bytes is shorter than 37 bytes or a block does not fit",
              param.port, n);
      }
      ReportState();
      break;
    }
    case UsbStateAcknowledged:
      m_state = UsbStateReady;
      ReportState();
      m_paramState = UsbParamNone;
      if (m_small) SendQuery(UsbParamChannels);
      break;
    case UsbStateReady:
      if (!m_small || m_paramState == UsbParamAllKnown)
        DispatchFrame(bytes, count);
      else if (IsParamPending(m_paramState))
        TakeParamReply(bytes, n);
      break;
    default:
      break;  // failed: ignored
  }
  return 1;
}

// An accepted reply has at least 6 bytes and starts 0xFF 0x01; it stores one parameter and sends
// the next query, in the order channels, sample bits, signed, rate, depth. The rate is bytes 2 to
// 5 big-endian, so 00 0F 42 40 gives 1000000 Hz. It becomes the only rate, which lets
// UsbDescriptorsHaveCapability report the oscilloscope. The depth uses bytes 4 and 5.
void UsbDev::TakeParamReply(const uint8_t* p, size_t n) {
  if (n < 6 || p[0] != 0xFF || p[1] != 0x01) return;  // ignored; the query stays pending
  oscillographdes& o = m_desc.osc;
  switch (m_paramState.load()) {
    case UsbParamChannels:
      o.channelCount = p[5];
      SendQuery(UsbParamSampleBits);
      break;
    case UsbParamSampleBits:
      o.sampleBits = p[5];
      SendQuery(UsbParamSigned);
      break;
    case UsbParamSigned:
      o.isSigned = p[5];
      SendQuery(UsbParamSampleRate);
      break;
    case UsbParamSampleRate:
      o.sampleRates.assign(1, (uint32_t(p[2]) << 24) | (uint32_t(p[3]) << 16) | (uint32_t(p[4]) << 8) | p[5]);
      o.rateCount = 1;
      SendQuery(UsbParamMemoryDepth);
      break;
    case UsbParamMemoryDepth:
      o.memoryDepth = static_cast<uint16_t>((p[4] << 8) | p[5]);
      m_paramState = UsbParamAllKnown;
      break;
    default:
      break;
  }
}

// A ready small device with parameters neither known nor queried (UsbParamNone) falls through to
// the gap rule. While a query is pending, each reply is cut at kSmallDeviceReplyLength bytes.
UsbMessageCut UsbDev::CutMessage(const uint8_t* bytes, size_t count) {
  if (m_state == UsbStateReady) {
    if (!m_small) return CutFullDeviceMessage(bytes, count, kReceiveBufferBytes);
    if (m_paramState == UsbParamAllKnown) return CutSmallDeviceMessage(bytes, count, kReceiveBufferBytes);
    if (IsParamPending(m_paramState)) return UsbMessageCut::Expected(kSmallDeviceReplyLength);
  }
  // Handshake messages are judged whole as the device wrote them: each ends
  // when the line goes quiet.
  return UsbMessageCut::UntilGap();
}

// The timer passes back the device pointer it was created with.
void UsbDev::OnTimer(void* user) { static_cast<UsbDev*>(user)->Watch(); }

// The watch timer: a handshake step or a parameter query that gets no
// answer within the interval counts as a failed step (restarting the
// handshake, up to its limits) or is asked again; progress re-arms the timer;
// a ready device with its parameters known leaves it idle.
void UsbDev::Watch() {
  // A Failed state returns at once, because ReportState has already restarted the handshake or
  // given up. A pending query is sent again only when neither state nor query changed since the
  // last arming. A handshake state that changed gets a fresh interval for its new step.
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  if (!IsOpen() || m_gaveUp) return;
  const int state = m_state;
  if (state == UsbStateFailed) return;
  if (state == UsbStateReady) {
    if (!m_small || !IsParamPending(m_paramState)) return;
    if (m_recordedState == UsbStateReady && m_paramState == m_recordedParamState) SendQuery(m_paramState);
    ArmWatch();
    return;
  }
  if (state != m_recordedState) {
    ArmWatch();
    return;
  }
  m_state = UsbStateFailed;
  Log(LogCategory::Usb, "COM%d: handshake: no reply within %d ms", param.port, m_watchMs.load());
  ReportState();
}

// Ids stay unique in the list: a second call with the same id replaces that entry in place.
bool UsbDev::Subscribe(uint8_t id, BasicUsbWave* source, UsbFrameCallback callback) {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  for (DevCallBackInfo& e : m_subscribers)
    if (e.id == id) {
      e.source = source;
      e.callback = callback;
      return true;
    }
  DevCallBackInfo e;
  e.id = id;
  e.source = source;
  e.callback = callback;
  m_subscribers.push_back(e);
  return true;
}

void UsbDev::ClearSubscribers() {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  m_subscribers.clear();
}

// By index and on a copy of each entry: a callback may subscribe or withdraw
// while the list is walked.
void UsbDev::DispatchFrame(const uint8_t* frame, int64_t length) {
  // The small flag is read once for the whole walk. A full device's empty frame has no first byte,
  // so it matches no subscriber.
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  const bool small = m_small;
  for (size_t i = 0; i < m_subscribers.size(); ++i) {
    const DevCallBackInfo e = m_subscribers[i];
    if (!e.source || !e.callback) continue;
    const bool match = small ? e.id == UsbIdSmallDevice : (length > 0 && e.id == frame[0]);
    if (match) e.callback(e.source, frame, length);
  }
}

// For example, model "ABC" on port 3 gives "ABC(3)". Before an identity is accepted, the model
// name is empty, which gives "(3)".
std::string UsbDev::GetDisplayName() {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  return m_desc.ver.ModelName() + "(" + std::to_string(param.port) + ")";
}

// Takes the lock because the monitor thread writes the descriptors during the handshake and the
// parameter replies.
bool UsbDev::HasCapability(UsbCapabilityFlags flag) {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  return UsbDescriptorsHaveCapability(m_desc, flag);
}

// Returns by value, so the caller's copy stays valid after ForgetIdentity resets m_desc.
UsbDevDescriptors UsbDev::GetDescriptors() {
  std::lock_guard<std::recursive_mutex> link(LinkLock());
  return m_desc;
}
