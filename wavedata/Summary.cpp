/*
 * Keeps a block's min/max summary. Update folds written samples into 256-sample records, and
 * RebuildLarge derives the 65536-sample records and the block's range from them. Read256 and
 * Read64K copy records out, with empty ones as (0, 0). FileSummary marks its file due on each
 * update and writes Image over the file when StoreFile runs.
 */
#include "wavedata/Summary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Log.h"
#include "wavedata/SampleSpan.h"

using samplespan::kNoMax;
using samplespan::kNoMin;

SummaryInfo::SummaryInfo(int64_t blockLen) {
  // Whole 65536-sample units, rounded up: blockLen 100000 gives frames64K 2, frames256 512,
  // offset256 51 and totalBytes 8243.
  frames64K = blockLen > 0 ? (blockLen + 65535) >> 16 : 0;
  frames256 = frames64K * 256;
  offset256 = 19 + 16 * frames64K;
  totalBytes = 19 + 4112 * frames64K;
}

Summary::Summary(const BlockFileInfo* info)
    : m_info(info), m_geometry(info->blockLen), m_blockMin(kNoMin), m_blockMax(kNoMax) {
  const int64_t len = std::max<int64_t>(0, info->blockLen);
  // One pair per started 256 samples, so the level can be shorter than frames256: 391 pairs for
  // blockLen 100000, against 512.
  m_small.assign(static_cast<size_t>(2 * ((len + kSmall - 1) / kSmall)), 0.0);
  m_large.assign(static_cast<size_t>(2 * m_geometry.frames64K), 0.0);
  Reset();
}

void Summary::Reset() {
  for (size_t i = 0; i < m_small.size(); i += 2) m_small[i] = kNoMin, m_small[i + 1] = kNoMax;
  for (size_t i = 0; i < m_large.size(); i += 2) m_large[i] = kNoMin, m_large[i + 1] = kNoMax;
  m_blockMin = kNoMin;
  m_blockMax = kNoMax;
}

bool Summary::Update(const void* samples, int64_t start, int64_t count) {
  const SampleType type = m_info->sampleType;
  if (!sampletype::IsKnown(type) || start < 0 || count < 0 || start + count > m_info->blockLen ||
      (count > 0 && samples == nullptr))
    return false;
  if (count == 0) return true;
  const int64_t nSmall = RecordCount(kSmall);
  // A record that the write completes keeps the range of its earlier samples.
  int64_t r = start / kSmall;
  int64_t consumed = 0;
  // A write that starts mid-record widens that record with the samples up to its end. Example:
  // start 300 and count 500 widen record 1 with 212 samples, then fill record 2 with 256 and
  // record 3 with 32.
  if (start % kSmall != 0) {
    consumed = std::min(kSmall - start % kSmall, count);
    samplespan::MinMax(samples, type, 0, consumed, &m_small[2 * r], &m_small[2 * r + 1]);
    ++r;
  }
  for (; consumed < count; ++r) {
    const int64_t n = std::min(kSmall, count - consumed);
    double mn = kNoMin, mx = kNoMax;
    samplespan::MinMax(samples, type, consumed, n, &mn, &mx);
    m_small[2 * r] = mn;
    m_small[2 * r + 1] = mx;
    consumed += n;
  }
  // Records after the last one written hold no data.
  for (int64_t k = r; k < nSmall; ++k) m_small[2 * k] = kNoMin, m_small[2 * k + 1] = kNoMax;
  // Only large records from the one holding start onward can change. The block's range is then
  // recomputed over all of them.
  RebuildLarge(start / kLarge);
  return true;
}

void Summary::RebuildLarge(int64_t firstLarge) {
  // A 65536-sample record is made only from the 256-sample records that hold
  // data: the empty records after the data never enter its range.
  const int64_t nSmall = RecordCount(kSmall);
  const int64_t nLarge = RecordCount(kLarge);
  for (int64_t j = firstLarge; j < nLarge; ++j) {
    double mn = kNoMin, mx = kNoMax;
    // Each large record covers 256 small records, cut at the last one held: with 391 small
    // records, large record 1 spans small records 256 to 390.
    const int64_t to = std::min(nSmall, (j + 1) * (kLarge / kSmall));
    for (int64_t k = j * (kLarge / kSmall); k < to; ++k) {
      mn = std::min(mn, m_small[2 * k]);
      mx = std::max(mx, m_small[2 * k + 1]);
    }
    m_large[2 * j] = mn;
    m_large[2 * j + 1] = mx;
  }
  m_blockMin = kNoMin;
  m_blockMax = kNoMax;
  for (int64_t j = 0; j < nLarge; ++j) {
    m_blockMin = std::min(m_blockMin, m_large[2 * j]);
    m_blockMax = std::max(m_blockMax, m_large[2 * j + 1]);
  }
}

