#pragma once
// Device messages for the link tests and fuzz seeds: full-device replies and
// data frames, and small-device frames, laid out as the devices send them.

#include <cstdint>
#include <vector>

namespace usbframes {

inline void PutBE32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

inline std::vector<uint8_t> Reply(uint8_t id, uint8_t code) { return {id, 0xFF, code}; }

// Oscilloscope data frame: 28 + c header bytes, then L sample bytes.
inline std::vector<uint8_t> ScopeFrame(uint32_t sampleBytes, uint8_t seed = 0) {
  std::vector<uint8_t> v = {2, 2, 1, 2};
  for (int i = 0; i < 4; ++i) PutBE32(v, 100000u * (i + 1));
  PutBE32(v, sampleBytes);  // T
  v.push_back(0), v.push_back(0);
  PutBE32(v, sampleBytes);  // L
  for (uint32_t i = 0; i < sampleBytes; ++i) v.push_back(static_cast<uint8_t>(seed + i * 7));
  return v;
}

// Recorder data frame: 14 + c header bytes, then L sample bytes.
inline std::vector<uint8_t> RecorderFrame(uint32_t sampleBytes, uint8_t seed = 0) {
  std::vector<uint8_t> v = {4, 2, 1, 2};
  PutBE32(v, 1000), PutBE32(v, 2000);
  PutBE32(v, sampleBytes);
  for (uint32_t i = 0; i < sampleBytes; ++i) v.push_back(static_cast<uint8_t>(seed + i * 3));
  return v;
}

// Small-device data frame listing the given channel ids.
inline std::vector<uint8_t> SmallFrame(std::vector<uint8_t> ids, uint32_t sampleBytes) {
  std::vector<uint8_t> v = {static_cast<uint8_t>(ids.size())};
  v.insert(v.end(), ids.begin(), ids.end());
  bool ch1 = false, ch2 = false;
  for (uint8_t id : ids) (id == 1 ? ch1 : ch2) = true;
  for (int i = 0; i < 2 * (int(ch1) + int(ch2)); ++i) PutBE32(v, 100000);
  PutBE32(v, sampleBytes);
  for (uint32_t i = 0; i < sampleBytes; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

inline std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace usbframes
