/*
 * Hands ReadLeadingDecimal the int limits, then narrows its result.
 */
#include "app/CStringToInt.h"

#include <climits>

#include "framework/DecimalText.h"

int CStringToInt(const QString& text) { return static_cast<int>(ReadLeadingDecimal(text, INT_MIN, INT_MAX).value); }
