#pragma once
// One connected USB acquisition device: the connect handshake that proves it
// is one of the family (opening frame and its echo, challenge and answer,
// confirmation, identity, acknowledgement), its self-description, the small
// device's parameter queries, and the subscribed sources that get its frames
// once it is ready. Everything it receives runs on the link's monitor thread
// under the link lock; a watch timer restarts a handshake that stalls.
//
// The device manager owns every UsbDev: it sets param.port, opens the link,
// starts the handshake, and closes and deletes the device on the UI thread
// (never from inside the device's own receive call or its event callback).

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acquisition/BasicUsbDev.h"
#include "acquisition/TimerThread.h"
#include "acquisition/UsbCapabilityFlags.h"
#include "acquisition/UsbDevDescriptor.h"

class BasicUsbWave;
class UsbDev;

// A subscribed source's frame handler: on the monitor thread, link lock held.
using UsbFrameCallback = bool (*)(BasicUsbWave* source, const uint8_t* frame, int64_t length);
// The owner's notice: state UsbStateFailed when the handshake has failed for
// good, UsbStateReady when the device became ready. Called on the monitor or
// timer thread with the link lock held: hand the device on, do nothing else.
using UsbDevEventCallback = void (*)(void* owner, UsbDev* device, int state);

enum UsbDevState : int32_t {
  UsbStateFailed = 2,        // initial, or the last step failed
  UsbStateHelloSent = 0,     // opening frame sent, waiting for its echo
  UsbStateChallengeSent = 4, // waiting for the answer
  UsbStateConfirmSent = 8,   // waiting for the identity
  UsbStateAcknowledged = 16, // identity acknowledged, waiting for the reply
  UsbStateReady = 32,        // frames go to the subscribers
};

// The small device's parameter queries (meaningful in UsbStateReady).
enum UsbParamState : int32_t {
  UsbParamNone = 0,
  UsbParamChannels = 256,
  UsbParamSampleBits = 512,
  UsbParamSigned = 1024,
  UsbParamSampleRate = 2048,
  UsbParamMemoryDepth = 4096,
  UsbParamAllKnown = 8192,
};

class DevCallBackInfo {
 public:
  virtual ~DevCallBackInfo() = default;
  uint8_t id = 0;  // UsbDeviceId
  BasicUsbWave* source = nullptr;
  UsbFrameCallback callback = nullptr;
};

class UsbDev : public BasicUsbDev {
 public:
  // The opening frame that the device echoes.
  static constexpr uint8_t kOpeningFrame[10] = {0x51, 0x56, 0x52, 0x4C, 0x10, 0xC3, 0x7E, 0x01, 0x96, 0x3B};
  static constexpr uint8_t kAcknowledge = 0xAA;
  // The kept challenge (sent back in the confirmation) has a first byte of
  // 1, 2 or 4 replaced by this value; the challenge as sent keeps it.
  static constexpr uint8_t kChallengeFirstByteReplacement = 0x5A;
  static constexpr int kFailureLimit = 3;       // failed steps since the last accepted echo
  static constexpr int kTotalFailureLimit = 9;  // failed steps since the handshake began
  static constexpr int kWatchIntervalMs = 1000;

  // Starts the watch timer's thread.
  explicit UsbDev(void* owner = nullptr, UsbDevEventCallback eventCallback = nullptr);
  ~UsbDev() override;

  // State UsbStateHelloSent; the opening frame goes out when the link is open.
  void SendHello();
  // SendHello, then arm the watch timer.
  void RestartHandshake();

  // Replaces the source and callback of the entry with that id (null for both
  // withdraws it, the entry stays), or appends one. Always true. Takes the
  // link lock: never call it while holding a source's own lock.
  bool Subscribe(uint8_t id, BasicUsbWave* source, UsbFrameCallback callback);
  void ClearSubscribers();
  // Hands a frame to every subscriber whose source and callback are set: the
  // small device's to id 0, a full device's to the id in its first byte.
  void DispatchFrame(const uint8_t* frame, int64_t length);

  // Model name, "(", port number, ")". Any thread.
  std::string GetDisplayName();

  int GetState() const { return m_state.load(); }
  int GetParamState() const { return m_paramState.load(); }
  bool IsSmallDevice() const { return m_small.load(); }
  int FailureCount() const { return m_failures.load(); }
  // Capability flags of the accepted identity (0 before one is accepted).
  uint8_t GetCapabilityFlags() const { return m_flags.load(); }
  // The flag is set and, for the oscilloscope and recorder, its block was
  // read with at least one sample rate. Panes list a device by this.
  bool HasCapability(UsbCapabilityFlags flag);
  // A copy of the descriptors, taken under the link lock; any thread.
  UsbDevDescriptors GetDescriptors();
  // The descriptors themselves, for code that holds LinkLock() (the sources'
  // frame callbacks).
  const verdes& VerDes() const { return m_desc.ver; }
  const oscillographdes& OscillographDes() const { return m_desc.osc; }
  const recorddes& RecordDes() const { return m_desc.rec; }

  // Unique in the process (never reused), for handing a device between threads.
  uint64_t Id() const { return m_id; }
  // The watch timer's interval (tests shorten it).
  void SetWatchInterval(int ms) { m_watchMs.store(ms); }

  // The copy of the challenge kept for the confirmation.
  static void KeepChallenge(const uint8_t drawn[5], uint8_t kept[5]);
  // Where the echo is looked for in a first reply of that length (-1: none).
  static int EchoOffset(size_t length);

 protected:
  // A device whose link is never opened, for a derived class that hands it
  // its messages itself (the fuzz target builds one per input): no watch
  // timer and no thread of its own, and a receive buffer of one byte, since
  // the link's reassembly never runs. Every handshake step and every message
  // runs as on a device of the public constructor, except that a step that
  // gets no reply never counts as failed.
  struct Unlinked {};
  UsbDev(Unlinked, void* owner = nullptr, UsbDevEventCallback eventCallback = nullptr);

  int OnReceive(int code, const uint8_t* bytes, int64_t count) override;
  UsbMessageCut CutMessage(const uint8_t* bytes, size_t count) override;

 private:
  static void OnTimer(void* user);
  void Watch();
  void ArmWatch();
  void ReportState();
  bool HandshakeFailedForGood() const;
  void ForgetIdentity();
  void SendChallenge();
  void SendConfirmation();
  void SendQuery(int paramState);
  void TakeParamReply(const uint8_t* bytes, size_t count);
  bool SendBytes(const uint8_t* bytes, size_t count);

  std::atomic<int32_t> m_state{UsbStateFailed};
  int32_t m_recordedState = UsbStateFailed;  // at the last arming of the watch timer
  std::atomic<int32_t> m_paramState{UsbParamNone};
  int32_t m_recordedParamState = UsbParamNone;
  uint8_t m_challenge[5] = {};  // as kept for the confirmation
  uint8_t m_answer[5] = {};
  UsbDevDescriptors m_desc;
  std::atomic<uint8_t> m_flags{0};
  std::atomic<int> m_failures{0};
  int m_totalFailures = 0;
  bool m_gaveUp = false;
  std::vector<DevCallBackInfo> m_subscribers;
  void* m_owner;
  UsbDevEventCallback m_eventCallback;
  std::atomic<bool> m_small{false};
  std::atomic<int> m_watchMs{kWatchIntervalMs};
  std::mt19937 m_rng;
  const uint64_t m_id;
  std::unique_ptr<TimerThread> m_timer;
};
