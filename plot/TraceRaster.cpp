#include "plot/TraceRaster.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

using Bar = std::array<IPoint, 2>;
using RowRange = TraceRaster::RowRange;

// Whether QPainter draws a vertical line of this pen as exactly the pixels
// from its upper end down to, not including, its lower end.
bool PlainPen(const QPen& pen) {
  return pen.style() == Qt::SolidLine && pen.isCosmetic() && pen.widthF() <= 1.0 && pen.capStyle() == Qt::FlatCap &&
         pen.brush().style() == Qt::SolidPattern;
}

// Column bands of the plot, kBand pixels wide, each with the rows its
// spans and its mask can reach: the one pass visits those rows only.
constexpr int32_t kBand = 16;

void AddRows(std::vector<RowRange>& bands, const IRect& plot, int32_t x, int32_t top, int32_t end) {
  RowRange& r = bands[static_cast<size_t>((x - plot.left) / kBand)];
  r.top = std::min(r.top, top), r.end = std::max(r.end, end);
}

// Adds the box [l, r) x [t, b), limited to the plot, to the bands it
// crosses; false when none of it lies in the plot.
bool AddBox(std::vector<RowRange>& bands, const IRect& plot, int64_t l, int64_t t, int64_t r, int64_t b) {
  const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(l, plot.left));
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(r, plot.right));
  const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(t, plot.top));
  const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(b, plot.bottom));
  if (x0 >= x1 || y0 >= y1) return false;
  for (int32_t x = x0 - (x0 - plot.left) % kBand; x < x1; x += kBand) AddRows(bands, plot, x, y0, y1);
  return true;
}

// Adds the pixels the painter can touch for the bars, lines and marks with
// this pen: each within its box grown by half the pen's width and the
// marks' reach, a line of a wide pen (whose joins reach further) within the
// box of the whole line. False when nothing lies in the plot.
bool AddPaintedRows(std::vector<RowRange>& bands, const std::vector<Bar>& bars, const TraceGeometry& g,
                    const QPen& pen, const IRect& plot) {
  const int64_t m = std::max(1, pen.width()) / 2 + 3;
  bool any = false;
  // + 1 for the exclusive right and bottom.
  auto add = [&](const IPoint& a, const IPoint& b) {
    any |= AddBox(bands, plot, int64_t{std::min(a.x, b.x)} - m + 1, int64_t{std::min(a.y, b.y)} - m + 1,
                  int64_t{std::max(a.x, b.x)} + m, int64_t{std::max(a.y, b.y)} + m);
  };
  for (const Bar& bar : bars) add(bar[0], bar[1]);
  const bool joined = pen.widthF() > 1.0;
  for (const auto& line : g.lines) {
    if (line.empty()) continue;
    IPoint lo = line[0], hi = line[0];
    for (size_t i = 1; i < line.size(); ++i) {
      if (!joined) {
        add(line[i - 1], line[i]);
        continue;
      }
      lo = {std::min(lo.x, line[i].x), std::min(lo.y, line[i].y)};
      hi = {std::max(hi.x, line[i].x), std::max(hi.y, line[i].y)};
    }
    if (joined || line.size() == 1) add(lo, hi);
  }
  for (const IPoint& p : g.squares) add(p, p);
  return any;
}

// Four pixels at a time (the compiler's vectors, whatever the optimisation level).
constexpr int32_t kLanes = 4;
using Lanes = int32_t __attribute__((vector_size(kLanes * 4)));

// The lanes at x covered by the spans or by a mask pixel m[x] that is not black.
Lanes Covered(const int32_t* top, const int32_t* end, const uint32_t* m, const Lanes& ys, int32_t x) {
  Lanes t, e, mb;
  std::memcpy(&t, top + x, sizeof t);
  std::memcpy(&e, end + x, sizeof e);
  std::memcpy(&mb, m + x, sizeof mb);
  return ((ys >= t) & (ys < e)) | ((mb & 0x00FFFFFF) != 0);
}

bool AnyLane(const Lanes& v) {
  uint64_t w[2];
  std::memcpy(w, &v, sizeof w);
  return (w[0] | w[1]) != 0;
}

