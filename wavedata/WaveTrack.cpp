#include "wavedata/WaveTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "wavedata/SampleSpan.h"
#include "wavedata/TempFileMng.h"

namespace {

constexpr double kMaxGridColumn = 4503599627370496.0;  // 2^52: columns stay exact

// The grid column of a track position.
int64_t FloorColumn(double sample, double spp) {
  const double q = sample / spp;
  if (!(std::fabs(q) < 0x1p62)) return static_cast<int64_t>(std::floor(q));
  const auto i = static_cast<int64_t>(q);  // cut towards zero: one too high below it
  return static_cast<double>(i) > q ? i - 1 : i;
}

// std::ceil, without the library call where an integer holds the value.
double Ceil(double v) {
  if (!(std::fabs(v) < 0x1p62)) return std::ceil(v);
  const auto i = static_cast<int64_t>(v);
  return static_cast<double>(static_cast<double>(i) < v ? i + 1 : i);
}

std::string NextSummaryPath(TempFileMng* tempFiles, const std::string& key) {
  if (tempFiles != nullptr && !key.empty()) return tempFiles->NextSummaryFileName(key);
  return {};
}

}  // namespace

struct WaveTrack::Grid {
  double spp;
  int64_t firstColumn;  // grid column of pixel 0
  int64_t level;
  int64_t samples;      // track positions [0, samples)

  // The first track position whose grid column is at least k.
  int64_t FirstSample(int64_t k) const {
    if (k <= 0) return 0;
    const double guess = Ceil(static_cast<double>(k) * spp);
    int64_t i = guess >= static_cast<double>(samples) ? samples : static_cast<int64_t>(guess);
    while (i > 0 && FloorColumn(static_cast<double>(i - 1), spp) >= k) --i;
    while (i < samples && FloorColumn(static_cast<double>(i), spp) < k) ++i;
    return i;
  }
  int64_t PixelStart(int32_t c) const { return FirstSample(firstColumn + c); }
};

void PlotRecord::MarkWritten(int64_t lo, int64_t hi) {
  dirty = true;
  if (lo >= hi) return;
  if (writtenLo >= writtenHi) {
    writtenLo = lo, writtenHi = hi;
  } else {
    writtenLo = std::min(writtenLo, lo);
    writtenHi = std::max(writtenHi, hi);
  }
}

WaveTrack::WaveTrack(std::string name, int32_t maxBlocks, int64_t blockLen, const WaveTrackInfo& info,
                     const lineattribute& attr, double x0, double blockSpan, TempFileMng* tempFiles)
    : AbsWaveTrack(std::move(name), maxBlocks, blockLen, info, attr, tempFiles),
      m_x0(x0),
      m_span(blockSpan),
      m_perBlockSmall((blockLen + Summary::kSmall - 1) / Summary::kSmall),
      m_perBlockLarge((blockLen + Summary::kLarge - 1) / Summary::kLarge) {
  // The raw reads' buffer is made (and its pages touched) here, outside the
  // registry's lock, so that no paint allocates or faults under it. A memory
  // block is read one block at a time; file-backed blocks that follow each
  // other are read together, at most kRawChunk samples at a time.
  int64_t chunk = storagekind::IsMemory(info.kind) ? std::min(kRawChunk, blockLen) : kRawChunk;
  if (maxBlocks > 0) chunk = std::min(chunk, blockLen * maxBlocks);
  m_scratch.assign(static_cast<size_t>(std::max<int64_t>(1, chunk)), 0.0);
}

bool WaveTrack::ValidGeometry(int32_t maxBlocks, int64_t blockLen, SampleType type, double x0,
                              double blockSpan) {
  return blockLen >= 1 && std::isfinite(blockSpan) && blockSpan > 0 && std::isfinite(x0) &&
         (maxBlocks == -1 || maxBlocks >= 1) && sampletype::IsKnown(type);
}

