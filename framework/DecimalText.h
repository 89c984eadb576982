#pragma once
// The decimal reader (platform/Decimal.h) over Qt texts: the text is read as
// UTF-8, so only ASCII white space, signs and digits count, as in the C
// library's conversion.

#include <QString>
#include <cstdint>
#include <limits>

#include "platform/Decimal.h"

decimal::Reading ReadLeadingDecimal(const QString& text, int64_t min = std::numeric_limits<int64_t>::min(),
                                    int64_t max = std::numeric_limits<int64_t>::max());
bool ReadWholeDecimal(const QString& text, int64_t min, int64_t max, int64_t* value);
