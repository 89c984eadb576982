#pragma once
// The generator's waveform exports as text: a C array, a memory
// initialisation file (MIF) for FPGA tools and an Intel HEX image. Lines end
// in CRLF; each file ends right after its last item ("};", "END;",
// ":00000001FF"). Each writer creates (replaces) its file and returns false
// when the file cannot be written, or - writing nothing - when a width or
// radix is not supported.

#include <cstdint>
#include <string>

// bits 8, 16 or 32. An 8-bit array is "unsigned char" when no value is
// negative, else "signed char"; wider data are "int". At least one value.
bool WriteCArrayFile(int bits, const std::string& path, const int32_t* values, int64_t count);

// Radix codes: 0 BIN, 1 OCT, 2 DEC, 3 UNS, 4 HEX. width 1..32 bits; values are
// masked to the width in every radix but DEC.
bool WriteMifFile(int addressRadix, const int32_t* values, const std::string& path, int64_t depth, int dataRadix,
                  int width);

// 8-bit data (bits must be 8), 16 data bytes per record.
bool WriteHexFileBytes(const std::string& path, const uint8_t* bytes, int64_t count, int bits);
// 16-bit (low 16 bits of each value) or 32-bit words, most significant byte
// first, 8 or 4 words per record.
bool WriteHexFileWords(const std::string& path, const int32_t* values, int64_t count, int bits);
