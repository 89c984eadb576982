// The serial capture's byte-stream converter: any bytes, any width and
// signedness, any split into chunks. The samples must not depend on how the
// port split the stream, and nothing may be read or written out of bounds.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "acquisition/ComCapConverter.h"

namespace {
std::vector<int32_t> Run(const uint8_t* data, size_t size, int32_t width, bool isSigned, uint8_t pieceSeed) {
  ComCapConverter c;
  c.SetFormat(width, isSigned);
  std::vector<int32_t> all;
  size_t at = 0;
  uint32_t state = pieceSeed | 1u;
  while (at < size) {
    state = state * 1103515245u + 12345u;
    size_t piece = pieceSeed == 0 ? size : 1 + (state >> 16) % 9;
    if (piece > size - at) piece = size - at;
    std::vector<int32_t> out(static_cast<size_t>(ComCapConverter::MaxSamples(width, int64_t(piece))));
    int64_t n = c.Convert(data + at, int64_t(piece), out.data());
    if (n < 0 || size_t(n) > out.size()) std::abort();
    all.insert(all.end(), out.begin(), out.begin() + n);
    at += piece;
  }
  return all;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int32_t kWidths[] = {8, 16, 32, 24, 0};
  const int32_t width = kWidths[data[0] % 5];
  const bool isSigned = (data[0] & 0x80) != 0;
  const uint8_t seed = data[1];
  data += 2;
  size -= 2;
  std::vector<int32_t> whole = Run(data, size, width, isSigned, 0);
  std::vector<int32_t> split = Run(data, size, width, isSigned, seed | 1);
  if (whole != split) std::abort();
  return 0;
}
