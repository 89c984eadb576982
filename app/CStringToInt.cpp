#include "app/CStringToInt.h"

#include <climits>

#include "framework/PropertyGrid.h"

int CStringToInt(const QString& text) {
  int64_t value = 0;
  ParseLeadingInt(text, &value);  // saturates on overflow
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}
