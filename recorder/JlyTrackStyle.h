#pragma once
// What the recorder's tracks share, whether a recording or an import makes
// them: the channels' colours and the key of a file-backed track.

#include <cstdint>
#include <string>

namespace jly {

// Trace colours (COLORREF, 0x00BBGGRR): CH1 cyan, CH2 red.
inline constexpr int32_t kCh1Colour = 0x00FFFF00;
inline constexpr int32_t kCh2Colour = 0x000000FF;

// The key of a track over a file: the part of the path after its last '/'.
inline std::string FileKey(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace jly