int64_t WaveTrack::LevelFor(double spp) {
  if (spp >= static_cast<double>(Summary::kLarge)) return Summary::kLarge;
  if (spp >= static_cast<double>(Summary::kSmall)) return Summary::kSmall;
  return 1;
}

bool WaveTrack::GetExtent(double* start, double* length) const {
  *start = m_x0;
  *length = 0;
  if (m_blocks.empty()) return true;
  const double fill = static_cast<double>(std::max<int64_t>(0, m_blocks.back()->Info().fill));
  *length = m_span * static_cast<double>(m_blocks.size() - 1) +
            m_span * fill / static_cast<double>(m_blockLen);
  return true;
}

void WaveTrack::Clear() {
  m_summariesDue.clear();
  m_blocks.clear();
  m_blockCount = 0;
  m_total = 0;
  m_fileFirstBlock = 0;
  m_small.Resize(0);
  m_large.Resize(0);
  m_record.MarkAll();
}

bool WaveTrack::AppendSamples(const void* samples, int64_t count) {
  if (count == 0) return true;
  if (samples == nullptr || count < 0) return false;
  const bool ok = WriteSamples(samples, m_total, count);
  m_total += count;  // the samples are stored even when a summary file failed
  return ok;
}

bool WaveTrack::AppendPiece(const void* samples, int64_t count) {
  m_holdSummaryFiles = true;
  const bool ok = AppendSamples(samples, count);
  m_holdSummaryFiles = false;
  return ok;
}

bool WaveTrack::StoreSummaryFiles() {
  bool ok = true;
  for (BlockFile* b : m_summariesDue) ok = b->StoreSummary() && ok;
  m_summariesDue.clear();
  return ok;
}

bool WaveTrack::ContinueInFile(const std::string& key, const std::string& wavPath) {
  if (storagekind::IsMemory(m_info.kind) || m_maxBlocks != -1 || m_total % m_blockLen != 0) return false;
  m_info.key = key;
  m_info.wavPath = wavPath;
  m_fileFirstBlock = m_total / m_blockLen;
  return true;
}

BlockFileInfo WaveTrack::FreshInfo(int64_t blockIndex) {
  BlockFileInfo bi;
  bi.kind = m_info.kind;
  bi.key = m_info.key;
  bi.wavPath = m_info.wavPath;
  bi.sampleType = m_info.sampleType;
  bi.channelCode = m_info.channelCode;
  if (!storagekind::IsMemory(m_info.kind)) bi.summaryPath = NextSummaryPath(m_tempFiles, m_info.key);
  bi.wavOffset = (blockIndex - m_fileFirstBlock) * m_blockLen;
  bi.blockLen = m_blockLen;
  bi.fill = -1;
  return bi;
}

bool WaveTrack::WriteSamples(const void* samples, int64_t position, int64_t count) {
  if (count == 0) return true;
  if (samples == nullptr || count < 0 || position < 0) return false;
  const int bps = sampletype::BytesPerSample(m_info.sampleType);
  if (bps == 0) return false;
  const int64_t L = m_blockLen;
  const auto* src = static_cast<const uint8_t*>(samples);
  int64_t k = position / L;
  const int64_t g = position % L;
  bool ok = true;
  bool rotated = false;
  if (g != 0) {
    if (m_blocks.empty()) return false;
    const int64_t first = std::min(count, L - g);
    ok = WriteBlock(m_blocks.size() - 1, src, g, first) && ok;
    src += first * bps;
    count -= first;
    ++k;
  }
  while (count > 0) {
    const int64_t piece = std::min(count, L);
    const BlockFileInfo bi = FreshInfo(k);
    if (m_maxBlocks < 0 || static_cast<int64_t>(m_blocks.size()) < m_maxBlocks) {
      m_blocks.push_back(std::make_unique<BlockFile>(bi));
      m_blockCount = static_cast<int64_t>(m_blocks.size());
      m_small.Resize(m_blockCount * m_perBlockSmall);
      m_large.Resize(m_blockCount * m_perBlockLarge);
    } else {
      // Reuse the oldest block: it moves to the end with a fresh description,
      // and every other block moves one span to the left.
      std::rotate(m_blocks.begin(), m_blocks.begin() + 1, m_blocks.end());
      m_blocks.back()->SetInfo(bi);
      rotated = true;
    }
    ok = WriteBlock(m_blocks.size() - 1, src, 0, piece) && ok;
    src += piece * bps;
    count -= piece;
    ++k;
  }
  if (rotated) {
    RebuildTrees();
    m_record.MarkAll();
  }
  m_record.dirty = true;
  return ok;
}

