/*
 * Converts serial bytes into samples, carrying up to three bytes between chunks. SetFormat or
 * Reset clears the carry. Convert first completes a carried sample, then converts the whole
 * samples and keeps the remainder.
 */
#include "acquisition/ComCapConverter.h"

#include <algorithm>
#include <cstring>

namespace {
// 8, 16 and 32 bits give 1, 2 and 4 bytes. Any other width gives 0, which makes Convert and
// MaxSamples return 0.
int32_t BytesPerSample(int32_t width) { return width == 8 ? 1 : width == 16 ? 2 : width == 32 ? 4 : 0; }
}  // namespace

void ComCapConverter::SetFormat(int32_t widthBits, bool isSigned) {
  m_width = widthBits;
  m_signed = isSigned;
  m_carried = 0;
}

int64_t ComCapConverter::MaxSamples(int32_t widthBits, int64_t maxChunk) {
  int32_t b = BytesPerSample(widthBits);
  if (b == 0 || maxChunk <= 0) return 0;
  // Rounded up because carried bytes can complete one extra sample: at 16 bits, one carried byte
  // plus 5 new ones give 3 samples, and (5 + 1) / 2 is 3.
  return (maxChunk + b - 1) / b;
}

int32_t ComCapConverter::SampleOf(const uint8_t* p) const {
  switch (m_width) {
    case 8: return m_signed ? static_cast<int8_t>(p[0]) : p[0];
    case 16: {
      uint16_t v = static_cast<uint16_t>((p[0] << 8) | p[1]);
      return m_signed ? static_cast<int16_t>(v) : v;
    }
    default:  // 32 bits are always signed
      return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
  }
}

int64_t ComCapConverter::Convert(const uint8_t* bytes, int64_t count, int32_t* out) {
  const int32_t b = BytesPerSample(m_width);
  if (b == 0 || count <= 0) return 0;
  int64_t n = 0, i = 0;
  // Complete the sample begun in the last chunk.
  if (m_carried > 0) {
    const int64_t take = std::min<int64_t>(b - m_carried, count);
    std::memcpy(m_carry + m_carried, bytes, static_cast<size_t>(take));
    m_carried += static_cast<int32_t>(take);
    i = take;
    // A chunk too short to finish the carried sample only adds to the carry: at 32 bits, 1 carried
    // byte and a 2-byte chunk leave 3 carried and no sample.
    if (m_carried < b) return 0;
    out[n++] = SampleOf(m_carry);
    m_carried = 0;
  }
  for (; i + b <= count; i += b) out[n++] = SampleOf(bytes + i);
  m_carried = static_cast<int32_t>(count - i);  // fewer than b bytes
  std::memcpy(m_carry, bytes + i, static_cast<size_t>(m_carried));
  return n;
}
