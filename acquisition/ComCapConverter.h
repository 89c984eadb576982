#pragma once
// Turns the raw byte stream of the serial capture into 32-bit samples:
// 8 bits signed or unsigned, 16 bits big-endian signed or unsigned, 32 bits
// big-endian signed; any other width gives no samples. The bytes of a sample
// that a chunk ends in the middle of are carried over to the next chunk, so
// the stream stays paired however the port splits it.

#include <cstdint>

class ComCapConverter {
 public:
  void SetFormat(int32_t widthBits, bool isSigned);
  // Forgets carried bytes (at each open).
  void Reset() { m_carried = 0; }

  // The most samples one Convert of up to maxChunk bytes can give.
  static int64_t MaxSamples(int32_t widthBits, int64_t maxChunk);

  // Converts one chunk; returns the number of samples written to out, which
  // must hold MaxSamples(width, count).
  int64_t Convert(const uint8_t* bytes, int64_t count, int32_t* out);

  int32_t Carried() const { return m_carried; }

 private:
  int32_t SampleOf(const uint8_t* p) const;

  int32_t m_width = 8;
  bool m_signed = true;
  uint8_t m_carry[4] = {};
  int32_t m_carried = 0;
};