bool WaveTrack::WriteBlock(size_t listPos, const uint8_t* samples, int64_t start, int64_t count) {
  BlockFile& block = *m_blocks[listPos];
  const int64_t oldFill = std::max<int64_t>(0, block.Info().fill);
  bool ok = true;
  if (m_holdSummaryFiles) {
    ok = block.WriteHoldingSummary(samples, start, count);
    if (!storagekind::IsMemory(m_info.kind) && (m_summariesDue.empty() || m_summariesDue.back() != &block))
      m_summariesDue.push_back(&block);
  } else {
    ok = block.Write(samples, start, count);
  }
  const int64_t newFill = std::max<int64_t>(0, block.Info().fill);
  CopyRecords(listPos, start, std::max(oldFill, newFill));
  const int64_t base = static_cast<int64_t>(listPos) * m_blockLen;
  m_record.MarkWritten(base + start, base + start + count);
  return ok;
}

void WaveTrack::CopyRecords(size_t listPos, int64_t fromSample, int64_t toSample) {
  const Summary& s = m_blocks[listPos]->GetSummary();
  const auto copy = [&](MinMaxTree& tree, int64_t level, int64_t perBlock) {
    const int64_t r0 = fromSample / level;
    const int64_t r1 = std::min(perBlock, (toSample + level - 1) / level);
    if (r1 > r0)
      tree.Set(static_cast<int64_t>(listPos) * perBlock + r0, r1 - r0, s.Records(level) + 2 * r0);
  };
  copy(m_small, Summary::kSmall, m_perBlockSmall);
  copy(m_large, Summary::kLarge, m_perBlockLarge);
}

void WaveTrack::RebuildTrees() {
  for (size_t j = 0; j < m_blocks.size(); ++j) CopyRecords(j, 0, m_blockLen);
}

int64_t WaveTrack::LeafIndex(int64_t sample, int64_t level) const {
  // The first record (in track order) whose first sample is at or after
  // sample.
  const int64_t perBlock = level == Summary::kLarge ? m_perBlockLarge : m_perBlockSmall;
  int64_t j = sample / m_blockLen;
  int64_t r = (sample - j * m_blockLen + level - 1) / level;
  if (r >= perBlock) ++j, r = 0;
  return j * perBlock + r;
}

bool WaveTrack::IsStale(const Grid& grid, int64_t lo, int64_t hi) const {
  // A column is stale when an item placed in it changed since the cache was
  // made: the written stretch, widened to the start of the record holding
  // its first sample and to the end of the block holding its last.
  if (m_record.writtenLo >= m_record.writtenHi) return false;
  const int64_t blockStart = (m_record.writtenLo / m_blockLen) * m_blockLen;
  const int64_t from = blockStart + ((m_record.writtenLo - blockStart) / grid.level) * grid.level;
  const int64_t to = ((m_record.writtenHi - 1) / m_blockLen + 1) * m_blockLen;
  return lo < to && from < hi;
}

