#include "wavedata/TxtWaveFile.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/Decimal.h"
#include "platform/Log.h"

namespace textfile {
namespace {
std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - dstLeft);
  return out;
}
}  // namespace

std::string GbkFromUtf8(const std::string& utf8) { return Convert(utf8, "GBK", "UTF-8"); }
std::string Utf8FromGbk(const std::string& gbk) { return Convert(gbk, "UTF-8", "GBK"); }

bool WriteAll(const std::string& path, std::string_view data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    LogFileFailure(path.c_str(), "cannot create the file", errno);
    return false;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const int writeErr = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) LogFileFailure(path.c_str(), "write failed", !written ? writeErr : errno);
  return closed && written;
}

ChunkedFile::~ChunkedFile() {
  if (m_file) std::fclose(m_file);
}

bool ChunkedFile::Open(const std::string& path) {
  m_path = path;
  m_file = std::fopen(path.c_str(), "wb");
  if (!m_file) LogFileFailure(path.c_str(), "cannot create the file", errno);
  m_ok = m_file != nullptr;
  if (!m_data) m_data = std::make_unique_for_overwrite<char[]>(kPiece + kRoom);
  m_used = 0;
  return m_ok;
}

void ChunkedFile::Append(std::string_view text) {
  for (FlushWhenFull(); !text.empty(); FlushWhenFull()) {
    const size_t n = std::min(text.size(), kPiece - m_used);
    std::memcpy(End(), text.data(), n);
    m_used += n;
    text.remove_prefix(n);
  }
}

void ChunkedFile::Flush() {
  if (m_ok && m_file && m_used > 0 && std::fwrite(m_data.get(), 1, m_used, m_file) != m_used) {
    LogFileFailure(m_path.c_str(), "write failed", errno);
    m_ok = false;
  }
  m_used = 0;
}

bool ChunkedFile::Close() {
  if (!m_file) return false;
  Flush();
  const bool closed = std::fclose(m_file) == 0;
  if (m_ok && !closed) LogFileFailure(m_path.c_str(), "write failed", errno);
  m_file = nullptr;
  return m_ok && closed;
}

}  // namespace textfile

namespace {

// The three header prefixes in GBK.
struct Prefixes {
  std::string channels = textfile::GbkFromUtf8("通道数");
  std::string rate = textfile::GbkFromUtf8("采样率");
  std::string length = textfile::GbkFromUtf8("长度");
};
const Prefixes& GbkPrefixes() {
  static const Prefixes p;
  return p;
}

bool WriteTxtWave(const std::string& path, int32_t channels, int32_t rate, const int32_t* a, const int32_t* b,
                  int64_t count) {
  return textfile::NoThrow([&] {
    if (count < 0 || (count > 0 && (!a || (channels == 2 && !b)))) return false;
    // The longest line: "-2147483648,-2147483648\r\n".
    const size_t perLine = channels == 2 ? 25 : 13;
    if (static_cast<uint64_t>(count) > std::numeric_limits<size_t>::max() / 32) return false;
    const Prefixes& p = GbkPrefixes();
    const std::string header = p.channels + std::to_string(channels) + "\r\n" + p.rate + std::to_string(rate) +
                               "\r\n" + p.length + std::to_string(count) + "\r\n";
    // One buffer, written at once; never filled before it is written into.
    const size_t room = header.size() + static_cast<size_t>(count) * perLine;
    const std::unique_ptr<char[]> text(new char[room]);
    char* out = std::copy(header.begin(), header.end(), text.get());
    char* const end = text.get() + room;
    for (int64_t i = 0; i < count; ++i) {
      out = std::to_chars(out, end, a[i]).ptr;
      if (channels == 2) {
        *out++ = ',';
        out = std::to_chars(out, end, b[i]).ptr;
      }
      *out++ = '\r';
      *out++ = '\n';
    }
    return textfile::WriteAll(path, std::string_view(text.get(), static_cast<size_t>(out - text.get())));
  });
}

// The whole file in one read.
bool ReadAll(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) {  // not a file of known size: read it as a stream
    in.clear();
    in.seekg(0);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
  in.seekg(0);
  data.resize(static_cast<size_t>(size));
  in.read(data.data(), size);
  if (in.bad()) return false;
  data.resize(static_cast<size_t>(in.gcount()));  // a file cut short meanwhile
  return true;
}

// The lines of the data, one after the other, without their line ends (CRLF
// or LF).
class LineCursor {
 public:
  explicit LineCursor(const std::string& data) : m_data(data) {}
  // False at the end of the data.
  bool Next(size_t* from, size_t* length) {
    if (m_at >= m_data.size()) return false;
    const auto* nl = static_cast<const char*>(std::memchr(m_data.data() + m_at, '\n', m_data.size() - m_at));
    const size_t end = nl ? static_cast<size_t>(nl - m_data.data()) : m_data.size();
    size_t stop = end;
    if (stop > m_at && m_data[stop - 1] == '\r') --stop;
    *from = m_at;
    *length = stop - m_at;
    m_at = nl ? end + 1 : m_data.size();
    return true;
  }

