#pragma once
// The look of a trace; copied into every track and out of the registry.

#include <cstdint>
#include <string>

class lineattribute {
 public:
  virtual ~lineattribute() = default;
  lineattribute() = default;
  lineattribute(const lineattribute&) = default;
  lineattribute& operator=(const lineattribute&) = default;

  std::string label = "demo";
  int32_t colour = 0x00FF00;  // COLORREF: red in the lowest byte, then green, then blue
  float factor = 1.0f;        // carried along, read by nobody
  int32_t penStyle = 0;       // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
  int32_t width = 1;          // pixels
  int8_t axis = -1;           // -1 left, 1 right
  bool visible = true;
};
