// The serial capture source on a pseudo-terminal: bytes written on the far
// end become CH1 blocks, the dialog gets a posted copy, the dialog's sends go
// out, and stop / restart / hang-up behave.

#include "acquisition/CSbqComCapWave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/platform/PtyPair.h"

namespace {

// One sink call as recorded: the header fields of the single entry and a copy of its samples.
struct Block {
  int32_t sequence, channel, count, type, rate;
  std::vector<int32_t> samples;
};

// The oscilloscope frame's part: records every block it is handed.
struct RecordingSink {
  std::mutex lock;
  std::vector<Block> blocks;
  std::atomic<int> delayMs{0};
  // Copies the entry before sleeping, and sleeps outside the lock. A slow sink therefore delays
  // only the capture thread, and readers of blocks are never held up. The check that each message
  // has exactly one entry shows that serial capture fills CH1 only.
  static bool OnBlock(void* user, WaveUpdateMsg* msg) {
    auto* self = static_cast<RecordingSink*>(user);
    const WaveUpdateMsfInfo* info = msg->GetInfoAt(0);
    Block b{info->sequence, info->channel, info->count, info->sampleType, info->rate, {}};
    const auto* s = static_cast<const int32_t*>(info->data);
    b.samples.assign(s, s + info->count);
    if (self->delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(self->delayMs.load()));
    std::lock_guard<std::mutex> g(self->lock);
    EXPECT_EQ(msg->count, 1);
    self->blocks.push_back(std::move(b));
    return true;
  }
  // Concatenates the samples of every block in order, so the tests can compare the whole stream no
  // matter how the source cut it into blocks.
  std::vector<int32_t> AllSamples() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<int32_t> all;
    for (const Block& b : blocks) all.insert(all.end(), b.samples.begin(), b.samples.end());
    return all;
  }
  size_t SampleCount() { return AllSamples().size(); }
};

// The debugging dialog's part: records every posted copy.
struct RecordingDialog : ComCapDataReceiver {
  std::mutex lock;
  std::vector<uint8_t> bytes;
  std::vector<int> messages;
  // Takes ownership of each posted buffer and appends its bytes, keeping the message id of each
  // post apart.
  void PostComCapData(int message, std::unique_ptr<uint8_t[]> data, int64_t count) override {
    std::lock_guard<std::mutex> g(lock);
    messages.push_back(message);
    bytes.insert(bytes.end(), data.get(), data.get() + count);
  }
  size_t size() {
    std::lock_guard<std::mutex> g(lock);
    return bytes.size();
  }
};

// Byte i is 0x80 + 13·i, wrapping mod 256. For example, i=0 gives 0x80, i=1 gives 0x8D and i=20
// gives 388 mod 256 = 0x84. The values are varied, and the first byte has its top bit set, so sign
// handling shows.
std::vector<uint8_t> Stream(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x80 + i * 13);
  return v;
}

// Reads the bytes as big-endian samples of width/8 bytes and drops a trailing partial sample. For
// example, 0x80 0x8D at width 16 gives 32909 unsigned. At width 8, 0x80 signed gives −128. A width
// of 32 is always read as int32_t, whatever isSigned says. With 203 bytes this gives 101 samples
// at width 16 and 50 at width 32.
std::vector<int32_t> Expected(const std::vector<uint8_t>& s, int width, bool isSigned) {
  std::vector<int32_t> out;
  int b = width / 8;
  for (size_t i = 0; i + b <= s.size(); i += b) {
    uint32_t v = 0;
    for (int k = 0; k < b; ++k) v = (v << 8) | s[i + k];
    if (width == 8) out.push_back(isSigned ? int8_t(v) : int32_t(v));
    if (width == 16) out.push_back(isSigned ? int16_t(v) : int32_t(v));
    if (width == 32) out.push_back(int32_t(v));
  }
  return out;
}

// A source on a fresh pseudo-terminal, delivering to a recording sink.
class CSbqComCapWaveOnPty : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    src.SetPort(pty.number);
  }
  PtyPair pty;
  RecordingSink sink;
  CSbqComCapWave src{&sink, &RecordingSink::OnBlock};
};

}  // namespace