// d[x] ^= colour for the x in [x0, x1) with top[x] <= y < end[x] or a mask
// pixel m[x] that is not black; the mask is left black there. Frame and
// mask are written only in the groups of sixteen pixels (a cache line)
// where a lane is covered.
void XorRow(uint32_t* d, const int32_t* top, const int32_t* end, uint32_t* m, int32_t y, int32_t x0, int32_t x1,
            uint32_t colour) {
  constexpr int32_t kGroup = 4 * kLanes;
  int32_t x = x0;
  const Lanes ys = Lanes{} + y;
  const Lanes cs = Lanes{} + static_cast<int32_t>(colour);
  const Lanes black = Lanes{} + static_cast<int32_t>(0xFF000000u);
  auto apply = [&](int32_t at, const Lanes& covered) {
    Lanes px;
    std::memcpy(&px, d + at, sizeof px);
    px ^= cs & covered;
    std::memcpy(d + at, &px, sizeof px);
    std::memcpy(m + at, &black, sizeof black);
  };
  for (; x + kGroup <= x1; x += kGroup) {
    Lanes c[4];
    for (int g = 0; g < 4; ++g) c[g] = Covered(top, end, m, ys, x + g * kLanes);
    if (!AnyLane(c[0] | c[1] | c[2] | c[3])) continue;
    for (int g = 0; g < 4; ++g) apply(x + g * kLanes, c[g]);
  }
  for (; x + kLanes <= x1; x += kLanes) {
    const Lanes c = Covered(top, end, m, ys, x);
    if (AnyLane(c)) apply(x, c);
  }
  for (; x < x1; ++x) {
    if (!(y >= top[x] && y < end[x]) && (m[x] & 0x00FFFFFFu) == 0) continue;
    d[x] ^= colour;
    m[x] = 0xFF000000u;
  }
}

}  // namespace

bool TraceRaster::PrepareMask(const IRect& plot) {
  if (m_mask.isNull() || !(m_maskPlot == plot)) {
    m_mask = QImage(plot.Width(), plot.Height(), QImage::Format_RGB32);
    if (m_mask.isNull()) return false;
    m_mask.fill(Qt::black);
    m_maskPlot = plot;
  }
  return true;
}

bool TraceRaster::Draw(QImage& frame, const IRect& plot, const TraceGeometry& g, const QPen& pen) {
  if (plot.Width() <= 0 || plot.Height() <= 0) return true;
  if (frame.depth() != 32 || !PrepareMask(plot)) return false;
  const size_t width = static_cast<size_t>(plot.Width());
  const size_t bands = (width + kBand - 1) / kBand;
  m_top.assign(width, 0);
  m_end.assign(width, 0);
  m_spanRows.assign(bands, RowRange{});
  m_maskRows.assign(bands, RowRange{});
  m_rest.clear();

  // The bars of a plain pen as one span per column, clipped to the plot; a
  // bar apart from its column's span is left to the painter.
  const bool plain = PlainPen(pen);
  if (plain) {
    for (const Bar& b : g.bars) {
      const int32_t x = b[0].x;
      if (b[1].x != x) {
        m_rest.push_back(b);
        continue;
      }
      if (x < plot.left || x >= plot.right) continue;
      int32_t top = std::min(b[0].y, b[1].y), end = std::max(b[0].y, b[1].y);
      if (end == top) ++end;
      top = std::max(top, plot.top), end = std::min(end, plot.bottom);
      if (top >= end) continue;
      const size_t k = static_cast<size_t>(x - plot.left);
      if (m_top[k] < m_end[k]) {
        if (top > m_end[k] || end < m_top[k]) {
          m_rest.push_back(b);
          continue;
        }
        top = std::min(top, m_top[k]), end = std::max(end, m_end[k]);
      }
      m_top[k] = top, m_end[k] = end;
      AddRows(m_spanRows, plot, x, top, end);
    }
  }

  // Everything else through the painter into the mask.
  const std::vector<Bar>& painted = plain ? m_rest : g.bars;
  if (AddPaintedRows(m_maskRows, painted, g, pen, plot)) {
    QPainter mp(&m_mask);
    if (!mp.isActive()) return false;
    mp.setRenderHint(QPainter::Antialiasing, false);
    mp.translate(-plot.left, -plot.top);
    mp.setClipRect(QRect(plot.left, plot.top, plot.Width(), plot.Height()));
    QPen white = pen;
    white.setColor(Qt::white);
    mp.setPen(white);
    std::vector<QLine> lines;
    lines.reserve(painted.size());
    for (const Bar& b : painted) lines.emplace_back(b[0].x, b[0].y, b[1].x, b[1].y);
    if (!lines.empty()) mp.drawLines(lines.data(), static_cast<int>(lines.size()));
    for (const auto& line : g.lines) {
      m_run.clear();
      for (const IPoint& pt : line) m_run.emplace_back(pt.x, pt.y);
      mp.drawPolyline(m_run.data(), static_cast<int>(m_run.size()));
    }
    for (const IPoint& s : g.squares) mp.fillRect(s.x - 1, s.y - 1, 3, 3, Qt::white);
  }
  Combine(frame, plot, pen.color().rgb() & 0x00FFFFFFu);
  return true;
}

