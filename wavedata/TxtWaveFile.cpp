#include "wavedata/TxtWaveFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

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

// A decimal number read from text that arrives in pieces, as
// decimal::ReadLeading reads it from the whole text: white space, a sign,
// digits, the rest ignored. Only the sign and the significant digits are
// kept, at most kKept of them (more lie outside every 64-bit range), so a
// field of any length costs a few bytes.
class PieceNumber {
 public:
  void Feed(const char* p, size_t n) {
    for (size_t i = 0; i < n && m_phase != Phase::Done; ++i) {
      const char c = p[i];
      if (m_phase == Phase::Space) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
        m_phase = Phase::Digits;
        if (c == '+' || c == '-') {
          if (c == '-') m_text[m_size++] = '-';
          continue;
        }
      }
      if (c < '0' || c > '9') {
        m_phase = Phase::Done;
      } else if (m_significant < kKept && (c != '0' || m_significant > 0)) {
        m_text[m_size++] = c;
        ++m_significant;
      } else {
        m_zeros = m_zeros || m_significant == 0;
      }
    }
  }
  decimal::Reading Read(int64_t min, int64_t max) const {
    char text[kKept + 2];
    std::copy(m_text, m_text + m_size, text);
    size_t n = m_size;
    if (m_significant == 0 && m_zeros) text[n++] = '0';
    return decimal::ReadLeading(std::string_view(text, n), min, max);
  }

 private:
  static constexpr int kKept = 24;
  enum class Phase { Space, Digits, Done };
  Phase m_phase = Phase::Space;
  char m_text[kKept + 1] = {};
  size_t m_size = 0;
  int m_significant = 0;
  bool m_zeros = false;  // digits that were all zeros so far
};

// One pass over a text waveform file, read in pieces from its start: the
// three header lines, then sample lines (CRLF or LF; a last line without a
// break counts) until enough are read or the file ends. Memory stays a
// piece of the file whatever its lines hold.
class TxtWaveScanner {
 public:
  // onHeader: the checked header; false ends the pass, refused. onSample:
  // the numbers of one line (0 for a missing second); false ends it too.
  using HeaderCall = std::function<bool(const TxtWaveInfo&)>;
  using SampleCall = std::function<bool(int32_t, int32_t)>;
  // wanted: the sample lines to read; -1 for the header's length.
  TxtWaveScanner(HeaderCall onHeader, SampleCall onSample, int64_t wanted)
      : m_onHeader(std::move(onHeader)), m_onSample(std::move(onSample)), m_wanted(wanted) {}