// Goes through every width and read size on a fresh port and source, so no state carries over from
// one case to the next.
TEST(CSbqComCapWave, FarEndBytesBecomeCh1BlocksWithSamplesSplitAtEveryPosition) {
  // Small read sizes make the port split the stream inside samples at every
  // offset (5 and 7 bytes against 2- and 4-byte samples).
  for (int width : {8, 16, 32})
    for (int readSize : {1, 3, 5, 7, 4096}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " read size " << readSize);
      PtyPair pty;
      ASSERT_TRUE(pty.ok());
      RecordingSink sink;
      CSbqComCapWave src(&sink, &RecordingSink::OnBlock);
      src.SetPort(pty.number);
      src.SetSampleBits(width);
      // Samples are signed at widths 8 and 32 but unsigned at 16, so both conversions are
      // exercised.
      src.SetSigned(width != 16);
      src.SetReadSize(readSize);
      src.SetSampleRate(1000);
      ASSERT_TRUE(src.Start());
      const std::vector<uint8_t> bytes = Stream(203);
      const std::vector<int32_t> want = Expected(bytes, width, width != 16);
      ASSERT_TRUE(pty.Write(bytes));
      // Stop comes only after every whole sample has arrived, so the exact comparison below cannot
      // miss a block still in flight.
      ASSERT_TRUE(WaitFor([&] { return sink.SampleCount() >= want.size(); }));
      src.Stop();
      EXPECT_EQ(sink.AllSamples(), want);
      std::lock_guard<std::mutex> g(sink.lock);
      // Blocks are numbered from 1 with no gaps, whatever the read size.
      for (size_t i = 0; i < sink.blocks.size(); ++i) {
        EXPECT_EQ(sink.blocks[i].sequence, int32_t(i + 1));
        EXPECT_EQ(sink.blocks[i].channel, 1);
        EXPECT_EQ(sink.blocks[i].type, sampletype::Int32Live);
        EXPECT_EQ(sink.blocks[i].rate, 1000);
        EXPECT_GT(sink.blocks[i].count, 0);
      }
    }
}

TEST_F(CSbqComCapWaveOnPty, DialogGetsAPostedCopyOfEveryByteEvenWithoutSamples) {
  RecordingDialog dlg;
  src.SetSampleBits(24);  // no block at all
  src.SetDialog(&dlg);
  src.SetDialogDisplay(true);
  ASSERT_TRUE(src.Start());
  const std::vector<uint8_t> bytes = Stream(7);
  pty.Write(bytes);
  ASSERT_TRUE(WaitFor([&] { return dlg.size() == bytes.size(); }));
  // Paused display: nothing more reaches the dialog.
  src.SetDialogDisplay(false);
  pty.Write(bytes);
  // Gives the second write time to reach the source while the display is off. The dialog must
  // still hold exactly one copy of the stream.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  src.Stop();
  std::lock_guard<std::mutex> g(dlg.lock);
  EXPECT_EQ(dlg.bytes, bytes);
  for (int m : dlg.messages) EXPECT_EQ(m, kComCapDataMessage);
  // Dialog posts do not depend on the sink: no samples were made, yet every byte was posted.
  EXPECT_TRUE(sink.blocks.empty());
}

TEST_F(CSbqComCapWaveOnPty, DialogDetachedWhileStreamingIsNeverCalledAgain) {
  src.SetReadSize(16);
  src.SetDialogDisplay(true);
  ASSERT_TRUE(src.Start());
  std::atomic<bool> run{true};
  std::thread feeder([&] {
    const std::vector<uint8_t> chunk = Stream(64);
    while (run) pty.Write(chunk), std::this_thread::sleep_for(std::chrono::microseconds(200));
  });
  // Each round attaches a new dialog for about 2 ms while the feeder streams, then detaches it and
  // frees it straight away.
  for (int i = 0; i < 20; ++i) {
    auto dlg = std::make_unique<RecordingDialog>();
    src.SetDialog(dlg.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    src.SetDialog(nullptr);
    dlg.reset();  // a late call would touch freed memory (ASan)
  }
  run = false;
  feeder.join();
  src.Stop();
}

TEST(CSbqComCapWave, DialogSendsGoOutWholeAndInOrder) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // Without a sink the source can still be opened and used for sending only.
  CSbqComCapWave src(nullptr, nullptr);
  src.SetPort(pty.number);
  UsbSendSlot rec;
  rec.length = 3;
  EXPECT_FALSE(src.Send(rec));  // closed
  ASSERT_TRUE(src.Start());
  std::vector<uint8_t> want;
  for (int r = 0; r < 5; ++r) {
    UsbSendSlot s;
    s.length = r == 4 ? 5000 : 200 + r;  // an oversized length sends the 1000 bytes there are
    for (int i = 0; i < kSendSlotBytes; ++i) s.data[i] = static_cast<uint8_t>(r * 31 + i);
    // The expected bytes are cut with the same SlotWriteLength rule the source applies.
    want.insert(want.end(), s.data, s.data + SlotWriteLength(s));
    ASSERT_TRUE(src.Send(s));
  }
  UsbSendSlot negative;
  negative.length = -4;
  // The negative-length slot is accepted as a send.
  ASSERT_TRUE(src.Send(negative));
  // One byte more than expected is asked for, with a 200 ms limit. Any byte sent from the
  // negative-length slot would then make the result differ.
  EXPECT_EQ(pty.Read(want.size() + 1, 200), want);
  src.Stop();
  EXPECT_FALSE(src.Send(rec));
}

