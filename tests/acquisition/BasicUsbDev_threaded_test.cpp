// The USB link on a pseudo-terminal playing the device: reassembled
// messages, the send queue, open/close rules and closing under load.

#include "acquisition/BasicUsbDev.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "UsbDevHarness.h"
#include "UsbFrames.h"
#include "tests/platform/PtyPair.h"

using namespace usbframes;

namespace {

// A derived class as the handshake will be: records every message; full
// device framing when asked; may answer from inside OnReceive.
class TestLink : public BasicUsbDev {
 public:
  explicit TestLink(int port, bool fullDevice = true) : m_full(fullDevice) { param.port = port; }
  ~TestLink() override { Close(); }

  std::vector<std::vector<uint8_t>> Messages() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_messages;
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_messages.size();
  }
  std::atomic<bool> answer{false};
  std::atomic<bool> closedFlag{false};
  std::atomic<int> callsAfterClose{0};
  std::atomic<int> sendFailures{0};
  // The next message is held: OnReceive waits for release, then stays busy
  // for holdMs (a source whose sink is slow).
  std::atomic<bool> holdNext{false}, release{false};
  int holdMs = 0;

 protected:
  int OnReceive(int code, const uint8_t* bytes, int64_t count) override {
    EXPECT_EQ(code, COMM_NOTIFY_RECEIVE);
    if (closedFlag) ++callsAfterClose;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_messages.emplace_back(bytes, bytes + count);
    }
    if (holdNext.exchange(false)) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    }
    if (answer) {
      UsbSendSlot s;
      s.data[0] = bytes[0];
      s.data[1] = 0xEE;
      s.length = 2;
      if (!Send(s)) ++sendFailures;
    }
    return 1;
  }
  UsbMessageCut CutMessage(const uint8_t* bytes, size_t count) override {
    return m_full ? CutFullDeviceMessage(bytes, count, kReceiveBufferBytes) : BasicUsbDev::CutMessage(bytes, count);
  }

 private:
  bool m_full;
  std::mutex m_lock;
  std::vector<std::vector<uint8_t>> m_messages;
};

UsbSendSlot Command(uint8_t id, uint8_t code, int32_t arg) {
  UsbSendSlot s;
  s.data[0] = id, s.data[1] = 0xFF, s.data[2] = code;
  for (int i = 0; i < 4; ++i) s.data[3 + i] = static_cast<uint8_t>(uint32_t(arg) >> (8 * i));
  s.data[7] = 0;
  s.length = 8;
  return s;
}

}  // namespace

TEST(BasicUsbDev, ALargeFrameInAnyPiecesIsReassembledWhole) {
  for (size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
    SCOPED_TRACE(piece);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TestLink link(pty.number);
    ASSERT_TRUE(link.Open());
    const std::vector<std::vector<uint8_t>> sent = {Reply(2, 1), ScopeFrame(piece == 1 ? 6000 : 40000, 3),
                                                    RecorderFrame(20000, 1), Reply(4, 0x10)};
    const std::vector<uint8_t> stream = Join(sent);
    for (size_t at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(pty.Write(stream.data() + at, std::min(piece, stream.size() - at)));
    ASSERT_TRUE(WaitFor([&] { return link.Count() >= sent.size(); }));
    EXPECT_EQ(link.Messages(), sent);
    EXPECT_EQ(link.DroppedBytes(), 0u);
  }
}

// The rest of a frame that came while the receiver was busy with the one
// before (longer than the frame gap) is no gap: the frame is handed on whole.
TEST(BasicUsbDev, AFrameThatArrivesWhileTheReceiverIsBusyIsNotCut) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number);
  link.param.frameGap = 20;
  link.holdNext = true;
  link.holdMs = 60;
  ASSERT_TRUE(link.Open());
  const std::vector<uint8_t> first = Reply(2, 1), second = ScopeFrame(2000, 5);
  std::vector<uint8_t> head = first;
  head.insert(head.end(), second.begin(), second.begin() + 1000);
  ASSERT_TRUE(pty.Write(head));
  ASSERT_TRUE(WaitFor([&] { return link.Count() == 1; }));
  ASSERT_TRUE(pty.Write(second.data() + 1000, second.size() - 1000));
  link.release = true;
  ASSERT_TRUE(WaitFor([&] { return link.Count() == 2; }));
  EXPECT_EQ(link.Messages(), (std::vector<std::vector<uint8_t>>{first, second}));
  EXPECT_EQ(link.DroppedBytes(), 0u);
}

TEST(BasicUsbDev, WithoutAFrameRuleAMessageEndsWhenTheLineGoesQuiet) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number, false);
  link.param.frameGap = 30;
  ASSERT_TRUE(link.Open());
  pty.Write(std::vector<uint8_t>{1, 2, 3});
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pty.Write(std::vector<uint8_t>{4, 5});
  ASSERT_TRUE(WaitFor([&] { return link.Count() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  pty.Write(std::vector<uint8_t>{6});
  ASSERT_TRUE(WaitFor([&] { return link.Count() == 2; }));
  EXPECT_EQ(link.Messages(), (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4, 5}, {6}}));
}

