#include "wavedata/WaveExportFiles.h"

#include <algorithm>
#include <array>
#include <bit>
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

constexpr uint64_t kPow10[] = {1,      10,      100,      1000,      10000,      100000,
                               1000000, 10000000, 100000000, 1000000000, 10000000000};

// The decimal digits of u, written two at a time so that they end at `end`;
// returns where they start.
char* PutDigitsBefore(char* end, uint32_t u) {
  static constexpr auto kPairs = [] {
    std::array<char, 200> p{};
    for (int i = 0; i < 100; ++i) p[2 * i] = static_cast<char>('0' + i / 10), p[2 * i + 1] = static_cast<char>('0' + i % 10);
    return p;
  }();
  for (; u >= 100; u /= 100) {
    end -= 2;
    std::memcpy(end, &kPairs[2 * (u % 100)], 2);
  }
  if (u < 10) {
    *--end = static_cast<char>('0' + u);
    return end;
  }
  end -= 2;
  std::memcpy(end, &kPairs[2 * u], 2);
  return end;
}

// u in decimal, as many digits as it needs.
char* PutUnsigned(char* at, uint32_t u) {
  // The digits of u | 1 (the same number): from its bit width, one too many at most.
  const uint32_t odd = u | 1;
  const int guess = std::bit_width(odd) * 1233 >> 12;
  const int n = guess + 1 - (odd < kPow10[guess] ? 1 : 0);
  PutDigitsBefore(at + n, u);
  return at + n;
}

// v right-aligned in a field of `width` (at most 10) characters, or as wide
// as it needs; at least 16 bytes of room at `at`.
char* PutField(char* at, int32_t v, int width) {
  const uint32_t magnitude = v < 0 ? 0 - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (magnitude >= kPow10[v < 0 ? width - 1 : width]) return PutDecimal(at, v, width);
  std::memset(at, ' ', 16);
  char* first = PutDigitsBefore(at + width, magnitude);
  if (v < 0) first[-1] = '-';
  return at + width;
}

// The MIF addresses 0, 1, 2, ... in the address radix, counted in text.
class MifAddress {
 public:
  explicit MifAddress(int radix) : m_base(kBases[radix]) { m_digits[0] = '0'; }
  // Puts the address (at least 33 bytes of room) and moves to the next.
  char* PutAndAdvance(char* at) {
    std::memcpy(at, m_digits, sizeof m_digits - 1);
    at += m_length;
    Advance();
    return at;
  }

 private:
  static constexpr int kBases[] = {2, 8, 10, 10, 16};
  void Advance() {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int k = m_length - 1; k >= 0; --k) {
      const int d = m_digits[k] <= '9' ? m_digits[k] - '0' : m_digits[k] - 'a' + 10;
      if (d + 1 < m_base) {
        m_digits[k] = kDigits[d + 1];
        return;
      }
      m_digits[k] = '0';
    }
    std::memmove(m_digits + 1, m_digits, static_cast<size_t>(m_length++));  // one digit more
    m_digits[0] = '1';
  }
  int m_base;
  int m_length = 1;
  char m_digits[34] = {};  // 32 binary digits at most, and room
};

// A MIF number by radix code (lower-case digits); `masked` is the value cut
// to the word width. At most 33 characters.
char* PutMifNumber(char* at, int radix, int64_t value, uint32_t masked) {
  static constexpr int kBase[] = {2, 8, 10, 10, 16};
  if (radix == 2) return PutDecimal(at, value);
  if (radix == 3) return PutUnsigned(at, masked);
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
  static constexpr auto kPairs = [] {
    std::array<char, 512> p{};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) p[2 * i] = kDigits[i >> 4], p[2 * i + 1] = kDigits[i & 0xF];
    return p;
  }();
  std::memcpy(at, &kPairs[2 * (byte & 0xFF)], 2);
  return at + 2;
}

// A record of n (at most 255) data bytes; at most 523 characters.
char* PutRecord(char* at, uint8_t type, uint16_t offset, const uint8_t* data, size_t n) {
  unsigned sum = static_cast<unsigned>(n) + (offset >> 8) + (offset & 0xFF) + type;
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
  return at;
}

void AppendRecord(textfile::ChunkedFile& file, uint8_t type, uint16_t offset, const uint8_t* data, size_t n) {
  file.SetEnd(PutRecord(file.End(), type, offset, data, n));
}

void WriteHexExtAddress(textfile::ChunkedFile& file, uint16_t segment) {
  const uint8_t s[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
  AppendRecord(file, 0x04, 0, s, 2);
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
  WriteHexExtAddress(file, 0);
  uint8_t data[16];
  for (uint64_t at = 0, record = 0; at < size; at += 16, ++record) {
    if (record > 0 && record % 4096 == 0) WriteHexExtAddress(file, static_cast<uint16_t>(record / 4096));
    const size_t n = static_cast<size_t>(std::min<uint64_t>(16, size - at));
    fill(at, n, data);
    AppendRecord(file, 0x00, static_cast<uint16_t>((record * 16) & 0xFFFF), data, n);
    file.FlushWhenFull();
  }
  file.Append(":00000001FF");
  return file.Close();
}

}  // namespace

bool WriteCArrayFile(int bits, const std::string& path, const int32_t* values, int64_t count) {
  return textfile::NoThrow([&] {
    if ((bits != 8 && bits != 16 && bits != 32) || count <= 0 || !values) return false;
    const int width = bits == 8 ? 3 : bits == 16 ? 5 : 10;
    textfile::ChunkedFile file;
    if (!file.Open(path)) return false;
    if (bits == 8) {
      bool negative = false;
      for (int64_t i = 0; i < count && !negative; ++i) negative = values[i] < 0;
      file.Append(negative ? "signed char datas[]={" : "unsigned char datas[]={");
    } else {
      file.Append("int datas[]={");
    }
    static constexpr char kIndent[] = "\r\n               ";
    // A line: the indent, ten fields of at most 26 characters and the room a field writes past its end.
    static_assert(sizeof kIndent + 10 * 26 + 16 <= textfile::ChunkedFile::kRoom);
    for (int64_t first = 0; first < count; first += 10) {  // ten values a line
      char* at = std::copy(kIndent, kIndent + sizeof kIndent - 1, file.End());
      for (int64_t i = first; i < std::min(first + 10, count); ++i) {
        at = PutField(at, values[i], width);
        if (i + 1 < count) *at++ = ',';
      }
      file.SetEnd(at);
      file.FlushWhenFull();
    }
    file.Append("};");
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
    std::string header = "WIDTH=";
    AppendDecimal(header, width);
    header += ";\r\nDEPTH=";
    AppendDecimal(header, depth);
    header += ";\r\n";
    header += std::string("ADDRESS_RADIX=") + kRadixNames[addressRadix] + ";\r\n";
    header += std::string("DATA_RADIX=") + kRadixNames[dataRadix] + ";\r\n";
    header += "CONTENT BEGIN\r\n\r\n";
    file.Append(header);
    MifAddress address(addressRadix);
    for (int64_t i = 0; i < depth; ++i) {  // a line of at most 70 characters
      char* at = address.PutAndAdvance(file.End());
      *at++ = ':';
      at = PutMifNumber(at, dataRadix, values[i], static_cast<uint32_t>(values[i]) & mask);
      *at++ = ';', *at++ = '\r', *at++ = '\n';
      file.SetEnd(at);
      file.FlushWhenFull();
    }
    file.Append("END;");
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