// Calls f(first, end) for each run of set bits of the bit set, in order.
template <typename F>
void ForEachRun(const std::vector<uint64_t>& bits, F&& f) {
  for (size_t w = 0; w < bits.size(); ++w) {
    for (uint64_t v = bits[w]; v != 0;) {
      const int first = std::countr_zero(v);
      const int end = first + std::countr_one(v >> first);
      f(w * 64 + static_cast<size_t>(first), w * 64 + static_cast<size_t>(end));
      v = end >= 64 ? 0 : v & (~uint64_t{0} << end);
    }
  }
}

// One pass, row by row, over the bands each row's spans or mask reach: a
// covered pixel takes the colour once. The mask is left clear for the next
// trace.
void TraceRaster::Combine(QImage& frame, const IRect& plot, uint32_t colour) {
  m_edges.clear();
  for (size_t j = 0; j < m_spanRows.size(); ++j) {
    const RowRange s = m_spanRows[j], m = m_maskRows[j];
    const int32_t top = std::min(s.top, m.top), end = std::max(s.end, m.end);
    if (top >= end) continue;
    const auto band = static_cast<uint32_t>(j);
    m_edges.push_back({top, band, false}), m_edges.push_back({end, band, false});
    if (m.top < m.end) m_edges.push_back({m.top, band, true}), m_edges.push_back({m.end, band, true});
  }
  if (m_edges.empty()) return;
  std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.row < b.row; });
  const size_t words = (m_spanRows.size() + 63) / 64;
  m_reached.assign(words, 0);
  m_masked.assign(words, 0);

  const int32_t* top = m_top.data() - plot.left;
  const int32_t* end = m_end.data() - plot.left;
  // Row pointers without a detach check per row.
  uchar* const frameBits = frame.bits();
  uchar* const maskBits = m_mask.bits();
  const qsizetype frameStride = frame.bytesPerLine(), maskStride = m_mask.bytesPerLine();
  auto column = [&](size_t band) { return std::min(plot.right, plot.left + static_cast<int32_t>(band) * kBand); };
  size_t next = 0;
  for (int32_t y = m_edges.front().row; next < m_edges.size(); ++y) {
    for (; next < m_edges.size() && m_edges[next].row == y; ++next) {
      const Edge& e = m_edges[next];
      (e.masked ? m_masked : m_reached)[e.band / 64] ^= uint64_t{1} << (e.band % 64);
    }
    auto* mk = reinterpret_cast<uint32_t*>(maskBits + (y - plot.top) * maskStride) - plot.left;
    // Limited to the frame, should the plot reach beyond it; the mask
    // beyond the frame is cleared apart.
    const bool inFrame = y >= 0 && y < frame.height();
    const int32_t frameLeft = inFrame ? 0 : INT32_MAX, frameRight = inFrame ? frame.width() : INT32_MAX;
    if (inFrame) {
      auto* d = reinterpret_cast<uint32_t*>(frameBits + y * frameStride);
      ForEachRun(m_reached, [&](size_t first, size_t last) {
        const int32_t x0 = std::max(0, column(first)), x1 = std::min(frame.width(), column(last));
        if (x0 < x1) XorRow(d, top, end, mk, y, x0, x1, colour);
      });
    }
    ForEachRun(m_masked, [&](size_t first, size_t last) {
      const int32_t l = column(first), r = column(last);
      auto clear = [&](int32_t from, int32_t to) {
        if (from < to) std::fill_n(mk + from, to - from, 0xFF000000u);
      };
      clear(l, std::min(r, frameLeft));
      clear(std::max(l, frameRight), r);
    });
  }
}
