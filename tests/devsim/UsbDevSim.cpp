/*
 * Plays the device side of a handshake on a pseudo-terminal master. Run's thread polls the fd and
 * a quit eventfd and appends host bytes to m_in. Process then cuts those bytes into messages
 * according to m_step and passes each one to an On* handler, which replies through Write and
 * advances the step. A full opening frame at the front of the buffer restarts the handshake from
 * any step. The Config fault switches (echo form, answer length, truncation, silence, lost query
 * replies) apply while Faulty holds, and the Build* helpers lay out identities big-endian.
 */
#include "UsbDevSim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "acquisition/UsbDev.h"

namespace devsim {

namespace {

// The opening frame is the host library's own constant, so the simulator always expects exactly
// the bytes UsbDev defines.
const uint8_t* Hello() { return UsbDev::kOpeningFrame; }
constexpr size_t kHello = sizeof UsbDev::kOpeningFrame;

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
// Most significant byte first: 100000 (0x000186A0) gives 00 01 86 A0.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
// The counts are cut to one byte, so lists of more than 255 entries wrap.
void PutIdsAndRates(std::vector<uint8_t>& v, uint8_t type, const std::vector<uint8_t>& ids,
                    const std::vector<uint32_t>& rates) {
  v.push_back(type);
  v.push_back(static_cast<uint8_t>(ids.size()));
  v.insert(v.end(), ids.begin(), ids.end());
  v.push_back(static_cast<uint8_t>(rates.size()));
  for (uint32_t r : rates) Put32(v, r);
}
// Writes the string's bytes, one NUL right after them, then pad up to field; "abc" in a 12-byte
// field gives a b c 0 and then eight pad bytes. A string as long as the field gets no NUL, and a
// longer one is cut.
void PutText(std::vector<uint8_t>& v, const std::string& s, size_t field, uint8_t pad) {
  for (size_t i = 0; i < field; ++i) v.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : (i == s.size() ? 0 : pad));
}

}  // namespace

std::vector<uint8_t> BuildScopeBlock(const ScopeBlock& b) {
  std::vector<uint8_t> v;
  PutIdsAndRates(v, 2, b.ids, b.rates);
  v.push_back(b.bits);
  v.push_back(b.isSigned);
  Put16(v, b.depth);
  Put16(v, 0);
  // The cast keeps the two's-complement pattern, so -5000 goes out as 0xEC78.
  Put16(v, static_cast<uint16_t>(b.minMv));
  Put16(v, static_cast<uint16_t>(b.maxMv));
  v.push_back(0);
  v.push_back(b.triggerSources);
  v.push_back(b.triggerConditions);
  Put16(v, 0);
  Put32(v, 0);
  return v;
}

std::vector<uint8_t> BuildRecorderBlock(const RecorderBlock& b) {
  std::vector<uint8_t> v;
  PutIdsAndRates(v, 4, b.ids, b.rates);
  v.push_back(b.bits);
  v.push_back(b.isSigned);
  Put16(v, 0);
  Put16(v, static_cast<uint16_t>(b.minMv));
  Put16(v, static_cast<uint16_t>(b.maxMv));
  Put32(v, b.maxFrameBytes);
  return v;
}

std::vector<uint8_t> BuildFullDescriptor(const std::string& vendor, const std::string& model, uint8_t flags,
                                         const std::vector<std::vector<uint8_t>>& blocks, int blockCount) {
  std::vector<uint8_t> v = {1};
  PutText(v, vendor, 16, 0);
  PutText(v, model, 16, 0);
  v.push_back(0);
  v.push_back(0);
  // A negative blockCount uses the real number of blocks; a given count lets tests declare a count
  // that disagrees with the blocks that follow.
  v.push_back(static_cast<uint8_t>(blockCount < 0 ? blocks.size() : static_cast<size_t>(blockCount)));
  v.push_back(flags);
  for (const auto& b : blocks) v.insert(v.end(), b.begin(), b.end());
  return v;
}

std::vector<uint8_t> BuildShortIdentity(const std::string& vendor, const std::string& model, uint8_t pad) {
  std::vector<uint8_t> v;
  // The vendor fills 12 bytes, and the resize pads to 16 so the model starts at byte 16; the total
  // is 32 bytes.
  PutText(v, vendor.substr(0, 12), 12, pad);
  v.resize(16, pad);
  PutText(v, model.substr(0, 16), 16, pad);
  return v;
}

int OpenPtyMaster(std::string* slave) {
  int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return -1;
  char name[128];
  // The slave cannot be opened until grantpt and unlockpt succeed; any failure closes the master
  // and returns -1.
  if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
    ::close(m);
    return -1;
  }
  termios t{};
  // Raw mode turns off echo and line processing so binary frames pass unchanged. A failed
  // tcgetattr leaves the mode as it is, and the call still succeeds.
  if (::tcgetattr(m, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(m, TCSANOW, &t);
  }
  if (slave) *slave = name;
  return m;
}

Simulator::Simulator(Config config) : m_config(std::move(config)) {
  if (m_config.model.empty()) m_config.model = m_config.small ? "Ovi-0.1" : "QV-Scope";
}

