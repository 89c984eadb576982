#pragma once
// Colours and pen styles as the instruments store them: a COLORREF is
// 0x00BBGGRR (red in the lowest byte), a pen style is the Windows number
// (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside
// frame). Every conversion to Qt goes through these helpers.

#include <QColor>
#include <QPen>
#include <cstdint>

using COLORREF = uint32_t;

constexpr COLORREF MakeColorRef(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t ColorRefRed(COLORREF c) { return static_cast<uint8_t>(c & 0xFFu); }
constexpr uint8_t ColorRefGreen(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFFu); }
constexpr uint8_t ColorRefBlue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFFu); }

// Opaque Qt colours of a COLORREF (the top byte is ignored), and back.
QRgb RgbFromColorRef(COLORREF c);
QColor QColorFromColorRef(COLORREF c);
COLORREF ColorRefFromQColor(const QColor& c);

// Per channel trunc(alpha x fore + (1 - alpha) x back), alpha limited to 0..1
// (a non-finite alpha counts as 1).
COLORREF MixColorRef(COLORREF fore, COLORREF back, double alpha);

// Qt's pen style for a Windows pen style; unknown styles and 6 draw solid.
Qt::PenStyle PenStyleFromWin(int32_t style);

// A cosmetic pen with flat ends and mitred joins, so lines end where GDI's
// do; width below 1 draws one pixel wide.
QPen MakeWinPen(int32_t style, int32_t width, COLORREF colour);
