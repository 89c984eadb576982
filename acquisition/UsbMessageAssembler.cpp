/*
 * Cuts the byte stream of the two device families into messages and manages the assembler's
 * buffer. WritePointer and Commit fill one fixed buffer, and the template Process in the header
 * asks a cut function, one of the two below, to judge the front bytes. That judgement is a reply
 * length, a frame length read from a big-endian header field, or a skip up to the next possible
 * start byte.
 */
#include "acquisition/UsbMessageAssembler.h"

#include <cstring>

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The offset of the next byte that may start a message, or count.
template <class Pred>
size_t NextStart(const uint8_t* data, size_t count, Pred isStart) {
  // Starts at 1, so a skip always drops at least the bad first byte; with no start byte found it
  // returns count and every pending byte is dropped.
  size_t i = 1;
  while (i < count && !isStart(data[i])) ++i;
  return i;
}

// Header length plus the sample bytes the header announces; Whole(header)
// while the header is incomplete, Skip(1) when the length cannot be held.
UsbMessageCut FrameWithLength(const uint8_t* data, size_t count, size_t header, size_t lengthAt, size_t capacity) {
  if (count < header) return UsbMessageCut::Whole(header);
  // Added in 64 bits so a huge length field cannot wrap below capacity.
  uint64_t total = uint64_t(header) + BigEndian32(data + lengthAt);
  if (total > capacity) return UsbMessageCut::Skip(1);
  return UsbMessageCut::Whole(static_cast<size_t>(total));
}

}  // namespace

UsbMessageAssembler::UsbMessageAssembler(size_t capacity)
    : m_buffer(new uint8_t[capacity == 0 ? 1 : capacity]), m_capacity(capacity == 0 ? 1 : capacity) {}

uint8_t* UsbMessageAssembler::WritePointer() {
  // Compacts the pending bytes to the front so the free space is contiguous after m_end.
  if (m_begin > 0) {
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, Pending());
    m_end -= m_begin;
    m_begin = 0;
  }
  return m_buffer.get() + m_end;
}

void UsbMessageAssembler::Commit(size_t n) {
  // A count larger than the free room is cut to the room, so m_end never passes m_capacity.
  size_t room = m_capacity - m_end;
  m_end += n > room ? room : n;
}

UsbMessageCut CutFullDeviceMessage(const uint8_t* data, size_t count, size_t capacity) {
  auto isId = [](uint8_t b) { return b == 2 || b == 4; };
  if (count == 0) return UsbMessageCut::Whole(1);
  if (!isId(data[0])) return UsbMessageCut::Skip(NextStart(data, count, isId));
  if (count < 2) return UsbMessageCut::Whole(2);
  if (data[1] == 0xFF) return UsbMessageCut::Whole(kFullDeviceReplyLength);
  const size_t c = data[1];
  if (c < 1 || c > 2) return UsbMessageCut::Skip(NextStart(data, count, isId));
  // Oscilloscope with c = 1: the header is 29 bytes, with the length at bytes 25..28; L = 100
  // gives Whole(129). A recorder with c = 1 has a 15-byte header with the length at 11.
  if (data[0] == 2) return FrameWithLength(data, count, 28 + c, 24 + c, capacity);
  return FrameWithLength(data, count, 14 + c, 10 + c, capacity);
}

UsbMessageCut CutSmallDeviceMessage(const uint8_t* data, size_t count, size_t capacity) {
  auto isStart = [](uint8_t b) { return b == 0xFF || b == 1 || b == 2; };
  if (count == 0) return UsbMessageCut::Whole(1);
  if (data[0] == 0xFF) return UsbMessageCut::Whole(kSmallDeviceReplyLength);
  const size_t c = data[0];
  if (c < 1 || c > 2) return UsbMessageCut::Skip(NextStart(data, count, isStart));
  // The count byte and its channel ids must all be present before the header length is known.
  if (count < 1 + c) return UsbMessageCut::Whole(1 + c);
  bool ch1 = false, ch2 = false;
  for (size_t i = 0; i < c; ++i) {
    uint8_t id = data[1 + i];
    if (id != 1 && id != 2) return UsbMessageCut::Skip(1);
    (id == 1 ? ch1 : ch2) = true;
  }
  // A repeated id counts once: ids 1,1 with c = 2 give listed 1 and a header of 1+2+8+4 = 15; ids
  // 1,2 give 23 with the length at 19.
  const size_t listed = size_t(ch1) + size_t(ch2);
  const size_t header = 1 + c + 8 * listed + 4;
  return FrameWithLength(data, count, header, header - 4, capacity);
}
