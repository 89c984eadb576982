#pragma once
// The records of a plot control: rectangles, the two Y axes, the X axis and
// the title. Plain data with the defaults of a new plot.

#include <cstdint>
#include <string>

#include "framework/ColorRef.h"

// A rectangle in window pixels with exclusive right and bottom edges.
struct IRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const IRect&) const = default;
};

struct IPoint {
  int32_t x = 0, y = 0;
  bool operator==(const IPoint&) const = default;
};

struct YAxisInfo {
  IRect band;                      // the strip beside the plot: ticks, labels, caption
  bool visible = true;
  double pixelsPerDivision = 0;
  int32_t divisions = 10;
  std::string caption;
  int32_t captionFontHeight = 13;
  std::string captionFontFace = "宋体";
  int32_t labelFontHeight = 15;
  std::string labelFontFace = "Times New Roman";
  COLORREF labelColour = 0xFF00FF;
  COLORREF axisColour = 0x0000FF;  // axis line and ticks
  bool majorTicks = true;
  bool minorTicks = true;
  IRect labelRect;                 // where the axis reacts to the mouse
  COLORREF hintColour = 0x406040;  // base of the drag arrows
  bool draggable = true;
  bool dragging = false;
  int32_t dragStartX = -1, dragStartY = -1;
  bool hovered = false;
  int32_t labelFieldWidth = 0;
  int32_t labelPrecision = 0;      // recomputed by every paint with plain labels
  double minimum = -500;
  double maximum = 500;
  int32_t ladderIndex = 36;        // step 100
};

struct XAxisInfo {
  IRect band;
  bool visible = true;
  double pixelsPerDivision = 0;
  int32_t divisions = 10;
  bool captionShown = true;
  std::string caption = "Time";
  int32_t captionFontHeight = 18;
  std::string captionFontFace = "Times New Roman";
  int32_t labelFontHeight = 15;
  std::string labelFontFace = "Times New Roman";
  COLORREF labelColour = 0xFF00FF;
  COLORREF axisColour = 0x0000FF;
  bool majorTicks = true;
  bool minorTicks = true;
  bool zeroLine = false;           // dotted vertical line at X = 0
  double minimum = -5000000;
  double maximum = 5000000;
  int32_t ladderIndex = 48;        // step 1,000,000
  double zoomFactor = 1.0, baseMinimum = 0, baseMaximum = 0;  // the spectrum variant's
  int32_t labelFieldWidth = 0;
  int32_t labelPrecision = 0;
  IRect labelRect;
  COLORREF hintColour = 0x406040;
  bool draggable = true;
  bool dragging = false;
  int32_t dragStartX = -1, dragStartY = -1;
  bool hovered = false;
  int32_t lastClickX = 0;          // where the left button last went down
};

struct TitleInfo {
  IRect band;
  bool visible = true;
  std::string text = "数字示波器";
  int32_t fontHeight = 25;
  std::string fontFace = "Times New Roman";
  COLORREF colour = 0xFF00FF;
};
