#pragma once
// Small helpers for the WAV tests: whole-file bytes, little-endian fields, and
// hand-built WAV images.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavfix {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void Put(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }
inline uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The header fields and chunks of a hand-built WAV file.
struct WavFileFields {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t blockAlign = 2;
  uint16_t bits = 16;
  uint32_t fmtSize = 16;      // 16, 18 (cbSize 0) or 40 (extensible)
  bool pcmSubformat = true;   // extensible only
  bool fact = false;          // a fact chunk after fmt
  Bytes before;               // raw chunks between fmt (and fact) and data
  int64_t declaredData = -1;  // data size field; -1: the real size
  Bytes data;
};

inline Bytes Build(const WavFileFields& s) {
  Bytes b;
  Tag(b, "RIFF");
  Put(b, 0, 4);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put(b, s.fmtSize, 4);
  Put(b, s.tag, 2);
  Put(b, s.channels, 2);
  Put(b, s.rate, 4);
  Put(b, s.rate * s.blockAlign, 4);
  Put(b, s.blockAlign, 2);
  Put(b, s.bits, 2);
  if (s.fmtSize >= 18) Put(b, s.fmtSize == 40 ? 22 : 0, 2);
  if (s.fmtSize == 40) {
    Put(b, s.bits, 2);  // valid bits
    Put(b, 0, 4);       // channel mask
    Put(b, s.pcmSubformat ? 1 : 3, 2);
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
  }
  if (s.fact) {
    Tag(b, "fact");
    Put(b, 4, 4);
    Put(b, 0, 4);
  }
  b.insert(b.end(), s.before.begin(), s.before.end());
  Tag(b, "data");
  Put(b, s.declaredData >= 0 ? static_cast<uint32_t>(s.declaredData) : static_cast<uint32_t>(s.data.size()), 4);
  b.insert(b.end(), s.data.begin(), s.data.end());
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// A LIST chunk of odd size (so a pad byte follows).
inline Bytes ListChunk() {
  Bytes b;
  Tag(b, "LIST");
  Put(b, 13, 4);
  Tag(b, "INFO");
  Tag(b, "ICMT");
  Put(b, 1, 4);
  b.push_back('x');
  b.push_back(0);  // pad
  return b;
}

}  // namespace wavfix