int64_t WaveTrack::ReadRun(int64_t pos, int64_t want, double* out) {
  const size_t j = static_cast<size_t>(pos / m_blockLen);
  const int64_t off = pos - static_cast<int64_t>(j) * m_blockLen;
  BlockFile& first = *m_blocks[j];
  int64_t n = std::min(want, m_blockLen - off);
  if (storagekind::IsMemory(m_info.kind)) {
    first.ReadSamples(out, off, &n);
    return n;
  }
  // File-backed blocks that follow each other in the WAV file are read with
  // one open of the file.
  n = std::min(n, std::max<int64_t>(0, first.Info().fill - off));
  for (size_t k = j; n < want && n == (static_cast<int64_t>(k - j) + 1) * m_blockLen - off && k + 1 < m_blocks.size(); ++k) {
    const BlockFileInfo& a = m_blocks[k]->Info();
    const BlockFileInfo& b = m_blocks[k + 1]->Info();
    if (b.wavPath != a.wavPath || b.wavOffset != a.wavOffset + m_blockLen) break;
    n += std::min(want - n, std::max<int64_t>(0, b.fill));
  }
  return std::max<int64_t>(0, HdPhysicsBlockFile::ReadFrames(first.Info(), off, n, out));
}

void WaveTrack::ComputeRaw(const Grid& grid, int32_t c1, int32_t c2, std::vector<uint8_t>& has,
                           std::vector<double>& mn, std::vector<double>& mx) {
  int64_t pos = grid.PixelStart(c1);
  const int64_t to = std::min(grid.PixelStart(c2 + 1), static_cast<int64_t>(m_blocks.size()) * m_blockLen);
  if (pos >= to) return;
  // Walk the samples in order, one column at a time: column c holds the
  // samples [PixelStart(c), PixelStart(c + 1)).
  int32_t c = c1;
  int64_t colEnd = grid.PixelStart(c + 1);
  while (pos < to) {
    const int64_t want = std::min(to - pos, static_cast<int64_t>(m_scratch.size()));
    const int64_t got = ReadRun(pos, want, m_scratch.data());
    const double* v = m_scratch.data();
    for (int64_t i = 0; i < got;) {
      while (pos + i >= colEnd) colEnd = grid.PixelStart(++c + 1);
      const int64_t segEnd = std::min(got, colEnd - pos);
      double lo = samplespan::kNoMin, hi = samplespan::kNoMax;
      for (int64_t k = i; k < segEnd; ++k) {
        if (v[k] < lo) lo = v[k];  // NaN never enters
        if (v[k] > hi) hi = v[k];
      }
      if (samplespan::HoldsData(lo, hi)) {
        const size_t p = static_cast<size_t>(c);
        if (!has[p]) {
          has[p] = 1, mn[p] = lo, mx[p] = hi;
        } else {
          mn[p] = std::min(mn[p], lo);
          mx[p] = std::max(mx[p], hi);
        }
      }
      i = segEnd;
    }
    // A read that gives nothing means the rest of that block holds nothing
    // readable (not written, or its file is gone).
    pos = got > 0 ? pos + got : (pos / m_blockLen + 1) * m_blockLen;
  }
}

