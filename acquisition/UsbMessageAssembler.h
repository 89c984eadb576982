#pragma once
// Rebuilds the USB devices' messages from the pieces a serial port delivers.
// A tty read returns whatever has arrived (a few KB at most, split anywhere),
// while the protocol judges whole messages. The protocol layer says, for the
// bytes at the front, how long the message there is (UsbMessageCut); the
// assembler hands on every whole message and keeps the rest. When the line
// goes quiet for the frame gap, a message of unknown length ends there, an
// expected one is handed on short, and a frame whose header promised more is
// dropped as broken. Pure code: the link drives it from its monitor thread.

#include <cstddef>
#include <cstdint>
#include <memory>

struct UsbMessageCut {
  enum Kind {
    kUntilGap,  // length unknown: the message ends when the line goes quiet (or the buffer is full)
    kExpected,  // the protocol expects `length` bytes; fewer at the gap are handed on as they are
    kWhole,     // a header says `length` bytes; fewer at the gap are a broken frame and dropped
    kSkip,      // the first `length` bytes start no message (resynchronising): dropped
  };
  Kind kind = kUntilGap;
  size_t length = 0;

  static UsbMessageCut UntilGap() { return {kUntilGap, 0}; }
  static UsbMessageCut Expected(size_t n) { return {kExpected, n}; }
  static UsbMessageCut Whole(size_t n) { return {kWhole, n}; }
  static UsbMessageCut Skip(size_t n) { return {kSkip, n}; }
};

// Full devices (oscilloscope id 2, recorder id 4) once ready: replies
// [id, 0xFF, code] of kFullDeviceReplyLength bytes; oscilloscope data frames
// of 28 + c + L bytes and recorder data frames of 14 + c + L bytes (c the
// channel count 1 or 2, L the sample bytes from the header); anything else
// at the front is skipped up to the next id byte. capacity: the largest
// message the receiver can hold (longer frames are taken as a false header).
constexpr size_t kFullDeviceReplyLength = 3;
UsbMessageCut CutFullDeviceMessage(const uint8_t* data, size_t count, size_t capacity);

// The small device once its parameters are known: replies 0xFF, code, 4 value
// bytes (6 bytes); data frames c, c ids (1 = CH1, 2 = CH2), gain and offset
// per listed channel, T (4 bytes), T sample bytes.
constexpr size_t kSmallDeviceReplyLength = 6;
UsbMessageCut CutSmallDeviceMessage(const uint8_t* data, size_t count, size_t capacity);

class UsbMessageAssembler {
 public:
  explicit UsbMessageAssembler(size_t capacity);

  size_t Capacity() const { return m_capacity; }
  size_t Pending() const { return m_end - m_begin; }
  // Bytes dropped so far (skipped while resynchronising, broken frames).
  uint64_t Dropped() const { return m_dropped; }
  void Clear() { m_begin = m_end = 0; }

  // Where the next received bytes go (the pending bytes are moved to the
  // front first) and how many fit; Commit(n) takes n of them.
  uint8_t* WritePointer();
  size_t FreeSpace() const { return m_capacity - Pending(); }
  void Commit(size_t n);

  // Hands every whole message at the front to deliver(bytes, count), in
  // order; cut(bytes, count) judges the front each time. gapExpired: the line
  // has been quiet for the frame gap, so what is left ends now.
  template <class Cut, class Deliver>
  void Process(bool gapExpired, Cut&& cut, Deliver&& deliver);

 private:
  // One step; false when the front must wait for more bytes.
  template <class Cut, class Deliver>
  bool Step(bool gapExpired, Cut& cut, Deliver& deliver);
  void Drop(size_t n) {
    m_begin += n;
    m_dropped += n;
  }

  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_capacity;
  size_t m_begin = 0, m_end = 0;
  uint64_t m_dropped = 0;
};

template <class Cut, class Deliver>
void UsbMessageAssembler::Process(bool gapExpired, Cut&& cut, Deliver&& deliver) {
  while (Pending() > 0 && Step(gapExpired, cut, deliver)) {
  }
  if (Pending() == 0) m_begin = m_end = 0;
}

template <class Cut, class Deliver>
bool UsbMessageAssembler::Step(bool gapExpired, Cut& cut, Deliver& deliver) {
  const uint8_t* front = m_buffer.get() + m_begin;
  const size_t have = Pending();
  const bool full = have == m_capacity;
  UsbMessageCut c = cut(front, have);
  if ((c.kind == UsbMessageCut::kExpected || c.kind == UsbMessageCut::kWhole) &&
      (c.length == 0 || c.length > m_capacity))
    c = UsbMessageCut::Skip(1);  // no such message can be held: a false header
  switch (c.kind) {
    case UsbMessageCut::kSkip:
      Drop(c.length == 0 ? 1 : (c.length > have ? have : c.length));
      return true;
    case UsbMessageCut::kExpected:
    case UsbMessageCut::kWhole:
      if (c.length <= have) {
        m_begin += c.length;
        deliver(front, c.length);
        return true;
      }
      if (!gapExpired) return false;
      if (c.kind == UsbMessageCut::kWhole) {
        Drop(have);
      } else {
        m_begin += have;
        deliver(front, have);
      }
      return true;
    case UsbMessageCut::kUntilGap:
    default:
      if (!gapExpired && !full) return false;
      m_begin += have;
      deliver(front, have);
      return true;
  }
}
