#pragma once
// The decimal value at the start of a text, read as the C library's
// text-to-integer conversion does (leading white space, an optional sign,
// digits; 0 when there are none), except that a value beyond the int range is
// clamped to that range instead of wrapping.

#include <QString>

int CStringToInt(const QString& text);
