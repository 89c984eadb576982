#pragma once
// The point lists a plot asks its tracks for: one (min, max) entry per pixel
// column for a time series, the (x, y) pairs for an X-Y figure.

#include <cstdint>
#include <vector>

class plotpoints {
 public:
  // width pixel columns; the arrays hold width entries, all unused.
  explicit plotpoints(int32_t width);
  virtual ~plotpoints() = default;
  plotpoints(const plotpoints&) = default;
  plotpoints& operator=(const plotpoints&) = default;

  // Copies everything from another list of the same width; false otherwise.
  bool CopyFrom(const plotpoints& other);

  // Moves a cursor (pixel column *column, value *y) onto the nearest plotted
  // point: the nearer of the two plotted columns that bracket it (the right
  // one on a tie), then the nearer of that entry's min and max (the max on a
  // tie). False, nothing changed, when no two plotted columns bracket it.
  bool SnapToPoint(int32_t* column, double* y) const;

  double xmin = 0, xmax = 0;            // the window, set by the caller
  double dataStart = 0, dataEnd = 0;    // the part of it the track covers
  double samplesPerPixel = 0;
  int32_t len = 0;                      // entries filled
  int32_t width;                        // pixel columns
  std::vector<int32_t> columns;         // pixel column of each entry, -1 unused
  std::vector<double> mins, maxs;
};

class plot2dpoints {
 public:
  plot2dpoints() = default;
  virtual ~plot2dpoints() = default;

  // Makes room for count pairs (reallocates only when the count changes).
  void Resize(int32_t count_);

  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // the window, set by the caller
  int32_t widthPixels = 0, heightPixels = 0;      // set by the caller
  double unitsPerPixel = 0;                       // set by the track
  std::vector<double> pairs;                      // x0, y0, x1, y1, ...
  int32_t count = 0;
};
