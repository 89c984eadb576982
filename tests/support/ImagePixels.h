// Pixel counts of rendered images, for GUI tests that check what was drawn.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

// Pixels of the colour (alpha ignored) in the rectangle of an image.
inline int CountColour(const QImage& img, const QRect& r, QRgb colour) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}