Simulator::~Simulator() { Stop(); }

std::vector<uint8_t> Simulator::Identity() const {
  // A configured identity is sent as it stands; otherwise the identity is rebuilt from the config
  // on every call.
  std::vector<uint8_t> id = m_config.identity;
  if (id.empty()) {
    if (m_config.small) {
      id = BuildShortIdentity(m_config.vendor, m_config.model);
    } else {
      std::vector<std::vector<uint8_t>> blocks;
      // Flag value 2 adds the scope block and value 4 the recorder block; with the default 6, both
      // follow in scope-then-recorder order unless recorderFirst swaps them.
      if (m_config.flags & 2) blocks.push_back(BuildScopeBlock(m_config.scope));
      if (m_config.flags & 4) blocks.push_back(BuildRecorderBlock(m_config.recorder));
      if (m_config.recorderFirst) std::reverse(blocks.begin(), blocks.end());
      id = BuildFullDescriptor(m_config.vendor, m_config.model, m_config.flags, blocks);
    }
  }
  return id;
}

bool Simulator::Start(int masterFd) {
  // A second Start while running, or a negative fd, fails without changing state.
  if (m_thread.joinable() || masterFd < 0) return false;
  m_quitFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_quitFd < 0) return false;
  m_fd = masterFd;
  ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
  // If the thread cannot start, the eventfd is closed again so a later Start can retry.
  try {
    m_thread = std::thread(&Simulator::Run, this);
  } catch (...) {
    ::close(m_quitFd);
    m_quitFd = -1;
    return false;
  }
  return true;
}

void Simulator::Stop() {
  if (!m_thread.joinable()) return;
  uint64_t one = 1;
  (void)!::write(m_quitFd, &one, sizeof one);
  m_thread.join();
  ::close(m_quitFd);
  // The master fd is left open because the caller owns it.
  m_quitFd = -1;
}

bool Simulator::Write(const std::vector<uint8_t>& bytes) {
  // The lock keeps replies from Run and writes from other threads from interleaving inside one
  // message.
  std::lock_guard<std::mutex> g(m_writeLock);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd f{m_fd, POLLOUT, 0};
      ::poll(&f, 1, 50);
    } else {
      return false;
    }
  }
  return true;
}

