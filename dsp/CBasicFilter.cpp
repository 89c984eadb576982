/*
 * Loads, saves and applies FIR and IIR filter files, and writes their coefficients out as C source
 * text. A file's three-byte tag picks the class. Load checks the tag, then re-reads the whole file
 * through the subclass's LoadFrom, which parses a little-endian header, checks the announced size
 * against the file, reads the doubles and hands everything to SetDesign; SetDesign validates
 * before storing. Serialize writes the same layout back. Apply filters int32 blocks in place
 * through thread-local double arrays and saturates the results. FormatText builds the text from
 * kTextHead, FormatBandLine and AppendValues.
 */
#include "dsp/CBasicFilter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "dsp/FilterKernels.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"

// Shown by ProbeFilterFileType and CBasicFilter::Load when the tag is missing or does not match.
const char* const kFilterFormatErrorText = "文件格式错误！";

namespace {

// A whole file opened for reading; closed by the destructor.
class FileByteSource final : public FddByteSource {
 public:
  // Only a regular file counts as open; when fstat fails or the path is not a regular file, the
  // descriptor is closed, IsOpen is false and Size stays 0.
  explicit FileByteSource(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) {
      m_size = st.st_size;
    } else if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~FileByteSource() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool IsOpen() const { return m_fd >= 0; }
  int64_t Size() const override { return m_size; }
  // Loops until all n bytes have arrived and retries reads cut short by EINTR; end of file or an
  // error before n bytes gives false, and some bytes may already be in dst.
  bool Read(void* dst, size_t n) override {
    auto* p = static_cast<uint8_t*>(dst);
    while (n > 0) {
      const ssize_t got = ::read(m_fd, p, n);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      p += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int m_fd = -1;
  int64_t m_size = 0;
};

// Little-endian field readers over a header buffer.
int32_t GetI32(const uint8_t* p) {
  // Assembles the bytes lowest first, so the result does not depend on host byte order: bytes 01
  // 00 00 00 give 1, and FF FF FF FF gives -1 through the final cast.
  const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}
double GetF64(const uint8_t* p) {
  uint64_t v = 0;
  // Walks from byte 7 down to byte 0 so p[0] ends as the lowest byte; memcpy then moves the 64-bit
  // pattern into a double without aliasing problems.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
void PutI32(std::vector<uint8_t>& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  // Lowest byte first, the mirror of GetI32, so PutI32 followed by GetI32 gives back the same
  // value.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF64(std::vector<uint8_t>& out, double d) {
  uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads n doubles from the source into out (already checked against the size).
bool ReadDoubles(FddByteSource& src, std::vector<double>& out, int64_t n) {
  // Zero-fills first, then reads through a 4096-byte stack buffer at most 512 doubles at a time: n
  // = 1300 takes 512, 512 and 276. On a short read it returns false and out is only partly filled.
  out.assign(static_cast<size_t>(n), 0.0);
  uint8_t buf[8 * 512];
  for (int64_t done = 0; done < n;) {
    const int64_t chunk = std::min<int64_t>(n - done, 512);
    if (!src.Read(buf, static_cast<size_t>(chunk * 8))) return false;
    for (int64_t i = 0; i < chunk; ++i) out[static_cast<size_t>(done + i)] = GetF64(buf + 8 * i);
    done += chunk;
  }
  return true;
}

// A filter file whose header announces more bytes than the file holds is
// refused before anything is allocated; trailing bytes after the announced
// data are ignored.
bool FddSizeFits(int64_t fileSize, int64_t headerSize, int64_t payloadDoubles) {
  // Divides instead of multiplying payloadDoubles by 8, so a huge announced count cannot overflow;
  // for example, a 100-byte file with a 32-byte header holds at most 8 doubles.
  if (payloadDoubles < 0 || fileSize < headerSize) return false;
  return payloadDoubles <= (fileSize - headerSize) / 8;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  // An existing file is truncated before anything is written; the mode 0644 applies only when the
  // file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogFileFailure(path.c_str(), "cannot create the file", errno);
    return false;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  bool ok = true;
  // Loops over partial writes and retries on EINTR; a write of zero bytes counts as a failure and
  // is logged with error 0.
  while (size > 0) {
    const ssize_t put = ::write(fd, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      LogFileFailure(path.c_str(), "write failed", put < 0 ? errno : 0);
      ok = false;
      break;
    }
    p += put;
    size -= static_cast<size_t>(put);
  }
  // A failed close also fails the call, but it is logged only when nothing was logged before, so
  // each call logs at most one message.
  if (::close(fd) != 0) {
    if (ok) LogFileFailure(path.c_str(), "closing the file failed", errno);
    ok = false;
  }
  return ok;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte stack buffer first; when the text is longer, vsnprintf's return gives
// the exact length, and the second pass needs a fresh va_start because the first pass used up the
// list. A 600-character result makes a 601-byte string, which is then cut to 600 to drop the
// terminator. A formatting error gives an empty string.
std::string Printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

// One array of the C text: values with the given notation, five to a line.
void AppendValues(std::string& text, const double* v, int64_t n, int width, int precision, char letter,
                  int multiplier) {
  // Any letter other than 'f' selects exponent notation; a multiplier other than 1 scales each
  // value, which is still printed with the chosen double format.
  const bool fixed = letter == 'f';
  for (int64_t i = 0; i < n; ++i) {
    const double value = multiplier == 1 ? v[i] : v[i] * multiplier;
    const bool last = i == n - 1;
    if (fixed)
      text += Printf(last ? "%*.*f" : "%*.*f, ", width, precision, value);
    else
      text += Printf(last ? "%*.*e" : "%*.*e, ", width, precision, value);
    // A break follows every fifth value except the last: with n = 12, breaks come after values 5
    // and 10, and only value 12 has no comma. With n = 0 only the closing brace is written.
    if (i > 0 && !last && (i + 1) % 5 == 0) text += "\r\n              ";
  }
  text += "\r\n              };";
}

// The causal FIR sum of FirConvolve, eight outputs at a time: each output
// still adds its products in ascending tap order, so the results are the same
// to the bit; the independent sums keep the arithmetic units busy.
// Grows a thread's work array to n doubles; false (array unchanged) when the
// memory cannot be had.
bool GrowWork(std::vector<double>& work, int64_t n) noexcept {
  // The array never shrinks. A failed allocation is caught and reported as false, so Apply can
  // fail without an exception; n = 0 always succeeds.
  if (n < 0) return false;
  if (work.size() >= static_cast<uint64_t>(n)) return true;
  try {
    work.resize(static_cast<size_t>(n));
  } catch (...) {
    return false;
  }
  return true;
}

// Copies the block to doubles first, because outputs overwrite samples in place while later
// outputs still need the original inputs. Samples before the block count as zero, so each call
// starts with no history. With taps = 4 and count = 20: outputs 0 to 2 are partial sums, outputs 3
// to 18 are computed in two runs of eight, and output 19 comes from the tail loop.
bool FirApplyBlocked(const double* h, int64_t taps, int32_t* samples, int64_t count) {
  // The block in doubles stays with the calling thread and only grows.
  thread_local std::vector<double> work;
  if (!GrowWork(work, count)) return false;
  double* x = work.data();
  for (int64_t i = 0; i < count; ++i) x[i] = samples[i];
  // The caller passes at least one tap. When count < taps, head equals count and the two later
  // loops do not run, so x is never read below index 0.
  const int64_t head = std::min(count, taps - 1);
  for (int64_t i = 0; i < head; ++i) {
    double y = 0.0;
    for (int64_t j = 0; j <= i; ++j) y += h[j] * x[i - j];
    samples[i] = SaturateToInt32(y);
  }
  int64_t i = head;
  for (; i + 8 <= count; i += 8) {
    double y[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const double* xi = x + i;
    for (int64_t j = 0; j < taps; ++j) {
      const double hj = h[j];
      // For i ≥ taps - 1 and j < taps, the index i + k - j stays at 0 or above.
      const double* v = xi - j;
      for (int k = 0; k < 8; ++k) y[k] += hj * v[k];
    }
    for (int k = 0; k < 8; ++k) samples[i + k] = SaturateToInt32(y[k]);
  }
  for (; i < count; ++i) {
    double y = 0.0;
    for (int64_t j = 0; j < taps; ++j) y += h[j] * x[i - j];
    samples[i] = SaturateToInt32(y);
  }
  return true;
}

// Shared opening of the comment block in both FIR and IIR text exports.
const char* const kTextHead =
    "/*--------------------------------说明-----------------------------------\r\n"
    "   H(z)的给出形式为：\r\n";

}  // namespace

// ---------------------------------------------------------------------------

bool FddMemorySource::Read(void* dst, size_t n) {
  // A read longer than what remains fails without moving the position; memcpy is skipped for zero
  // bytes.
  if (n > m_size - m_pos) return false;
  if (n > 0) std::memcpy(dst, m_data + m_pos, n);
  m_pos += n;
  return true;
}

std::string FilterNameFromPath(const std::string& path) {
  // Only '/' separates components: a path with no slash is returned whole, and a trailing slash
  // gives an empty name.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file that cannot be opened returns unknown with no message; a file that opens but is shorter
// than three bytes or has another tag shows the format error.
int ProbeFilterFileType(const std::string& path) {
  FileByteSource src(path);
  if (!src.IsOpen()) return kFilterFileUnknown;
  char tag[3] = {0, 0, 0};
  if (src.Size() >= 3 && src.Read(tag, 3)) {
    if (std::memcmp(tag, "IIR", 3) == 0) return kFilterFileIir;
    if (std::memcmp(tag, "FIR", 3) == 0) return kFilterFileFir;
  }
  ShowMessageBox(kFilterFormatErrorText, {}, mb::OK);
  return kFilterFileUnknown;
}

bool FormatFileInfo(const std::string& path, std::string& text) {
  struct statx sx {};
  // Asks for the birth time; when the file system does not report it, the mask bit is clear and
  // the modification time is used.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  const int64_t size = static_cast<int64_t>(sx.stx_size);
  const time_t when = (sx.stx_mask & STATX_BTIME) ? static_cast<time_t>(sx.stx_btime.tv_sec)
                                                   : static_cast<time_t>(sx.stx_mtime.tv_sec);
  struct tm local {};
  if (!::localtime_r(&when, &local)) return false;
  text = path + "\r\n";
  // Sizes from 1048576 bytes up get no size line; 2048 bytes prints as 2.00KB.
  if (size < 1024)
    text += Printf("文件大小 %ldB\r\n", static_cast<long>(size));
  else if (size < 1048576)
    text += Printf("文件大小 %0.2fKB\r\n", static_cast<double>(size) / 1024.0);
  // tm_year counts from 1900 and tm_mon from 0, hence the two adjustments.
  text += Printf("创建日期 %d年%d月%d日 %d:%d:%d\r\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min, local.tm_sec);
  return true;
}

// The returned pointer is null for an unknown type or a failed load, so callers never receive a
// filter whose load failed.
std::shared_ptr<CBasicFilter> LoadFilterFile(const std::string& path) {
  std::shared_ptr<CBasicFilter> filter;
  switch (ProbeFilterFileType(path)) {
    case kFilterFileFir:
      filter = std::make_shared<CFirFilter>();
      break;
    case kFilterFileIir:
      filter = std::make_shared<CIirFilter>();
      break;
    default:
      return nullptr;
  }
  if (!filter->Load(path)) return nullptr;
  return filter;
}

// ---------------------------------------------------------------------------

bool CBasicFilter::Load(const std::string& path) {
  // Path and name are stored before any check, so they change even when the load fails.
  m_path = path;
  m_name = FilterNameFromPath(path);
  FileByteSource src(path);
  if (!src.IsOpen()) return false;
  char tag[3] = {0, 0, 0};
  // Tag() comes from the subclass, so, for example, an IIR file given to CFirFilter shows the
  // format error.
  if (src.Size() < 3 || !src.Read(tag, 3) || std::memcmp(tag, Tag(), 3) != 0) {
    ShowMessageBox(kFilterFormatErrorText, {}, mb::OK);
    return false;
  }
  // LoadFrom's header starts with the tag and checks Size against the whole file, so it needs a
  // source positioned at offset 0.
  FileByteSource whole(path);  // read again from the start, tag included
  return whole.IsOpen() && LoadFrom(whole);
}

bool CBasicFilter::Save(const std::string& path) const {
  // The whole byte image is built in memory before the file is opened.
  const std::vector<uint8_t> bytes = Serialize();
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool CBasicFilter::ExportText(const std::string& path, int width, int precision, char letter,
                              int multiplier) const {
  const std::string text = FormatText(width, precision, letter, multiplier);
  return WriteWholeFile(path, text.data(), text.size());
}

std::string CBasicFilter::FormatBandLine(int32_t band) const {
  // Low and high pass print edges 1 and 3; band pass and band stop print all four.
  const long fs = GetFs();
  const long f1 = GetEdgeFrequency1(), f2 = GetEdgeFrequency2(), f3 = GetEdgeFrequency3(),
             f4 = GetEdgeFrequency4();
  switch (band) {
    case FilterLowPass:
      return Printf("/*\r\n低通  采样率fs=%ld\r\n通带截止频率 %ld  阻带截止频率 %ld\r\n", fs, f1, f3);
    case FilterHighPass:
      return Printf("/*\r\n高通  采样率fs=%ld\r\n阻带下限频率 %ld  通带上限频率 %ld\r\n", fs, f1, f3);
    case FilterBandPass:
      return Printf(
          "/*\r\n带通  采样率fs=%ld\r\n带通下限频率 %ld  带通上限频率 %ld  下阻带截止频率 %ld  上阻带截止频率 %ld\r\n",
          fs, f1, f2, f3, f4);
    case FilterBandStop:
      return Printf(
          "/*\r\n带阻  采样率fs=%ld\r\n阻带下限频率 %ld  阻带上限频率 %ld  下通带截止频率 %ld  上通带截止频率 %ld\r\n",
          fs, f1, f2, f3, f4);
    default:
      return "/*\r\n";  // keeps the comment balanced for an unknown band
  }
}

// ---------------------------------------------------------------------------

bool CFirFilter::SetDesign(uint8_t band, int32_t window, int32_t fs, const int32_t (&f)[4], std::vector<double> h) {
  // Every check comes before any member changes, so a rejected design leaves the filter as it was;
  // the tap count must fit the int32 that m_n and the file hold.
  if (band > FilterBandStop || h.size() > static_cast<size_t>(INT32_MAX)) return false;
  m_band = band;
  m_window = window;
  m_fs = fs;
  std::copy(f, f + 4, m_f);
  m_n = static_cast<int32_t>(h.size());
  m_h = std::move(h);
  return true;
}

bool CFirFilter::LoadFrom(FddByteSource& src) {
  uint8_t head[kHeaderSize];
  // FIR header layout: tag at bytes 0 to 2, band at 3, window at 4, fs at 8, four edge frequencies
  // at 12 to 27, tap count at 28.
  if (src.Size() < kHeaderSize || !src.Read(head, sizeof head) || std::memcmp(head, "FIR", 3) != 0) return false;
  const uint8_t band = head[3];
  const int32_t n = GetI32(head + 28);
  // A negative count fails FddSizeFits; both checks run before anything is allocated or read past
  // the header.
  if (band > FilterBandStop || !FddSizeFits(src.Size(), kHeaderSize, n)) return false;
  std::vector<double> h;
  if (!ReadDoubles(src, h, n)) return false;
  int32_t f[4];
  for (int i = 0; i < 4; ++i) f[i] = GetI32(head + 12 + 4 * i);
  return SetDesign(band, GetI32(head + 4), GetI32(head + 8), f, std::move(h));
}

std::vector<uint8_t> CFirFilter::Serialize() const {
  // The same layout LoadFrom reads, so a save followed by a load gives back the same design.
  std::vector<uint8_t> out = {'F', 'I', 'R', m_band};
  out.reserve(static_cast<size_t>(kHeaderSize) + 8 * m_h.size());
  PutI32(out, m_window);
  PutI32(out, m_fs);
  for (int32_t f : m_f) PutI32(out, f);
  PutI32(out, m_n);
  for (double h : m_h) PutF64(out, h);
  return out;
}

bool CFirFilter::Apply(int32_t* samples, int64_t count) const {
  // A zero or negative count succeeds before the null check. A filter with no taps outputs zeros.
  if (count <= 0) return true;
  if (!samples) return false;
  if (m_h.empty()) {
    std::fill(samples, samples + count, 0);
    return true;
  }
  // Fails only when the work array cannot grow, and that happens before samples is touched.
  return FirApplyBlocked(m_h.data(), static_cast<int64_t>(m_h.size()), samples, count);
}

std::string CFirFilter::FormatText(int width, int precision, char letter, int multiplier) const {
  // Indexed by m_window from 0 to 5; any other window writes no window line, and snprintf cuts a
  // line at 127 bytes.
  static const char* const kWindowLines[] = {
      "矩形窗(Rectangle)    长度N=%d   \r\n",   "三角窗(Bartlertt)  长度%d  \r\n",
      "汉宁窗(Hanning)  长度%d  \r\n",          "海明窗(Haiming)  长度%d  \r\n",
      "布莱克曼窗(Blackman)  长度%d  \r\n",      "凯塞窗(Kaiser-Beasel)  长度%d  \r\n"};
  std::string text = kTextHead;
  text += "                        H(z)=b(0)+b(1)z^(-1)+ ... + b(n)z^(-n)\r\n";
  text += "*/\r\n";
  text += FormatBandLine(m_band);
  if (m_window >= 0 && m_window <= 5) {
    char line[128];
    std::snprintf(line, sizeof line, kWindowLines[m_window], m_n);
    text += line;
  }
  // With a multiplier the array is declared int and the note with the multiplier closes the
  // comment.
  if (multiplier == 1)
    text += Printf("*/\r\ndouble h[%d]={\r\n              ", m_n);
  else
    text += Printf("\r\n乘以系数：%d*/\r\n int h[%d]={\r\n              ", multiplier, m_n);
  AppendValues(text, m_h.data(), static_cast<int64_t>(m_h.size()), width, precision, letter, multiplier);
  return text;
}

// ---------------------------------------------------------------------------

bool CIirFilter::SectionLayout(int32_t storedBand, int32_t order, int& m, int& sections) {
  // Orders from 0 to kMaxOrder are accepted. Stored bands 1 and 2 use second-order sections, with
  // order 5 giving 3 sections; bands 3 and 4 use fourth-order sections, with order 10 giving (5 +
  // 1) / 2 = 3 and order 8 giving 2. Any other band is rejected.
  if (order < 0 || order > kMaxOrder) return false;
  if (storedBand == 1 || storedBand == 2) {
    m = 2;
    sections = static_cast<int>((static_cast<int64_t>(order) + 1) / 2);
    return true;
  }
  if (storedBand == 3 || storedBand == 4) {
    m = 4;
    sections = (order / 2 + 1) / 2;
    return true;
  }
  return false;
}

int32_t CIirFilter::GetPolynomialDegree() const {
  // Counts whole sections, so an odd order comes out one higher: order 5 in bands 1 and 2 gives 6.
  return (m_band == 1 || m_band == 2) ? 2 * m_sections : 4 * m_sections;
}

bool CIirFilter::SetDesign(uint8_t storedBand, uint8_t transform, uint8_t approximation, int32_t fs,
                           const int32_t (&p)[6], double gain, int32_t order, std::vector<double> b,
                           std::vector<double> a) {
  int m = 0, sections = 0;
  if (!SectionLayout(storedBand, order, m, sections) || transform > 1 || approximation > 4) return false;
  // Each section stores m + 1 numerator and m + 1 denominator coefficients: m = 2 with 3 sections
  // needs 9 of each.
  const size_t need = static_cast<size_t>(sections) * static_cast<size_t>(m + 1);
  if (b.size() != need || a.size() != need) return false;
  m_band = storedBand;
  m_transform = transform;
  m_approximation = approximation;
  m_fs = fs;
  std::copy(p, p + 6, m_p);
  m_gain = gain;
  m_n = order;
  m_m = m;
  m_sections = sections;
  m_b = std::move(b);
  m_a = std::move(a);
  return true;
}

bool CIirFilter::LoadFrom(FddByteSource& src) {
  uint8_t head[kHeaderSize];
  if (src.Size() < kHeaderSize || !src.Read(head, sizeof head) || std::memcmp(head, "IIR", 3) != 0) return false;
  // IIR header layout: tag at bytes 0 to 2, band at 3, transform at 4, approximation at 5, fs at
  // 6, six parameters at 10 to 33, a double at 34 kept as m_kept, gain at 42, order at 50.
  const uint8_t band = head[3], transform = head[4], approximation = head[5];
  const int32_t n = GetI32(head + 50);
  int m = 0, sections = 0;
  if (!SectionLayout(band, n, m, sections) || transform > 1 || approximation > 4) return false;
  // The file interleaves the coefficients as b0 a0 b1 a1 and so on, so 2 × pairs doubles must
  // follow the header.
  const int64_t pairs = static_cast<int64_t>(sections) * (m + 1);
  if (!FddSizeFits(src.Size(), kHeaderSize, 2 * pairs)) return false;
  std::vector<double> interleaved;
  if (!ReadDoubles(src, interleaved, 2 * pairs)) return false;
  std::vector<double> b(static_cast<size_t>(pairs)), a(static_cast<size_t>(pairs));
  for (int64_t i = 0; i < pairs; ++i) {
    b[static_cast<size_t>(i)] = interleaved[static_cast<size_t>(2 * i)];
    a[static_cast<size_t>(i)] = interleaved[static_cast<size_t>(2 * i + 1)];
  }
  int32_t p[6];
  for (int i = 0; i < 6; ++i) p[i] = GetI32(head + 10 + 4 * i);
  if (!SetDesign(band, transform, approximation, GetI32(head + 6), p, GetF64(head + 42), n, std::move(b), std::move(a)))
    return false;
  // Set only after SetDesign accepts the file, so a rejected file leaves it unchanged; Serialize
  // writes it back as read.
  m_kept = GetF64(head + 34);
  return true;
}

std::vector<uint8_t> CIirFilter::Serialize() const {
  // Writes the header and interleaved pairs exactly as LoadFrom reads them; after SetDesign both
  // arrays have the same length.
  std::vector<uint8_t> out = {'I', 'I', 'R', m_band, m_transform, m_approximation};
  out.reserve(static_cast<size_t>(kHeaderSize) + 16 * m_b.size());
  PutI32(out, m_fs);
  for (int32_t p : m_p) PutI32(out, p);
  PutF64(out, m_kept);
  PutF64(out, m_gain);
  PutI32(out, m_n);
  for (size_t i = 0; i < m_b.size() && i < m_a.size(); ++i) {
    PutF64(out, m_b[i]);
    PutF64(out, m_a[i]);
  }
  return out;
}

bool CIirFilter::Apply(int32_t* samples, int64_t count) const {
  if (count <= 0) return true;
  // The count limit keeps kIirWorkPerSample × count from overflowing; a filter with no sections
  // fails.
  if (!samples || m_sections < 1 || count > std::numeric_limits<int64_t>::max() / kIirWorkPerSample) return false;
  // The block in doubles and the filters' work array stay with the calling
  // thread and only grow, so steady blocks allocate nothing.
  thread_local std::vector<double> work, scratch;
  if (!GrowWork(work, count) || !GrowWork(scratch, kIirWorkPerSample * count)) return false;
  for (int64_t i = 0; i < count; ++i) work[static_cast<size_t>(i)] = samples[i];
  // The bilinear transform's sections run as a cascade; any other transform runs as parallel
  // sections summed.
  const bool ok =
      m_transform == IirBilinear
          ? IirFilterCascade(m_gain, m_b.data(), m_a.data(), m_m, m_sections, work.data(), count, scratch.data())
          : IirFilterParallel(m_gain, m_b.data(), m_a.data(), m_m, m_sections, work.data(), count, scratch.data());
  // Only work was changed, so on failure the block stays as it was passed in.
  if (!ok) return false;
  for (int64_t i = 0; i < count; ++i) samples[i] = SaturateToInt32(work[static_cast<size_t>(i)]);
  return true;
}

// Multiplies the sections out into one numerator and one denominator of degree sections × m; the
// gain scales only the numerator.
bool CIirFilter::Expand(std::vector<double>& num, std::vector<double>& den) const {
  if (m_sections < 1) return false;
  const size_t degree = static_cast<size_t>(m_sections) * static_cast<size_t>(m_m);
  num.assign(degree + 1, 0.0);
  den.assign(degree + 1, 0.0);
  const bool ok = m_transform == IirBilinear
                      ? ExpandCascade(m_m, m_sections, m_b.data(), m_a.data(), num.data(), den.data())
                      : ExpandParallel(m_m, m_sections, m_b.data(), m_a.data(), num.data(), den.data());
  if (!ok) return false;
  for (double& v : num) v *= m_gain;
  return true;
}

namespace {

// The coefficients of the exported arrays, b(k) for z^(-k): the expansion
// (degree D, ascending powers) read from its top, dropping at the low end only
// the coefficients that are zero in both polynomials (an odd order's
// first-order section stored as order 2 leaves such zeros). The text then
// describes the same filter for every band and order.
size_t ExportedCoefficientCount(const std::vector<double>& num, const std::vector<double>& den, int32_t order) {
  // Starts from degree + 1 and never goes below order + 1 or 1. For example, order 5 with three
  // second-order sections gives degree 6; when entry 0 is zero in both polynomials, 7 becomes 6
  // and the loop stops.
  size_t keep = num.size();
  while (keep > static_cast<size_t>(std::max(order, 0)) + 1 && keep > 1 && num[num.size() - keep] == 0.0 &&
         den[den.size() - keep] == 0.0)
    --keep;
  return keep;
}

// The header of the denominator array. With a multiplier the numerator's
// header already closed the comment, so no second "*/" is written.
std::string IirDenominatorHeader(int multiplier, size_t count) {
  return multiplier == 1 ? Printf("\r\ndouble a[%zu]={\r\n              ", count)
                         : Printf("\r\nint a[%zu]={\r\n              ", count);
}

}  // namespace

std::string CIirFilter::FormatText(int width, int precision, char letter, int multiplier) const {
  static const char* const kDesignLines[] = {"巴特沃斯型  阶数N=%d   \r\n", "切比雪夫I型  阶数%d  \r\n",
                                             "切比雪夫II型  阶数%d  \r\n", "椭圆型  阶数%d  \r\n",
                                             "贝塞尔型  阶数%d  \r\n"};
  std::string text = kTextHead;
  text += "                        b(0)+b(1)z^(-1)+ ... + b(n)z^(-n)\r\n";
  text += "                 H(z)=------------------------------------------\r\n";
  text += "                        a(0)+a(1)z^(-1)+ ... + a(n)z^(-n)\r\n";
  text += "*/\r\n";
  // The stored band runs from 1 to 4, one above the numbering FormatBandLine switches on.
  text += FormatBandLine(static_cast<int32_t>(m_band) - 1);
  // SetDesign already limits this to 0 to 4; the check keeps the index within kDesignLines' five
  // entries.
  if (m_approximation <= 4) {
    char line[128];
    std::snprintf(line, sizeof line, kDesignLines[m_approximation], m_n);
    text += line;
  }
  text += m_transform == IirImpulseInvariance ? "脉冲响应不变法  \r\n" : "双线性变换法  \r\n";
  std::vector<double> num, den;
  // When there is no expansion, the export falls back to b = {gain} and a = {1}.
  if (!Expand(num, den)) {
    num.assign(1, m_gain);
    den.assign(1, 1.0);
  }
  const size_t count = ExportedCoefficientCount(num, den, m_n);
  std::vector<double> b(count), a(count);
  // b(k) is read from the top of the expansion down, so b(0) is its last entry.
  for (size_t k = 0; k < count; ++k) {
    b[k] = num[num.size() - 1 - k];
    a[k] = den[den.size() - 1 - k];
  }
  if (multiplier == 1)
    text += Printf("*/\r\ndouble b[%zu]={\r\n              ", count);
  else
    text += Printf("\r\n乘以系数：%d*/\r\n int b[%zu]={\r\n              ", multiplier, count);
  AppendValues(text, b.data(), static_cast<int64_t>(count), width, precision, letter, multiplier);
  // The denominator has the same count as the numerator, so both arrays have equal length.
  text += IirDenominatorHeader(multiplier, count);
  AppendValues(text, a.data(), static_cast<int64_t>(count), width, precision, letter, multiplier);
  return text;
}