TEST(CSbqComCapWave, OneAndAHalfStopBitsAreRefusedWithAMessage) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  RecordingMessageBoxHandler boxes;
  CSbqComCapWave src(nullptr, nullptr);
  src.SetPort(pty.number);
  src.SetStopBits(serialstopbits::OneAndHalf);
  // The refusal leaves the port closed and shows exactly one message box.
  EXPECT_FALSE(src.Start());
  EXPECT_FALSE(src.IsOpen());
  ASSERT_EQ(boxes.Texts().size(), 1u);
  // The same source starts once the stop-bit setting is one it accepts, so the refusal left
  // nothing behind.
  src.SetStopBits(serialstopbits::Two);
  EXPECT_TRUE(src.Start());
}

TEST(CSbqComCapWave, MissingPortFailsAndLeavesNothingRunning) {
  CSbqComCapWave src(nullptr, nullptr);
  src.SetPort(SerialPortTable::kLastPort);
  EXPECT_FALSE(src.Start());
  EXPECT_FALSE(src.IsOpen());
  // Stop after a failed start must return without effect.
  src.Stop();
}

TEST_F(CSbqComCapWaveOnPty, StopDuringASlowSinkAndRestartBeginsAtSequenceOne) {
  src.SetReadSize(4);
  ASSERT_TRUE(src.Start());
  // The delay is set after Start and before any bytes, so every sink call from then on is slow.
  sink.delayMs = 20;
  pty.Write(Stream(64));
  ASSERT_TRUE(WaitFor([&] { return sink.SampleCount() > 0; }));
  auto t0 = std::chrono::steady_clock::now();
  src.Stop();  // waits for the running sink call only
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  // Nothing may reach the sink once Stop has returned. The count is checked again after 30 ms.
  size_t seen = sink.SampleCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(sink.SampleCount(), seen);

  // Recorded blocks are cleared so that the front block below is the first one of the new run.
  sink.delayMs = 0;
  {
    std::lock_guard<std::mutex> g(sink.lock);
    sink.blocks.clear();
  }
  ASSERT_TRUE(src.Start());
  pty.Write(Stream(4));
  ASSERT_TRUE(WaitFor([&] { return sink.SampleCount() >= 4; }));
  src.Stop();
  std::lock_guard<std::mutex> g(sink.lock);
  // A restart numbers its blocks from 1 again.
  EXPECT_EQ(sink.blocks.front().sequence, 1);
}

TEST(CSbqComCapWave, FarEndClosingMidStreamStopsCleanly) {
  auto pty = std::make_unique<PtyPair>();
  ASSERT_TRUE(pty->ok());
  RecordingSink sink;
  CSbqComCapWave src(&sink, &RecordingSink::OnBlock);
  src.SetPort(pty->number);
  ASSERT_TRUE(src.Start());
  pty->Write(Stream(100));
  // 100 bytes making exactly 100 samples means the default width is one byte per sample.
  ASSERT_TRUE(WaitFor([&] { return sink.SampleCount() == 100; }));
  pty->CloseMaster();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto t0 = std::chrono::steady_clock::now();
  src.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  // No samples appear or vanish when the far end hangs up.
  EXPECT_EQ(sink.SampleCount(), 100u);
}