 private:
  const std::string& m_data;
  size_t m_at = 0;
};

struct ParsedHeader {
  int32_t channels = 0;
  int32_t rate = 0;
  int64_t length = 0;
};

// The header checks: exact channel line, rate >= 1, 0 <= length <= file size.
bool ParseHeader(const std::string& data, LineCursor& lines, ParsedHeader& h) {
  std::string l[3];
  for (std::string& line : l) {
    size_t from = 0, length = 0;
    if (!lines.Next(&from, &length)) return false;
    line = data.substr(from, length);
  }
  const Prefixes& p = GbkPrefixes();
  const std::string &l1 = l[0], &l2 = l[1], &l3 = l[2];
  if (l1 == p.channels + "1")
    h.channels = 1;
  else if (l1 == p.channels + "2")
    h.channels = 2;
  else
    return false;
  if (l2.compare(0, p.rate.size(), p.rate) != 0 || l3.compare(0, p.length.size(), p.length) != 0) return false;
  // Numbers that are no numbers read as 0 (and a rate of 0 is refused);
  // numbers outside the range are refused, whatever their length.
  const std::string_view rateText = std::string_view(l2).substr(p.rate.size());
  const std::string_view lengthText = std::string_view(l3).substr(p.length.size());
  const decimal::Reading rate = decimal::ReadLeading(rateText, 1, std::numeric_limits<int32_t>::max());
  const decimal::Reading length = decimal::ReadLeading(lengthText, 0, static_cast<int64_t>(data.size()));
  if (rate.status != decimal::Status::Ok || length.status == decimal::Status::OutOfRange) return false;
  h.rate = static_cast<int32_t>(rate.value);
  h.length = length.value;
  return true;
}

bool ParseSample(const std::string& data, size_t from, size_t to, int32_t& out) {
  const decimal::Reading r = decimal::ReadLeading(std::string_view(data).substr(from, to - from),
                                                  std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max());
  if (r.status == decimal::Status::OutOfRange) return false;
  out = static_cast<int32_t>(r.value);
  return true;
}

}  // namespace

bool WriteTxtWave1(const std::string& path, const TxtWaveHeader& header, const int32_t* samples, int64_t count) {
  return WriteTxtWave(path, 1, header.rate, samples, nullptr, count);
}

bool WriteTxtWave2(int64_t count, const int32_t* first, const TxtWaveHeader& header, const std::string& path,
                   const int32_t* second) {
  return WriteTxtWave(path, 2, header.rate, first, second, count);
}

bool ReadTxtWaveHeader(const std::string& path, int32_t* channels, int32_t* rate, int64_t* length) {
  return textfile::NoThrow([&] {
    std::string data;
    if (!ReadAll(path, data)) return false;
    LineCursor lines(data);
    ParsedHeader h;
    if (!ParseHeader(data, lines, h)) return false;
    if (channels) *channels = h.channels;
    if (rate) *rate = h.rate;
    if (length) *length = h.length;
    return true;
  });
}

bool ReadTxtWaveData(const std::string& path, int64_t count, int32_t* first, int32_t* second) {
  return textfile::NoThrow([&] {
    if (count < 0 || (count > 0 && !first)) return false;
    std::string data;
    if (!ReadAll(path, data)) return false;
    LineCursor lines(data);
    ParsedHeader h;
    if (!ParseHeader(data, lines, h)) return false;
    if (h.channels == 2 && count > 0 && !second) return false;
    int64_t i = 0;
    bool ok = true;
    size_t at = 0, len = 0;
    for (; i < count && ok && lines.Next(&at, &len); ++i) {
      if (h.channels == 1) {
        ok = ParseSample(data, at, at + len, first[i]);
        continue;
      }
      const auto* comma = static_cast<const char*>(std::memchr(data.data() + at, ',', len));
      if (!comma) {
        first[i] = 0;
        ok = ParseSample(data, at, at + len, second[i]);
      } else {
        const size_t c = static_cast<size_t>(comma - data.data());
        ok = ParseSample(data, at, c, first[i]) && ParseSample(data, c + 1, at + len, second[i]);
      }
    }
    if (!ok) --i;
    for (int64_t k = i; k < count; ++k) {
      first[k] = 0;
      if (second && h.channels == 2) second[k] = 0;
    }
    return ok && i == count;
  });
}