void Simulator::Run() {
  for (;;) {
    pollfd f[2] = {{m_fd, POLLIN, 0}, {m_quitFd, POLLIN, 0}};
    if (::poll(f, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A quit signal wins even when host bytes arrive at the same time.
    if (f[1].revents) return;
    if (f[0].revents & POLLIN) {
      uint8_t buf[4096];
      ssize_t r = ::read(m_fd, buf, sizeof buf);
      if (r > 0) {
        m_in.insert(m_in.end(), buf, buf + r);
        Process();
      }
    } else if (f[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // nobody on the slave side: wait for the stop without spinning
      pollfd q{m_quitFd, POLLIN, 0};
      ::poll(&q, 1, 20);
    }
  }
}

// A negative faultTimes makes every handshake faulty. Otherwise m_hellos counts the handshakes
// begun, so with faultTimes 1 the first handshake (m_hellos 1) is faulty and the second (m_hellos
// 2) is plain.
bool Simulator::Faulty() const { return m_config.faultTimes < 0 || m_hellos <= m_config.faultTimes; }
bool Simulator::Silent(Silence at) const { return m_config.silence == at && Faulty(); }

// Host messages by the step the device is at; an opening frame restarts the
// handshake at any step.
void Simulator::Process() {
  for (;;) {
    const size_t have = m_in.size();
    if (have == 0) return;
    // Compares only the buffered bytes, so a partial opening frame counts as a prefix: with three
    // matching bytes, helloPrefix is true while have < kHello.
    const bool helloPrefix = std::memcmp(m_in.data(), Hello(), std::min(have, kHello)) == 0;
    if (have >= kHello && helloPrefix) {
      m_in.erase(m_in.begin(), m_in.begin() + kHello);
      OnHello();
      continue;
    }
    size_t used = 0;
    switch (m_step) {
      case Step::Hello:
        if (helloPrefix) return;  // wait for the rest
        used = 1;                 // not a message: resynchronise
        break;
      case Step::Challenge:
        // A buffer that could still become an opening frame waits for more bytes instead of being
        // read as a challenge.
        if (have < 5 || (helloPrefix && have < kHello)) return;
        OnChallenge(m_in.data());
        used = 5;
        break;
      case Step::Confirmation:
        if (have < 10) return;
        OnConfirmation(m_in.data());
        used = 10;
        break;
      case Step::Acknowledge:
        if (helloPrefix) return;
        // Any other byte is dropped without a reply, and the step stays at Acknowledge.
        if (m_in[0] == UsbDev::kAcknowledge) OnAcknowledge();
        used = 1;
        break;
      case Step::Ready:
        if (helloPrefix) return;
        // Six-byte queries starting with 0xFF go to OnQuery; anything else goes whole to the hook,
        // and the buffer is emptied once the hook returns.
        if (m_config.small && m_in[0] == 0xFF) {
          if (have < 6) return;
          OnQuery(m_in.data());
          used = 6;
        } else {
          if (onHostBytes) onHostBytes(*this, m_in.data(), have);
          used = have;
        }
        break;
    }
    m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(used));
  }
}

void Simulator::OnHello() {
  ++m_hellos;
  m_ready = false;
  m_step = Step::Challenge;
  if (Silent(Silence::Hello)) {
    m_step = Step::Hello;
    return;
  }
  const Echo form = Faulty() ? m_config.echo : Echo::Plain;
  std::vector<uint8_t> out;
  // Builds a zeroed reply of the given length with the opening frame copied at the given offset;
  // At64Of96 gives 96 bytes with the frame at 64.
  auto put = [&](size_t length, size_t at) {
    out.assign(length, 0);
    std::memcpy(out.data() + at, Hello(), kHello);
  };
  switch (form) {
    case Echo::Plain: put(kHello, 0); break;
    case Echo::At64Of96: put(96, 64); break;
    case Echo::At192Of224: put(224, 192); break;
    case Echo::At0Of96: put(96, 0); break;
    case Echo::Wrong:
      put(kHello, 0);
      out[kHello - 1] ^= 0x01;
      break;
  }
  // After the Wrong and At0Of96 forms, the device waits for a new opening frame; the other forms
  // move on to the challenge.
  if (form == Echo::Wrong || form == Echo::At0Of96) m_step = Step::Hello;
  Write(out);
}

void Simulator::OnChallenge(const uint8_t* c) {
  std::memcpy(m_challenge, c, 5);
  // Each answer byte is the challenge byte XOR 0xA5 plus its position: 0x10 at position 2 gives
  // 0xB5 + 2 = 0xB7.
  for (int i = 0; i < 5; ++i) m_answer[i] = static_cast<uint8_t>((c[i] ^ 0xA5) + i);
  m_step = Step::Confirmation;
  if (Silent(Silence::Challenge)) {
    m_step = Step::Hello;
    return;
  }
  // A faulty answer is padded to answerLength. At 224 the answer sits at offset 192, otherwise at
  // 0, and a length under five carries only part of it.
  const size_t length = Faulty() ? m_config.answerLength : 5;
  std::vector<uint8_t> out(length, 0);
  const size_t at = length == 224 ? 192 : 0;
  std::memcpy(out.data() + at, m_answer, std::min<size_t>(5, length - at));
  if (length != 5 && length != 32 && length != 224) m_step = Step::Hello;
  Write(out);
}

// The device expects the challenge as the host keeps it (a first byte of 1,
// 2 or 4 replaced), then its own answer.
void Simulator::OnConfirmation(const uint8_t* c) {
  ++m_confirmations;
  uint8_t expected[10];
  // Any mismatch in the ten bytes ends the handshake with no reply.
  UsbDev::KeepChallenge(m_challenge, expected);
  std::memcpy(expected + 5, m_answer, 5);
  if (std::memcmp(c, expected, 10) != 0) {
    m_step = Step::Hello;  // not our host: say nothing
    return;
  }
  ++m_goodConfirmations;
  m_step = Step::Acknowledge;
  if (Silent(Silence::Confirmation)) {
    m_step = Step::Hello;
    return;
  }
  std::vector<uint8_t> id = Identity();
  // Truncation applies only below the identity's size; 0 or a larger value sends the identity
  // whole.
  if (Faulty() && m_config.truncateIdentityTo > 0 && m_config.truncateIdentityTo < id.size())
    id.resize(m_config.truncateIdentityTo);
  Write(id);
}

void Simulator::OnAcknowledge() {
  ++m_acks;
  m_step = Step::Ready;
  if (Silent(Silence::Acknowledge)) {
    m_step = Step::Hello;
    return;
  }
  Write({UsbDev::kAcknowledge});
  // Set only after the acknowledge has gone to Write, so a test that sees Ready true knows the
  // reply was attempted.
  m_ready = true;
}

void Simulator::OnQuery(const uint8_t* q) {
  ++m_queries;
  if (Silent(Silence::Queries)) return;
  // Nothing resets m_lostReplies, so lost replies are counted across handshakes.
  if (m_lostReplies < m_config.lostQueryReplies) {
    ++m_lostReplies;
    return;
  }
  std::vector<uint8_t> r = {0xFF, 0x01, 0, 0, 0, 0};
  switch (q[1]) {
    case 0x02: r[5] = m_config.channels; break;
    case 0x04: r[5] = m_config.bits; break;
    case 0x08: r[5] = m_config.isSigned; break;
    case 0x12:
      // The rate fills bytes 2 to 5, most significant first: 1000000 gives 00 0F 42 40.
      for (int i = 0; i < 4; ++i) r[2 + i] = static_cast<uint8_t>(m_config.rate >> (24 - 8 * i));
      break;
    case 0x18:
      r[4] = static_cast<uint8_t>(m_config.depth >> 8);
      r[5] = static_cast<uint8_t>(m_config.depth);
      break;
    default:
      // Other query codes go to the hook with their six bytes and get no reply here.
      if (onHostBytes) onHostBytes(*this, q, 6);
      return;
  }
  Write(r);
}

}  // namespace devsim
