#pragma once
// A simulated USB acquisition device on the far (master) end of a
// pseudo-terminal: it speaks the device side of the connect handshake for a
// full device (full descriptor with oscilloscope and recorder blocks) or for
// the small device "Ovi-0.1" (short identity, then the parameter queries),
// and can be told to misbehave: wrong echo, wrong answer length, wrong
// vendor or model, a truncated identity, or silence from a chosen step.
// Bytes the host sends once the device is ready, other than parameter
// queries, go to a hook (command frames, for the sources' tests).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

struct ScopeBlock {
  std::vector<uint8_t> ids{1, 2};
  std::vector<uint32_t> rates{1000, 100000, 1000000};
  uint8_t bits = 8;
  uint8_t isSigned = 1;
  uint16_t depth = 4;  // units of 1024 samples
  int16_t minMv = -5000, maxMv = 5000;
  uint8_t triggerSources = 3;
  uint8_t triggerConditions = 7;
};

struct RecorderBlock {
  std::vector<uint8_t> ids{1, 2};
  std::vector<uint32_t> rates{100, 1000};
  uint8_t bits = 8;
  uint8_t isSigned = 0;
  int16_t minMv = -512, maxMv = 512;
  uint32_t maxFrameBytes = 20000;
};

// Block and identity layouts as a device sends them (big-endian).
std::vector<uint8_t> BuildScopeBlock(const ScopeBlock& b);
std::vector<uint8_t> BuildRecorderBlock(const RecorderBlock& b);
// kind 1, vendor and model (cut to 16 bytes, NUL-padded), block count =
// blocks.size() unless given, flags, the blocks back to back.
std::vector<uint8_t> BuildFullDescriptor(const std::string& vendor, const std::string& model, uint8_t flags,
                                         const std::vector<std::vector<uint8_t>>& blocks, int blockCount = -1);
// 32 bytes: vendor at 0 (12 bytes), model at 16; the other bytes hold pad.
std::vector<uint8_t> BuildShortIdentity(const std::string& vendor, const std::string& model, uint8_t pad = 0);

enum class Echo { Plain, At64Of96, At192Of224, At0Of96, Wrong };
enum class Silence { Never, Hello, Challenge, Confirmation, Acknowledge, Queries };

struct Config {
  bool small = false;
  std::string vendor = "tamsordianzi";
  std::string model;  // default "QV-Scope" (full) or "Ovi-0.1" (small)
  uint8_t flags = 6;  // full device
  ScopeBlock scope;
  RecorderBlock recorder;
  bool recorderFirst = false;
  std::vector<uint8_t> identity;  // when set: sent instead of the built identity

  // The small device's parameters.
  uint8_t channels = 2, bits = 8, isSigned = 0;
  uint32_t rate = 1000000;
  uint16_t depth = 4;

  Echo echo = Echo::Plain;
  size_t answerLength = 5;          // 5, 32 or 224 are valid
  size_t truncateIdentityTo = 0;    // 0: whole
  Silence silence = Silence::Never;
  int lostQueryReplies = 0;  // the first parameter queries answered with nothing
  // The faults above (a wrong echo or answer length, truncation, silence)
  // apply to the first faultTimes handshakes; -1: to all.
  int faultTimes = -1;
};

class Simulator {
 public:
  explicit Simulator(Config config);
  ~Simulator();  // Stop()
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Bytes from the host that are not part of the handshake once ready; on the
  // simulator's thread. Set before Start.
  std::function<void(Simulator&, const uint8_t*, size_t)> onHostBytes;

  // Plays the device on the pseudo-terminal master (not owned) until Stop.
  bool Start(int masterFd);
  void Stop();

  // Writes bytes to the host (any thread).
  bool Write(const std::vector<uint8_t>& bytes);

  // What happened so far.
  int Hellos() const { return m_hellos; }
  int Confirmations() const { return m_confirmations; }
  int GoodConfirmations() const { return m_goodConfirmations; }
  int Acknowledgements() const { return m_acks; }
  int Queries() const { return m_queries; }
  bool Ready() const { return m_ready; }
  // The identity the device sends.
  std::vector<uint8_t> Identity() const;

 private:
  enum class Step { Hello, Challenge, Confirmation, Acknowledge, Ready };
  void Run();
  void Process();
  bool Faulty() const;
  void OnHello();
  void OnChallenge(const uint8_t* c);
  void OnConfirmation(const uint8_t* c);
  void OnAcknowledge();
  void OnQuery(const uint8_t* q);
  bool Silent(Silence at) const;

  Config m_config;
  int m_fd = -1;
  int m_quitFd = -1;
  std::thread m_thread;
  std::mutex m_writeLock;
  std::vector<uint8_t> m_in;
  Step m_step = Step::Hello;
  uint8_t m_challenge[5] = {};
  uint8_t m_answer[5] = {};
  std::atomic<int> m_hellos{0}, m_confirmations{0}, m_goodConfirmations{0}, m_acks{0}, m_queries{0};
  std::atomic<bool> m_ready{false};
  int m_lostReplies = 0;
};

// Opens a new pseudo-terminal in raw mode: the master fd, the slave's node in *slave; -1 on failure.
int OpenPtyMaster(std::string* slave);

}  // namespace devsim
