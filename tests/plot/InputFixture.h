#pragma once
// A memory track for the interaction tests: n samples of one level, x = the
// sample index times `spacing`, on the left axis.

#include <cstdint>
#include <string>

#include "framework/ColorRef.h"

class WaveMng;

namespace inputfx {
bool AddLevelTrack(WaveMng& m, const std::string& name, COLORREF colour, double level, int64_t n, double spacing);
}  // namespace inputfx
