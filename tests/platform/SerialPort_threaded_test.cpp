// The termios port against pseudo-terminals: line settings as the driver
// sees them, receive notifications, writes, idle notices, hang-up and close.

#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>

#include "LogCapture.h"
#include "platform/SerialPort.h"
#include "tests/platform/PtyPair.h"

namespace {

// Collects everything the port announces.
struct Collector {
  std::mutex lock;
  std::vector<uint8_t> bytes;
  std::atomic<int> receives{0};
  std::atomic<int> idles{0};
  std::atomic<bool> takeBytes{true};
  // The next receive, after reading, waits for release and then stays busy
  // for holdMs (a receiver that is slow to hand its bytes on).
  std::atomic<bool> holdNext{false}, release{false};
  int holdMs = 0;
  std::atomic<size_t> bytesAtFirstIdle{0};

  static int Notify(void* user, int code, SerialPort* port, intptr_t) {
    auto* self = static_cast<Collector*>(user);
    if (code == COMM_NOTIFY_IDLE) {
      // Recorded before the count goes up: a test that saw the count may
      // read the figure at once.
      if (self->idles.load() == 0) self->bytesAtFirstIdle = self->size();
      ++self->idles;
      return 1;
    }
    ++self->receives;
    if (!self->takeBytes) return 1;
    uint8_t buf[3000];
    int64_t n = port->Read(buf, sizeof buf);
    {
      std::lock_guard<std::mutex> g(self->lock);
      if (n > 0) self->bytes.insert(self->bytes.end(), buf, buf + n);
    }
    if (self->holdNext.exchange(false)) {
      while (!self->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(self->holdMs));
    }
    return 1;
  }
  size_t size() {
    std::lock_guard<std::mutex> g(lock);
    return bytes.size();
  }
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return v;
}

// A port open on a fresh pseudo-terminal, announcing to a collector.
class SerialPortOnPty : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    port.SetNotify(&Collector::Notify, &col);
    ASSERT_TRUE(port.Open(pty.number, 115200, 0, 8, 0));
  }
  PtyPair pty;
  Collector col;
  SerialPort port;
};

}  // namespace

TEST(SerialPort, ControlFlagsOfEveryLineSetting) {
  struct Case {
    uint8_t parity, bits, stop;
    uint32_t flags;
  } cases[] = {
      {serialparity::None, 8, serialstopbits::One, CS8},
      {serialparity::Odd, 7, serialstopbits::Two, CS7 | PARENB | PARODD | CSTOPB},
      {serialparity::Even, 6, serialstopbits::One, CS6 | PARENB},
      {serialparity::Mark, 5, serialstopbits::One, CS5 | PARENB | PARODD | CMSPAR},
      {serialparity::Space, 8, serialstopbits::Two, CS8 | PARENB | CMSPAR | CSTOPB},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TermiosControlFlags(SerialLineSettings{9600, c.parity, c.bits, c.stop}), c.flags)
        << int(c.parity) << " " << int(c.bits);
}

// A pseudo-terminal keeps the speed, the stop bits and the parity kind but
// always forces 8 data bits without parity enable, so those two are checked
// by the flag table above.
TEST(SerialPort, LineSettingsReachTheDriverIncludingOddBaudRates) {
  struct Case {
    int32_t baud;
    uint8_t parity, bits, stop;
    tcflag_t cflagBits;
  };
  const Case cases[] = {
      {9600, serialparity::None, 8, serialstopbits::One, CS8},
      {43000, serialparity::Odd, 7, serialstopbits::Two, CS7 | PARENB | PARODD | CSTOPB},
      {56000, serialparity::Even, 6, serialstopbits::One, CS6 | PARENB},
      {115200, serialparity::Mark, 5, serialstopbits::One, CS5 | PARENB | PARODD | CMSPAR},
      {2400, serialparity::Space, 8, serialstopbits::Two, CS8 | PARENB | CMSPAR | CSTOPB},
  };
  const tcflag_t mask = PARODD | CMSPAR | CSTOPB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.number, c.baud, c.parity, c.bits, c.stop));
    // The master side reports the slave's settings: an independent reading.
    struct termios2 t {};
    ASSERT_EQ(ioctl(pty.master, TCGETS2, &t), 0);
    EXPECT_EQ(t.c_ospeed, static_cast<speed_t>(c.baud));
    EXPECT_EQ(t.c_cflag & mask, c.cflagBits & mask);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    SerialLineSettings back;
    ASSERT_TRUE(port.GetLineSettings(&back));
    EXPECT_EQ(back.baud, c.baud);
    EXPECT_EQ(back.stopBits, c.stop);
  }
}

