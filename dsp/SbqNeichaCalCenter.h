#pragma once
// The interpolation stage of the calculation pipeline: its mode, two flags and
// a sin(x)/x table. No step of the pipeline reads it yet.

#include <cstdint>

class SbqNeichaCalCenter {
 public:
  static constexpr int kSincPoints = 1000;

  SbqNeichaCalCenter();
  virtual ~SbqNeichaCalCenter() = default;

  int32_t mode = 0;
  bool flag1 = false;
  bool flag2 = false;
  double sinc[kSincPoints];
};
