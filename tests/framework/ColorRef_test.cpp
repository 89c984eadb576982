/*
 * Checks the helpers that convert COLORREF values (red in the lowest byte, blue in the third) to
 * and from Qt colours, mix two of them, and map Windows pen style numbers to Qt pen styles.
 */
#include <gtest/gtest.h>

#include "framework/ColorRef.h"

TEST(ColorRef, RedLivesInTheLowestByte) {
  const COLORREF c = 0x12A0F3;  // blue 0x12, green 0xA0, red 0xF3
  EXPECT_EQ(ColorRefRed(c), 0xF3);
  EXPECT_EQ(ColorRefGreen(c), 0xA0);
  EXPECT_EQ(ColorRefBlue(c), 0x12);
  EXPECT_EQ(RgbFromColorRef(c), qRgb(0xF3, 0xA0, 0x12));
  EXPECT_EQ(QColorFromColorRef(0xFFFF00), QColor(0, 255, 255));  // "CH1" is cyan
  EXPECT_EQ(QColorFromColorRef(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(ColorRefFromQColor(QColor(0x0A, 0x7A, 0x12)), 0x127A0Au);
  EXPECT_EQ(MakeColorRef(1, 2, 3), 0x030201u);
  EXPECT_EQ(RgbFromColorRef(0xFF0000FF), qRgb(255, 0, 0));  // top byte ignored
}

TEST(ColorRef, MixTruncatesPerChannel) {
  // Mixing at 0.5 halves each channel: 0xFF * 0.5 = 127.5 truncates to 0x7F for red and blue, and
  // green stays 0.
  EXPECT_EQ(MixColorRef(0x0000FF, 0xFF0000, 0.5), 0x7F007Fu);
  EXPECT_EQ(MixColorRef(0x123456, 0x000000, 1.0), 0x123456u);
  EXPECT_EQ(MixColorRef(0x123456, 0xABCDEF, 0.0), 0xABCDEFu);
  // An alpha above 1 or a NaN alpha gives the first colour unchanged.
  EXPECT_EQ(MixColorRef(0x123456, 0xABCDEF, 7.0), 0x123456u);  // alpha limited
  EXPECT_EQ(MixColorRef(0x123456, 0xABCDEF, NAN), 0x123456u);
}

TEST(ColorRef, PenStyles) {
  EXPECT_EQ(PenStyleFromWin(0), Qt::SolidLine);
  EXPECT_EQ(PenStyleFromWin(1), Qt::DashLine);
  EXPECT_EQ(PenStyleFromWin(2), Qt::DotLine);
  EXPECT_EQ(PenStyleFromWin(3), Qt::DashDotLine);
  EXPECT_EQ(PenStyleFromWin(4), Qt::DashDotDotLine);
  EXPECT_EQ(PenStyleFromWin(5), Qt::NoPen);
  // Numbers outside 0 to 5 fall back to a solid line.
  EXPECT_EQ(PenStyleFromWin(6), Qt::SolidLine);
  EXPECT_EQ(PenStyleFromWin(-7), Qt::SolidLine);
  const QPen pen = MakeWinPen(1, 0, 0x0000FF);
  EXPECT_EQ(pen.width(), 1);
  EXPECT_TRUE(pen.isCosmetic());
  EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
  EXPECT_EQ(pen.color(), QColor(255, 0, 0));
}