TEST(SerialPort, RefusesWhatTermiosCannotDoAndUnknownPorts) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  struct Case {
    int port;
    int32_t baud;
    uint8_t parity, bits, stop;
  } cases[] = {
      {pty.number, 9600, 0, 8, serialstopbits::OneAndHalf},
      {pty.number, 9600, 0, 4, 0},
      {pty.number, 9600, 0, 9, 0},
      {pty.number, 9600, 5, 8, 0},
      {pty.number, 0, 0, 8, 0},
      {0, 9600, 0, 8, 0},
      {1025, 9600, 0, 8, 0},
  };
  for (const auto& c : cases) {
    SerialPort port;
    EXPECT_FALSE(port.Open(c.port, c.baud, c.parity, c.bits, c.stop)) << c.port << " " << int(c.bits);
    EXPECT_FALSE(port.IsOpen());
  }
  // A number that the table does not map, even after a fresh scan.
  ASSERT_TRUE(SerialPortTable::Global().Refresh());
  int unused = SerialPortTable::kLastPort;
  while (!SerialPortTable::Global().NodeOf(unused).empty()) --unused;
  SerialPort port;
  EXPECT_FALSE(port.Open(unused, 9600, 0, 8, 0));
}

TEST(SerialPort, OnePortIsOpenedOnceInTheProcess) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  SerialPort a, b;
  ASSERT_TRUE(a.Open(pty.number, 9600, 0, 8, 0));
  EXPECT_FALSE(b.Open(pty.number, 9600, 0, 8, 0));
  a.Close();
  EXPECT_TRUE(b.Open(pty.number, 9600, 0, 8, 0));
}

TEST_F(SerialPortOnPty, ReceivesAndSendsEveryByteInOrder) {
  std::vector<uint8_t> in = Pattern(100000);
  std::thread feeder([&] { pty.Write(in); });
  std::vector<uint8_t> out = Pattern(20000);
  std::reverse(out.begin(), out.end());
  std::thread reader([&] { EXPECT_EQ(pty.Read(out.size()), out); });
  EXPECT_EQ(port.Write(out.data(), static_cast<int64_t>(out.size())), static_cast<int64_t>(out.size()));
  reader.join();
  feeder.join();
  ASSERT_TRUE(WaitFor([&] { return col.size() >= in.size(); }));
  port.Close();
  std::lock_guard<std::mutex> g(col.lock);
  EXPECT_EQ(col.bytes, in);
}

TEST_F(SerialPortOnPty, BytesNotTakenStayAndDoNotMakeTheMonitorSpin) {
  col.takeBytes = false;
  pty.Write(Pattern(10));
  ASSERT_TRUE(WaitFor([&] { return col.receives.load() > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LT(col.receives.load(), 30);  // a few per backoff period, not a busy loop
  uint8_t buf[32];
  EXPECT_EQ(port.Read(buf, sizeof buf), 10);
}

TEST_F(SerialPortOnPty, IdleNoticeComesOnceAfterTheLineWentQuiet) {
  auto sent = std::chrono::steady_clock::now();  // the last byte is read after this
  pty.Write(Pattern(5));
  ASSERT_TRUE(WaitFor([&] { return col.size() == 5; }));
  port.ArmIdleNotify(40);
  ASSERT_TRUE(WaitFor([&] { return col.idles.load() == 1; }));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(40));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(col.idles.load(), 1);
}

// The line was not quiet while the receiver was busy: bytes that arrived
// meanwhile wait in the port, and the idle notice comes only after they were
// read and the line then stayed quiet.
TEST_F(SerialPortOnPty, NoIdleNoticeWhileBytesWaitBehindABusyReceiver) {
  col.holdNext = true;
  col.holdMs = 60;
  pty.Write(Pattern(5));
  ASSERT_TRUE(WaitFor([&] { return col.size() == 5; }));
  // Armed while the receiver holds the first bytes, so a slow start of the
  // test cannot give a quiet line before any byte came.
  port.ArmIdleNotify(20);
  pty.Write(Pattern(7));  // while the receiver is still busy with the first bytes
  col.release = true;
  ASSERT_TRUE(WaitFor([&] { return col.idles.load() == 1; }));
  EXPECT_EQ(col.bytesAtFirstIdle.load(), 12u);
  EXPECT_EQ(col.size(), 12u);
}

TEST_F(SerialPortOnPty, FarEndClosingMidStreamIsAHangUpAndCloseStillWorks) {
  LogCapture log("serial");
  pty.Write(Pattern(500));
  ASSERT_TRUE(WaitFor([&] { return col.size() == 500; }));
  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return port.IsHungUp(); }));
  // The flag is set first, the line logged just after it.
  EXPECT_TRUE(WaitFor([&] { return LogCapture::Has("serial: " + port.Node() + ": hung up"); }));
  int after = col.receives.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(col.receives.load(), after + 1);  // no spinning on the dead port
  auto t0 = std::chrono::steady_clock::now();
  port.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, CloseReturnsAtOnceWhileTheMonitorWaitsAndInterruptsABlockedWrite) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.number, 9600, 0, 8, 0));
  // The far end reads nothing, so this write fills the pty and waits.
  std::vector<uint8_t> big(1 << 20, 0x55);
  std::atomic<int64_t> written{-2};
  std::thread writer([&] { written = port.Write(big.data(), static_cast<int64_t>(big.size())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto t0 = std::chrono::steady_clock::now();
  port.Close();
  writer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  EXPECT_LT(written.load(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(port.Write(big.data(), 1), -1);
  uint8_t b;
  EXPECT_EQ(port.Read(&b, 1), -1);
}
