#include "wavedata/WaveExportFiles.h"

#include <cinttypes>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "wavedata/TxtWaveFile.h"

namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[64];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string Binary(uint32_t v) {
  if (v == 0) return "0";
  std::string s;
  for (; v; v >>= 1) s.insert(s.begin(), static_cast<char>('0' + (v & 1)));
  return s;
}

// A MIF number by radix code; `masked` is the value cut to the word width.
std::string MifNumber(int radix, int64_t value, uint32_t masked) {
  switch (radix) {
    case 0:
      return Binary(masked);
    case 1:
      return Format("%o", masked);
    case 2:
      return Format("%" PRId64, value);
    case 3:
      return Format("%u", masked);
    default:
      return Format("%x", masked);
  }
}

const char* const kRadixNames[] = {"BIN", "OCT", "DEC", "UNS", "HEX"};

// Intel HEX records ---------------------------------------------------------

void AppendRecord(std::string& out, uint8_t type, uint16_t offset, const uint8_t* data, size_t n) {
  unsigned sum = static_cast<unsigned>(n) + (offset >> 8) + (offset & 0xFF) + type;
  out += Format(":%02X%04X%02X", static_cast<unsigned>(n), offset, type);
  for (size_t i = 0; i < n; ++i) {
    out += Format("%02X", data[i]);
    sum += data[i];
  }
  out += Format("%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

void WriteHexExtAddress(std::string& out, uint16_t segment) {
  const uint8_t s[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
  AppendRecord(out, 0x04, 0, s, 2);
}

// The data records of a byte image, with an extended linear address record
// before every new 64 KiB segment.
void WriteHexByteRecords(std::string& out, const std::vector<uint8_t>& image) {
  for (size_t at = 0, record = 0; at < image.size(); at += 16, ++record) {
    if (record > 0 && record % 4096 == 0) WriteHexExtAddress(out, static_cast<uint16_t>(record / 4096));
    const size_t n = std::min<size_t>(16, image.size() - at);
    AppendRecord(out, 0x00, static_cast<uint16_t>((record * 16) & 0xFFFF), image.data() + at, n);
  }
}

// Words most significant byte first, as a byte image.
void WriteHexWordRecords(std::string& out, const int32_t* values, int64_t count, int bytesPerWord) {
  std::vector<uint8_t> image;
  image.reserve(static_cast<size_t>(count * bytesPerWord));
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t v = static_cast<uint32_t>(values[i]);
    for (int b = bytesPerWord - 1; b >= 0; --b) image.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  WriteHexByteRecords(out, image);
}

constexpr int64_t kHexMaxBytes = int64_t{1} << 32;  // what 16-bit segments can address

bool WriteHexImage(const std::string& path, const std::string& records) {
  std::string out;
  WriteHexExtAddress(out, 0);
  out += records;
  out += ":00000001FF";
  return textfile::WriteAll(path, out);
}

}  // namespace

bool WriteCArrayFile(int bits, const std::string& path, const int32_t* values, int64_t count) {
  return textfile::NoThrow([&] {
    if ((bits != 8 && bits != 16 && bits != 32) || count <= 0 || !values) return false;
    const int width = bits == 8 ? 3 : bits == 16 ? 5 : 10;
    std::string out;
    if (bits == 8) {
      bool negative = false;
      for (int64_t i = 0; i < count && !negative; ++i) negative = values[i] < 0;
      out = negative ? "signed char datas[]={" : "unsigned char datas[]={";
    } else {
      out = "int datas[]={";
    }
    for (int64_t i = 0; i < count; ++i) {
      if (i % 10 == 0) out += "\r\n               ";
      out += Format("%*d", width, values[i]);
      if (i + 1 < count) out += ",";
    }
    out += "};";
    return textfile::WriteAll(path, out);
  });
}

bool WriteMifFile(int addressRadix, const int32_t* values, const std::string& path, int64_t depth, int dataRadix,
                  int width) {
  return textfile::NoThrow([&] {
    if (addressRadix < 0 || addressRadix > 4 || dataRadix < 0 || dataRadix > 4 || width < 1 || width > 32 ||
        depth < 0 || (depth > 0 && !values) || depth > 0xFFFFFFFFLL)
      return false;
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (uint32_t{1} << width) - 1;
    std::string out = Format("WIDTH=%d;\r\nDEPTH=%" PRId64 ";\r\n", width, depth);
    out += std::string("ADDRESS_RADIX=") + kRadixNames[addressRadix] + ";\r\n";
    out += std::string("DATA_RADIX=") + kRadixNames[dataRadix] + ";\r\n";
    out += "CONTENT BEGIN\r\n\r\n";
    for (int64_t i = 0; i < depth; ++i) {
      out += MifNumber(addressRadix, i, static_cast<uint32_t>(i)) + ":";
      out += MifNumber(dataRadix, values[i], static_cast<uint32_t>(values[i]) & mask) + ";\r\n";
    }
    out += "END;";
    return textfile::WriteAll(path, out);
  });
}

bool WriteHexFileBytes(const std::string& path, const uint8_t* bytes, int64_t count, int bits) {
  return textfile::NoThrow([&] {
    if (bits != 8 || count < 0 || (count > 0 && !bytes) || count > kHexMaxBytes) return false;
    std::string records;
    WriteHexByteRecords(records, std::vector<uint8_t>(bytes, bytes + count));
    return WriteHexImage(path, records);
  });
}

bool WriteHexFileWords(const std::string& path, const int32_t* values, int64_t count, int bits) {
  return textfile::NoThrow([&] {
    if ((bits != 16 && bits != 32) || count < 0 || (count > 0 && !values) || count * (bits / 8) > kHexMaxBytes)
      return false;
    std::string records;
    WriteHexWordRecords(records, values, count, bits / 8);
    return WriteHexImage(path, records);
  });
}
