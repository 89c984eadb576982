/*
 * Converts between COLORREF values and Qt colours, blends two COLORREFs channel by channel, and
 * builds Qt pens from Windows pen numbers; no function keeps state.
 */
#include "framework/ColorRef.h"

#include <algorithm>
#include <cmath>

QRgb RgbFromColorRef(COLORREF c) { return qRgb(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c)); }

QColor QColorFromColorRef(COLORREF c) { return QColor(RgbFromColorRef(c)); }

COLORREF ColorRefFromQColor(const QColor& c) {
  const QRgb rgb = c.rgb();
  return MakeColorRef(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                      static_cast<uint8_t>(qBlue(rgb)));
}

COLORREF MixColorRef(COLORREF fore, COLORREF back, double alpha) {
  // A NaN or infinite alpha is replaced by 1, which gives fore unchanged.
  if (!std::isfinite(alpha)) alpha = 1.0;
  alpha = std::clamp(alpha, 0.0, 1.0);
  auto mix = [alpha](uint8_t f, uint8_t b) {
    // Truncation, not rounding: alpha 0.5 with fore 255 and back 0 gives 127.5, stored as 127.
    const double v = std::trunc(alpha * f + (1.0 - alpha) * b);
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  };
  return MakeColorRef(mix(ColorRefRed(fore), ColorRefRed(back)), mix(ColorRefGreen(fore), ColorRefGreen(back)),
                      mix(ColorRefBlue(fore), ColorRefBlue(back)));
}

Qt::PenStyle PenStyleFromWin(int32_t style) {
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

QPen MakeWinPen(int32_t style, int32_t width, COLORREF colour) {
  QPen pen(QColorFromColorRef(colour));
  pen.setStyle(PenStyleFromWin(style));
  // A width of 0 or less becomes 1, and a cosmetic pen keeps its width in device pixels whatever
  // the painter's transform.
  pen.setWidth(std::max(1, width));
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}