bool WaveTrack::GetPlotPoints(plotpoints* points, lineattribute* attrOut) {
  if (points == nullptr || !m_attr.visible || m_blocks.empty()) return false;
  const int32_t width = points->width;
  const double xmin = points->xmin, xmax = points->xmax;
  if (width < 1 || !std::isfinite(xmin) || !std::isfinite(xmax) || !(xmax > xmin)) return false;
  const int64_t n = static_cast<int64_t>(m_blocks.size());
  const double L = static_cast<double>(m_blockLen);
  const double trackEnd = m_x0 + static_cast<double>(n) * m_span;
  if (m_x0 >= xmax || trackEnd <= xmin) return false;
  const double spp = (xmax - xmin) * L / m_span / width;
  const double left = (xmin - m_x0) * L / m_span / spp;
  if (!std::isfinite(spp) || !(spp > 0) || !std::isfinite(left) || std::fabs(left) > kMaxGridColumn)
    return false;
  Grid grid{spp, static_cast<int64_t>(std::floor(left)), LevelFor(spp), n * m_blockLen};

  // Pixels that can hold items at all.
  const double lastCol = std::floor(static_cast<double>(grid.samples - 1) / spp) - static_cast<double>(grid.firstColumn);
  const double firstCol = -static_cast<double>(grid.firstColumn);
  const int32_t cFirst = static_cast<int32_t>(std::clamp(firstCol, 0.0, static_cast<double>(width)));
  const int32_t cLast = static_cast<int32_t>(std::clamp(lastCol, -1.0, static_cast<double>(width - 1)));

  // The columns are built in the buffers of the answer before last (swapped
  // with the record's below), so that a paint of an unchanged width
  // allocates nothing.
  std::vector<uint8_t>& has = m_spare.has;
  std::vector<double>& mn = m_spare.mn;
  std::vector<double>& mx = m_spare.mx;
  // A column's minimum and maximum are read only where it has items.
  has.assign(static_cast<size_t>(width), 0);
  mn.resize(static_cast<size_t>(width));
  mx.resize(static_cast<size_t>(width));
  PlotRecord& rec = m_record;
  const bool reusable = rec.gridValid && rec.spp == spp && rec.width == width;
  const bool written = rec.writtenLo < rec.writtenHi;  // else no column is stale

  const MinMaxTree& tree = grid.level == Summary::kLarge ? m_large : m_small;
  int32_t runStart = -1;  // a run of raw columns still to read
  int64_t lo = -1;        // the column's first sample, -1 until needed
  for (int32_t c = cFirst; c <= cLast; ++c) {
    const int64_t k = grid.firstColumn + c;
    const size_t p = static_cast<size_t>(c);
    const bool cached = reusable && k >= rec.firstColumn && k < rec.firstColumn + width;
    // A cached column of a track unwritten since needs no look at its samples.
    bool reuse = cached && !written;
    int64_t hi = -1;
    if (!reuse) {
      if (lo < 0) lo = grid.PixelStart(c);
      hi = grid.PixelStart(c + 1);
      reuse = cached && !IsStale(grid, lo, hi);
    }
    if (reuse) {
      const size_t q = static_cast<size_t>(k - rec.firstColumn);
      has[p] = rec.has[q], mn[p] = rec.mn[q], mx[p] = rec.mx[q];
    }
    if (grid.level == 1) {
      if (!reuse && runStart < 0) runStart = c;
      if (reuse && runStart >= 0) ComputeRaw(grid, runStart, c - 1, has, mn, mx), runStart = -1;
    } else if (!reuse && lo < hi) {
      double a, b;
      tree.Query(LeafIndex(lo, grid.level), LeafIndex(hi, grid.level), &a, &b);
      if (samplespan::HoldsData(a, b)) has[p] = 1, mn[p] = a, mx[p] = b;
    }
    lo = hi;
  }
  if (runStart >= 0) ComputeRaw(grid, runStart, cLast, has, mn, mx);

  // The answer, in pixel order.
  points->dataStart = std::max(xmin, m_x0);
  points->dataEnd = std::min(xmax, trackEnd);
  points->samplesPerPixel = spp;
  points->len = 0;
  for (int32_t c = 0; c < width; ++c) {
    const size_t p = static_cast<size_t>(c);
    if (!has[p]) continue;
    const size_t e = static_cast<size_t>(points->len++);
    points->columns[e] = c;
    points->mins[e] = mn[p];
    points->maxs[e] = mx[p];
  }
  for (size_t e = static_cast<size_t>(points->len); e < static_cast<size_t>(width); ++e) points->columns[e] = -1;

  rec.gridValid = true;
  rec.spp = spp;
  rec.width = width;
  rec.firstColumn = grid.firstColumn;
  rec.has.swap(has);
  rec.mn.swap(mn);
  rec.mx.swap(mx);
  rec.writtenLo = rec.writtenHi = 0;
  rec.dirty = false;
  if (!rec.cache || rec.cache->width != width) rec.cache = std::make_unique<plotpoints>(width);
  rec.cache->CopyFrom(*points);
  if (attrOut != nullptr) *attrOut = m_attr;
  return true;
}

bool WaveTrack::SnapToPlotPoint(int32_t* column, double* y) const {
  if (!m_record.cache) return false;
  return m_record.cache->SnapToPoint(column, y);
}