bool Summary::ReadLevel(const std::vector<double>& level, int64_t frames, double* out,
                        int64_t start, int64_t* count) const {
  // The count is clamped to the level's nominal length frames, not to the records held, so indices
  // between them also read as (0, 0).
  const int64_t n = (start < 0 || start >= frames) ? 0 : std::max<int64_t>(0, std::min(*count, frames - start));
  const int64_t held = static_cast<int64_t>(level.size() / 2);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t k = start + i;
    double mn = 0.0, mx = 0.0;  // records past the data read as (0, 0), as in the file
    if (k < held && samplespan::HoldsData(level[2 * k], level[2 * k + 1])) {
      mn = level[2 * k];
      mx = level[2 * k + 1];
    }
    out[2 * i] = mn;
    out[2 * i + 1] = mx;
  }
  *count = n;
  return true;
}

bool Summary::Read256(double* out, int64_t startRecord, int64_t* count) const {
  return ReadLevel(m_small, m_geometry.frames256, out, startRecord, count);
}

bool Summary::Read64K(double* out, int64_t startRecord, int64_t* count) const {
  return ReadLevel(m_large, m_geometry.frames64K, out, startRecord, count);
}

std::vector<uint8_t> Summary::Image() const {
  std::vector<uint8_t> image(static_cast<size_t>(m_geometry.totalBytes), 0);
  if (image.empty()) return image;
  std::memcpy(image.data(), kTag, kTagBytes);
  auto put = [&](int64_t offset, const std::vector<double>& level) {
    for (size_t i = 0; i < level.size(); i += 2) {
      if (!samplespan::HoldsData(level[i], level[i + 1])) continue;  // stays (0, 0)
      // i counts doubles, so pair i/2 lands 8 * i bytes past offset, and each copy writes both
      // doubles of the pair.
      std::memcpy(image.data() + offset + 8 * static_cast<int64_t>(i), &level[i], 16);
    }
  };
  put(m_geometry.offset64K, m_large);
  put(m_geometry.offset256, m_small);
  return image;
}

bool FileSummary::Update(const void* samples, int64_t start, int64_t count) {
  // The file is written only when the in-memory update succeeded.
  return UpdateHoldingFile(samples, start, count) && StoreFile();
}

bool FileSummary::UpdateHoldingFile(const void* samples, int64_t start, int64_t count) {
  if (!Summary::Update(samples, start, count)) return false;
  m_fileDue = true;
  return true;
}

bool FileSummary::StoreFile() {
  if (!m_fileDue) return true;
  // Cleared before the write, so after a failed write StoreFile returns true until another update.
  m_fileDue = false;
  return WriteFile();
}

bool FileSummary::WriteFile() const {
  if (m_info->summaryPath.empty()) return false;
  const std::vector<uint8_t> image = Image();
  const char* path = m_info->summaryPath.c_str();
  // Overwritten in place: the image always has the file's length, and a
  // truncation would free and allocate the file's blocks at every update.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    LogFileFailure(path, "cannot create the summary file", errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < image.size()) {
    const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
    // A write interrupted before writing anything is repeated; a write of zero bytes fails with
    // error 0.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      LogFileFailure(path, "summary write failed", n < 0 ? errno : 0);
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  struct stat st {};
  // Only a file longer than the image is cut back; a file of the same length is not truncated.
  if (ok && ::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(image.size()) &&
      ::ftruncate(fd, static_cast<off_t>(image.size())) != 0) {
    LogFileFailure(path, "cannot cut the summary file to its length", errno);
    ok = false;
  }
  if (::close(fd) != 0) {
    // A close failure is logged only when nothing failed before, but it always makes the result
    // false.
    if (ok) LogFileFailure(path, "closing the summary file failed", errno);
    ok = false;
  }
  return ok;
}
