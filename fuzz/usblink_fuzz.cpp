// The USB link's message reassembly over any device bytes, cut into any
// pieces, with line gaps anywhere, under the full-device, small-device,
// expected-length and unknown-length rules. Every byte fed is delivered,
// dropped or pending; messages are never empty nor larger than the buffer;
// without gaps the messages do not depend on how the stream was cut.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "acquisition/UsbMessageAssembler.h"

namespace {

using Messages = std::vector<std::vector<uint8_t>>;

struct Rule {
  int kind;
  size_t expected;
  size_t capacity;
  UsbMessageCut operator()(const uint8_t* p, size_t n) const {
    switch (kind) {
      case 0: return CutFullDeviceMessage(p, n, capacity);
      case 1: return CutSmallDeviceMessage(p, n, capacity);
      case 2: return UsbMessageCut::Expected(expected);
      default: return UsbMessageCut::UntilGap();
    }
  }
};

Messages Feed(const uint8_t* data, size_t size, const Rule& rule, size_t capacity, uint8_t pieceSeed,
              uint8_t gapMask) {
  UsbMessageAssembler a(capacity);
  Messages out;
  uint64_t delivered = 0;
  auto deliver = [&](const uint8_t* p, size_t n) {
    if (n == 0 || n > capacity) std::abort();
    delivered += n;
    out.emplace_back(p, p + n);
  };
  uint32_t state = pieceSeed | 1u;
  size_t at = 0;
  unsigned step = 0;
  while (at < size) {
    state = state * 1103515245u + 12345u;
    size_t piece = pieceSeed == 0 ? size : 1 + (state >> 16) % 600;
    piece = std::min({piece, size - at, a.FreeSpace()});
    std::memcpy(a.WritePointer(), data + at, piece);
    a.Commit(piece);
    at += piece;
    a.Process(false, rule, deliver);
    if (gapMask & (1u << (step++ % 8))) a.Process(true, rule, deliver);
  }
  if (delivered + a.Dropped() + a.Pending() != size) std::abort();
  a.Process(true, rule, deliver);
  if (a.Pending() != 0 || delivered + a.Dropped() != size) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int kind = data[0] % 4;
  const uint8_t pieceSeed = data[1];
  const uint8_t gapMask = data[2];
  const size_t expected = 1 + data[3] % 64;
  data += 4;
  size -= 4;
  const size_t big = 1 << 16;
  Rule rule{kind, expected, big};
  if (size < big) {
    Messages whole = Feed(data, size, rule, big, 0, 0);
    Messages split = Feed(data, size, rule, big, pieceSeed | 1, 0);
    if (kind != 3 && whole != split) std::abort();  // unknown-length messages end only at gaps
  }
  // A small buffer reaches the full-buffer and false-header paths.
  Rule small{kind, expected, 64};
  Feed(data, size, small, 64, pieceSeed, gapMask);
  return 0;
}