TEST(BasicUsbDev, ExactlyOneMegabyteIsHandedOnWholeAndTheRestNext) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number, false);
  // The quiet line ends the 10 bytes after the full buffer; while the
  // megabyte goes through the pseudo-terminal the writer may wait far longer
  // than a real device would.
  link.param.frameGap = kTestDataFrameGapMs;
  ASSERT_TRUE(link.Open());
  std::vector<uint8_t> big(BasicUsbDev::kReceiveBufferBytes + 10, 0x3C);
  ASSERT_TRUE(pty.Write(big));
  ASSERT_TRUE(WaitFor([&] { return link.Count() == 2; }));
  auto m = link.Messages();
  EXPECT_EQ(m[0].size(), BasicUsbDev::kReceiveBufferBytes);
  EXPECT_EQ(m[1].size(), 10u);
}

TEST(BasicUsbDev, OpenCloseAndSendRules) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number);
  EXPECT_FALSE(link.Send(Command(2, 1, 0)));  // closed: nothing queued
  link.Close();                               // closed: nothing happens
  ASSERT_TRUE(link.Open());
  EXPECT_TRUE(link.Open());  // already open
  ASSERT_TRUE(link.Send(Command(2, 0x12, 0)));
  auto got = pty.Read(8);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[2], 0x12);
  link.Close();
  EXPECT_FALSE(link.Send(Command(2, 1, 0)));
  EXPECT_TRUE(pty.Read(1, 50).empty());
  ASSERT_TRUE(link.Open());  // again after a close
  ASSERT_TRUE(link.Send(Command(4, 2, 0)));
  EXPECT_EQ(pty.Read(8).size(), 8u);

  TestLink missing(SerialPortTable::kLastPort);
  EXPECT_FALSE(missing.Open());
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.Send(Command(2, 1, 0)));
}

TEST(BasicUsbDev, TwoSourcesCommandsOnOneLinkAllGoOut) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number);
  ASSERT_TRUE(link.Open());
  constexpr int kEach = 8;
  auto source = [&](uint8_t id) {
    for (int i = 0; i < kEach; ++i) EXPECT_TRUE(link.Send(Command(id, static_cast<uint8_t>(i), id * 100 + i)));
  };
  std::thread scope(source, 2), recorder(source, 4);
  scope.join();
  recorder.join();
  std::vector<uint8_t> out = pty.Read(2 * kEach * 8);
  ASSERT_EQ(out.size(), size_t(2 * kEach * 8));
  int next[5] = {0, 0, 0, 0, 0};
  for (size_t f = 0; f < out.size(); f += 8) {
    uint8_t id = out[f];
    ASSERT_TRUE(id == 2 || id == 4);
    EXPECT_EQ(out[f + 1], 0xFF);
    EXPECT_EQ(out[f + 2], next[id]++);  // each source's commands whole and in order
  }
  EXPECT_EQ(next[2], kEach);
  EXPECT_EQ(next[4], kEach);
}

TEST(BasicUsbDev, RepliesSentFromInsideTheReceivePathGoOut) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number);
  link.answer = true;
  ASSERT_TRUE(link.Open());
  pty.Write(Join({Reply(2, 1), Reply(4, 1), RecorderFrame(100)}));
  EXPECT_EQ(pty.Read(6), (std::vector<uint8_t>{2, 0xEE, 4, 0xEE, 4, 0xEE}));
  EXPECT_EQ(link.sendFailures.load(), 0);
}

TEST(BasicUsbDev, CloseWhileTheDeviceStreamsReturnsAndNothingArrivesAfter) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  auto link = std::make_unique<TestLink>(pty.number);
  link->answer = true;  // the writer is busy too
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  ASSERT_TRUE(link->Open());
  std::atomic<bool> run{true};
  // The device floods frames and reads the link's answers; neither side
  // waits for the other once run is cleared.
  std::thread device([&] {
    const std::vector<uint8_t> frame = RecorderFrame(2000);
    uint8_t sink[4096];
    while (run) {
      (void)!write(pty.master, frame.data(), frame.size());
      (void)!read(pty.master, sink, sizeof sink);
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(WaitFor([&] { return link->Count() > 5; }));
  auto t0 = std::chrono::steady_clock::now();
  link->Close();
  link->closedFlag = true;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(link->callsAfterClose.load(), 0);
  link.reset();  // nothing may touch it any more (ASan)
  run = false;
  device.join();
}

TEST(BasicUsbDev, FarEndClosingMidFrameDropsThePartAndClosesCleanly) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  TestLink link(pty.number);
  link.param.frameGap = 20;
  ASSERT_TRUE(link.Open());
  std::vector<uint8_t> s = Join({Reply(2, 1), ScopeFrame(1000)});
  s.resize(s.size() - 100);
  pty.Write(s);
  ASSERT_TRUE(WaitFor([&] { return link.Count() == 1; }));
  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return link.DroppedBytes() > 0; }));
  EXPECT_EQ(link.Messages(), (std::vector<std::vector<uint8_t>>{Reply(2, 1)}));
  link.Close();
  EXPECT_FALSE(link.IsOpen());
}
