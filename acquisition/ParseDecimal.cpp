/*
 * A leading plus sign is rejected here first; the rest is read with the int32 limits as bounds, so
 * "  +5" gives 0.
 */
#include "acquisition/ParseDecimal.h"

#include <limits>

#include "platform/Decimal.h"

int32_t ParseDecimal(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\n\v\f\r");
  if (first != std::string_view::npos && text[first] == '+') return 0;
  return static_cast<int32_t>(
      decimal::ReadLeading(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()).value);
}
