#include "wavedata/WaveExportFiles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdint>

#include "wavedata/TxtWaveFile.h"

namespace {

// Numbers are put into a line buffer without a format string: these writers
// put out millions of small numbers. Each Put returns the end of what it put.
char* PutDecimal(char* at, int64_t v, int minWidth = 0) {
  char* end = std::to_chars(at, at + 24, v).ptr;
  const int n = static_cast<int>(end - at);
  if (n >= minWidth) return end;
  std::memmove(at + (minWidth - n), at, static_cast<size_t>(n));  // right-aligned
  std::memset(at, ' ', static_cast<size_t>(minWidth - n));
  return at + minWidth;
}

// A MIF number by radix code (lower-case digits); `masked` is the value cut
// to the word width. At most 33 characters.
char* PutMifNumber(char* at, int radix, int64_t value, uint32_t masked) {
  static constexpr int kBase[] = {2, 8, 10, 10, 16};
  if (radix == 2) return PutDecimal(at, value);
  return std::to_chars(at, at + 33, masked, kBase[radix]).ptr;
}

void AppendDecimal(std::string& out, int64_t v) {
  char buf[24];
  out.append(buf, static_cast<size_t>(PutDecimal(buf, v) - buf));
}

const char* const kRadixNames[] = {"BIN", "OCT", "DEC", "UNS", "HEX"};

// Intel HEX records ---------------------------------------------------------

// Two upper-case hex digits of a byte.
char* PutHexByte(char* at, unsigned byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  at[0] = kDigits[(byte >> 4) & 0xF];
  at[1] = kDigits[byte & 0xF];
  return at + 2;
}

void AppendRecord(std::string& out, uint8_t type, uint16_t offset, const uint8_t* data, size_t n) {
  unsigned sum = static_cast<unsigned>(n) + (offset >> 8) + (offset & 0xFF) + type;
  char line[1 + 8 + 2 * 255 + 4];
  char* at = line;
  *at++ = ':';
  at = PutHexByte(at, static_cast<unsigned>(n));
  at = PutHexByte(at, offset >> 8);
  at = PutHexByte(at, offset & 0xFF);
  at = PutHexByte(at, type);
  for (size_t i = 0; i < n; ++i) {
    at = PutHexByte(at, data[i]);
    sum += data[i];
  }
  at = PutHexByte(at, (0x100 - (sum & 0xFF)) & 0xFF);
  *at++ = '\r';
  *at++ = '\n';
  out.append(line, static_cast<size_t>(at - line));
}

void WriteHexExtAddress(std::string& out, uint16_t segment) {
  const uint8_t s[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
  AppendRecord(out, 0x04, 0, s, 2);
}

constexpr int64_t kHexMaxBytes = int64_t{1} << 32;  // what 16-bit segments can address

// The image of `size` bytes as data records of 16 bytes, with an extended
// linear address record before every new 64 KiB segment, between the first
// segment's address record and the end record. fill(offset, n, out) gives
// the image's bytes offset..offset+n-1.
template <typename Fill>
bool WriteHexImage(const std::string& path, uint64_t size, Fill fill) {
  textfile::ChunkedFile file;
  if (!file.Open(path)) return false;
  std::string& out = file.Text();
  WriteHexExtAddress(out, 0);
  uint8_t data[16];
  for (uint64_t at = 0, record = 0; at < size; at += 16, ++record) {
    if (record > 0 && record % 4096 == 0) WriteHexExtAddress(out, static_cast<uint16_t>(record / 4096));
    const size_t n = static_cast<size_t>(std::min<uint64_t>(16, size - at));
    fill(at, n, data);
    AppendRecord(out, 0x00, static_cast<uint16_t>((record * 16) & 0xFFFF), data, n);
    file.FlushWhenFull();
  }
  out += ":00000001FF";
  return file.Close();
}

}  // namespace

bool WriteCArrayFile(int bits, const std::string& path, const int32_t* values, int64_t count) {
  return textfile::NoThrow([&] {
    if ((bits != 8 && bits != 16 && bits != 32) || count <= 0 || !values) return false;
    const int width = bits == 8 ? 3 : bits == 16 ? 5 : 10;
    textfile::ChunkedFile file;
    if (!file.Open(path)) return false;
    std::string& out = file.Text();
    if (bits == 8) {
      bool negative = false;
      for (int64_t i = 0; i < count && !negative; ++i) negative = values[i] < 0;
      out = negative ? "signed char datas[]={" : "unsigned char datas[]={";
    } else {
      out = "int datas[]={";
    }
    static constexpr char kIndent[] = "\r\n               ";
    char line[sizeof kIndent + 10 * 26];
    for (int64_t first = 0; first < count; first += 10) {  // ten values a line
      char* at = std::copy(kIndent, kIndent + sizeof kIndent - 1, line);
      for (int64_t i = first; i < std::min(first + 10, count); ++i) {
        at = PutDecimal(at, values[i], width);
        if (i + 1 < count) *at++ = ',';
      }
      out.append(line, static_cast<size_t>(at - line));
      file.FlushWhenFull();
    }
    out += "};";
    return file.Close();
  });
}

bool WriteMifFile(int addressRadix, const int32_t* values, const std::string& path, int64_t depth, int dataRadix,
                  int width) {
  return textfile::NoThrow([&] {
    if (addressRadix < 0 || addressRadix > 4 || dataRadix < 0 || dataRadix > 4 || width < 1 || width > 32 ||
        depth < 0 || (depth > 0 && !values) || depth > 0xFFFFFFFFLL)
      return false;
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (uint32_t{1} << width) - 1;
    textfile::ChunkedFile file;
    if (!file.Open(path)) return false;
    std::string& out = file.Text();
    out += "WIDTH=";
    AppendDecimal(out, width);
    out += ";\r\nDEPTH=";
    AppendDecimal(out, depth);
    out += ";\r\n";
    out += std::string("ADDRESS_RADIX=") + kRadixNames[addressRadix] + ";\r\n";
    out += std::string("DATA_RADIX=") + kRadixNames[dataRadix] + ";\r\n";
    out += "CONTENT BEGIN\r\n\r\n";
    char line[80];
    for (int64_t i = 0; i < depth; ++i) {
      char* at = PutMifNumber(line, addressRadix, i, static_cast<uint32_t>(i));
      *at++ = ':';
      at = PutMifNumber(at, dataRadix, values[i], static_cast<uint32_t>(values[i]) & mask);
      *at++ = ';', *at++ = '\r', *at++ = '\n';
      out.append(line, static_cast<size_t>(at - line));
      file.FlushWhenFull();
    }
    out += "END;";
    return file.Close();
  });
}

bool WriteHexFileBytes(const std::string& path, const uint8_t* bytes, int64_t count, int bits) {
  return textfile::NoThrow([&] {
    if (bits != 8 || count < 0 || (count > 0 && !bytes) || count > kHexMaxBytes) return false;
    return WriteHexImage(path, static_cast<uint64_t>(count),
                         [bytes](uint64_t at, size_t n, uint8_t* out) { std::copy_n(bytes + at, n, out); });
  });
}

bool WriteHexFileWords(const std::string& path, const int32_t* values, int64_t count, int bits) {
  return textfile::NoThrow([&] {
    if ((bits != 16 && bits != 32) || count < 0 || (count > 0 && !values) || count * (bits / 8) > kHexMaxBytes)
      return false;
    const int bytesPerWord = bits / 8;  // most significant byte first
    return WriteHexImage(path, static_cast<uint64_t>(count) * bytesPerWord,
                         [values, bytesPerWord](uint64_t at, size_t n, uint8_t* out) {
                           // A record starts on a word and holds whole words.
                           const int32_t* word = values + at / bytesPerWord;
                           for (size_t k = 0; k < n; k += bytesPerWord, ++word) {
                             const uint32_t v = static_cast<uint32_t>(*word);
                             for (int b = 0; b < bytesPerWord; ++b)
                               out[k + b] = static_cast<uint8_t>(v >> (8 * (bytesPerWord - 1 - b)));
                           }
                         });
  });
}