  // True when the header was taken and every wanted line read.
  bool Run(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) m_size = st.st_size;
    const bool ok = Scan(fd);
    ::close(fd);
    return ok;
  }

 private:
  bool Scan(int fd) {
    // Small first pieces: a header alone costs a few kilobytes.
    std::vector<char> piece(4096);
    int64_t total = 0;
    for (;;) {
      const ssize_t got = ::read(fd, piece.data(), piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      total += got;
      if (!m_done) Feed(piece.data(), static_cast<size_t>(got));
      // A file of unknown size is read to its end: the header's length is
      // checked against all of it.
      if (m_failed || (m_done && m_size >= 0)) break;
      if (piece.size() < (size_t{1} << 20)) piece.resize(piece.size() * 2);
    }
    if (!m_failed && !m_done && m_atLine) EndLine();  // the last line, without a break
    if (m_failed || m_line < 3) return false;
    if (m_size < 0 && m_header.length > total) return false;
    return m_lines == m_wantedLines;
  }

  void Feed(const char* p, size_t n) {
    size_t i = 0;
    while (i < n && !m_done && !m_failed) {
      const auto* nl = static_cast<const char*>(std::memchr(p + i, '\n', n - i));
      const size_t end = nl ? static_cast<size_t>(nl - p) : n;
      FeedLine(p + i, end - i);
      i = end;
      if (nl) {
        EndLine();
        ++i;
      }
    }
  }

  // Bytes of the current line (never its break).
  void FeedLine(const char* p, size_t n) {
    if (n == 0) return;
    m_atLine = true;
    if (m_line >= 3) {
      FeedSample(p, n);
      return;
    }
    // A header line: its start is kept (the channel line whole, up to a
    // bound; the prefix of the other two), the rest of a number line read.
    const size_t keep = m_line == 0 ? sizeof m_start : Prefix().size();
    const size_t take = std::min(n, keep - std::min(keep, m_startSize));
    std::copy(p, p + take, m_start + m_startSize);
    m_startSize += take;
    if (m_line == 0) m_startLong = m_startLong || take < n;
    else m_number[0].Feed(p + take, n - take);
  }

  void FeedSample(const char* p, size_t n) {
    if (m_header.channels == 2 && !m_comma) {
      if (const auto* comma = static_cast<const char*>(std::memchr(p, ',', n))) {
        const size_t c = static_cast<size_t>(comma - p);
        m_number[0].Feed(p, c);
        m_comma = true;
        m_number[1].Feed(p + c + 1, n - c - 1);
        return;
      }
    }
    m_number[m_comma ? 1 : 0].Feed(p, n);
  }

  const std::string& Prefix() const { return m_line == 1 ? GbkPrefixes().rate : GbkPrefixes().length; }

  void EndLine() {
    if (m_line < 3) EndHeaderLine();
    else EndSampleLine();
    m_atLine = false;
    m_startSize = 0;
    m_startLong = false;
    m_comma = false;
    m_number[0] = PieceNumber();
    m_number[1] = PieceNumber();
  }

  // The header checks: exact channel line, rate >= 1, 0 <= length <= file
  // size (a file of unknown size is checked at its end).
  void EndHeaderLine() {
    const Prefixes& p = GbkPrefixes();
    std::string_view start(m_start, m_startSize);
    if (m_line == 0) {
      if (!m_startLong && start.ends_with('\r')) start.remove_suffix(1);
      if (!m_startLong && start == p.channels + "1") m_header.channels = 1;
      else if (!m_startLong && start == p.channels + "2") m_header.channels = 2;
      else m_failed = true;
    } else if (start != Prefix()) {
      m_failed = true;
    } else if (m_line == 1) {
      // Numbers that are no numbers read as 0 (and a rate of 0 is refused);
      // numbers outside the range are refused, whatever their length.
      const decimal::Reading rate = m_number[0].Read(1, std::numeric_limits<int32_t>::max());
      m_failed = rate.status != decimal::Status::Ok;
      m_header.rate = static_cast<int32_t>(rate.value);
    } else {
      const decimal::Reading length =
          m_number[0].Read(0, m_size >= 0 ? m_size : std::numeric_limits<int64_t>::max());
      m_failed = length.status == decimal::Status::OutOfRange;
      m_header.length = length.value;
    }
    ++m_line;
    if (m_failed || m_line < 3) return;
    if (!m_onHeader(m_header)) m_failed = true;
    m_wantedLines = m_wanted >= 0 ? m_wanted : m_header.length;
    m_done = m_wantedLines == 0;
  }

  void EndSampleLine() {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    decimal::Reading a, b;
    if (m_header.channels == 1) {
      a = m_number[0].Read(kMin, kMax);
    } else if (!m_comma) {
      b = m_number[0].Read(kMin, kMax);  // a line without a comma: 0 and the whole line
    } else {
      a = m_number[0].Read(kMin, kMax);
      b = m_number[1].Read(kMin, kMax);
    }
    if (a.status == decimal::Status::OutOfRange || b.status == decimal::Status::OutOfRange ||
        !m_onSample(static_cast<int32_t>(a.value), static_cast<int32_t>(b.value))) {
      m_failed = true;
      return;
    }
    m_done = ++m_lines == m_wantedLines;
  }

  HeaderCall m_onHeader;
  SampleCall m_onSample;
  int64_t m_wanted;
  int64_t m_wantedLines = 0;
  int64_t m_size = -1;  // the file's size; -1 when unknown
  TxtWaveInfo m_header;
  int m_line = 0;  // lines ended so far
  int64_t m_lines = 0;  // sample lines read
  bool m_atLine = false;  // bytes of a line not ended yet
  bool m_done = false;
  bool m_failed = false;
  char m_start[16] = {};
  size_t m_startSize = 0;
  bool m_startLong = false;
  bool m_comma = false;
  PieceNumber m_number[2];
};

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
    TxtWaveInfo h;
    TxtWaveScanner scan([&h](const TxtWaveInfo& read) { return h = read, true; }, nullptr, 0);
    if (!scan.Run(path)) return false;
    if (channels) *channels = h.channels;
    if (rate) *rate = h.rate;
    if (length) *length = h.length;
    return true;
  });
}

bool ReadTxtWaveData(const std::string& path, int64_t count, int32_t* first, int32_t* second) {
  return textfile::NoThrow([&] {
    if (count < 0 || (count > 0 && !first)) return false;
    int64_t i = 0;
    int32_t channels = 0;  // 0 until the header is taken
    TxtWaveScanner scan(
        [&](const TxtWaveInfo& h) {
          if (h.channels == 2 && count > 0 && !second) return false;
          channels = h.channels;
          return true;
        },
        [&](int32_t a, int32_t b) {
          first[i] = a;
          if (channels == 2) second[i] = b;
          ++i;
          return true;
        },
        count);
    const bool ok = scan.Run(path);
    for (int64_t k = i; channels != 0 && k < count; ++k) {
      first[k] = 0;
      if (second && channels == 2) second[k] = 0;
    }
    return ok;
  });
}

bool ReadTxtWave(const std::string& path, const std::function<bool(const TxtWaveInfo&)>& onHeader,
                 std::vector<int32_t>* first, std::vector<int32_t>* second) {
  return textfile::NoThrow([&] {
    if (!first) return false;
    first->clear();
    if (second) second->clear();
    int32_t channels = 0;
    TxtWaveScanner scan(
        [&](const TxtWaveInfo& h) {
          channels = h.channels;
          if (h.channels == 2 && !second) return false;
          return !onHeader || onHeader(h);
        },
        [&](int32_t a, int32_t b) {
          // Grown as the lines come: the header's length sizes nothing.
          first->push_back(a);
          if (channels == 2) second->push_back(b);
          return true;
        },
        -1);
    return scan.Run(path);
  });
}
