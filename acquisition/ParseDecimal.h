#pragma once
// Reads the decimal integer written in a list or edit text: optional white
// space, an optional leading minus sign, then digits; reading stops at the
// first other character ("12abc" is 12). No digits give 0, and so does a
// leading '+' (only a minus sign is taken). A value beyond the 32-bit range
// saturates to INT32_MIN or INT32_MAX.
// Shared by the demo source's wave dialog and the generator's dialogs.

#include <cstdint>
#include <string_view>

int32_t ParseDecimal(std::string_view text);
