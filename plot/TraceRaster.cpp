#include "plot/TraceRaster.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using Bar = std::array<IPoint, 2>;

// Whether QPainter draws a vertical line of this pen as exactly the pixels
// from its upper end down to, not including, its lower end.
bool PlainPen(const QPen& pen) {
  return pen.style() == Qt::SolidLine && pen.isCosmetic() && pen.widthF() <= 1.0 && pen.capStyle() == Qt::FlatCap &&
         pen.brush().style() == Qt::SolidPattern;
}

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The pixels the bars, lines and marks can touch with this pen, limited to the plot.
IRect PaintedBounds(const std::vector<Bar>& bars, const TraceGeometry& g, const QPen& pen, const IRect& plot) {
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  auto add = [&](const IPoint& p) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  };
  for (const Bar& bar : bars) add(bar[0]), add(bar[1]);
  for (const auto& line : g.lines)
    for (const IPoint& p : line) add(p);
  for (const IPoint& p : g.squares) add(p);
  if (l > r) return {};
  // Half the pen's width and the marks' reach; + 1 for the exclusive right and bottom.
  const int64_t m = std::max(1, pen.width()) / 2 + 3;
  return ClipRect({Saturate(l - m + 1), Saturate(t - m + 1), Saturate(int64_t{r} + m), Saturate(int64_t{b} + m)},
                  plot);
}

// Four pixels at a time (the compiler's vectors, whatever the optimisation level).
constexpr int32_t kLanes = 4;
using Lanes = int32_t __attribute__((vector_size(kLanes * 4)));

// d[x] ^= colour for the x in [x0, x1) with top[x] <= y < end[x] (with
// spans) or a mask pixel m[x] that is not black (with the mask).
template <bool kSpans, bool kMask>
void XorRow(uint32_t* d, const int32_t* top, const int32_t* end, const uint32_t* m, int32_t y, int32_t x0, int32_t x1,
            uint32_t colour) {
  int32_t x = x0;
  const Lanes ys = Lanes{} + y;
  const Lanes cs = Lanes{} + static_cast<int32_t>(colour);
  for (; x + kLanes <= x1; x += kLanes) {
    Lanes t, e, px;
    if constexpr (kSpans) {
      std::memcpy(&t, top + x, sizeof t);
      std::memcpy(&e, end + x, sizeof e);
    }
    std::memcpy(&px, d + x, sizeof px);
    Lanes covered = Lanes{};
    if constexpr (kSpans) covered = (ys >= t) & (ys < e);
    if constexpr (kMask) {
      Lanes mb;
      std::memcpy(&mb, m + x, sizeof mb);
      covered |= (mb & 0x00FFFFFF) != 0;
    }
    px ^= cs & covered;
    std::memcpy(d + x, &px, sizeof px);
  }
  for (; x < x1; ++x) {
    bool covered = kSpans && y >= top[x] && y < end[x];
    if constexpr (kMask) covered = covered || (m[x] & 0x00FFFFFFu) != 0;
    if (covered) d[x] ^= colour;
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
  m_top.assign(width, 0);
  m_end.assign(width, 0);
  m_rest.clear();

  // The bars of a plain pen as one span per column, clipped to the plot; a
  // bar apart from its column's span is left to the painter.
  IRect spans{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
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
      spans = {std::min(spans.left, x), std::min(spans.top, top), std::max(spans.right, x + 1),
               std::max(spans.bottom, end)};
    }
  }
  if (spans.left > spans.right) spans = {};

  // Everything else through the painter into the mask.
  const std::vector<Bar>& painted = plain ? m_rest : g.bars;
  const IRect masked = PaintedBounds(painted, g, pen, plot);
  if (masked.Width() > 0) {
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

  // One pass over the rows either touched: a covered pixel takes the colour once.
  const uint32_t colour = pen.color().rgb() & 0x00FFFFFFu;
  const bool haveSpans = spans.Width() > 0, haveMask = masked.Width() > 0;
  // Limited to the frame, should the plot reach beyond it.
  const int32_t y0 = std::max(0, std::min(haveSpans ? spans.top : INT32_MAX, haveMask ? masked.top : INT32_MAX));
  const int32_t y1 = std::min(frame.height(), std::max(haveSpans ? spans.bottom : 0, haveMask ? masked.bottom : 0));
  const int32_t x0 = std::max(0, std::min(haveSpans ? spans.left : INT32_MAX, haveMask ? masked.left : INT32_MAX));
  const int32_t x1 = std::min(frame.width(), std::max(haveSpans ? spans.right : 0, haveMask ? masked.right : 0));
  const int32_t* top = m_top.data() - plot.left;
  const int32_t* end = m_end.data() - plot.left;
  for (int32_t y = y0; y < y1; ++y) {
    auto* d = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    if (haveMask && y >= masked.top && y < masked.bottom) {
      const auto* m = reinterpret_cast<const uint32_t*>(m_mask.constScanLine(y - plot.top)) - plot.left;
      if (haveSpans)
        XorRow<true, true>(d, top, end, m, y, x0, x1, colour);
      else
        XorRow<false, true>(d, top, end, m, y, x0, x1, colour);
    } else {
      XorRow<true, false>(d, top, end, nullptr, y, x0, x1, colour);
    }
  }
  // The mask is left clear for the next trace.
  for (int32_t y = masked.top; y < masked.bottom; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(m_mask.scanLine(y - plot.top)) + (masked.left - plot.left), masked.Width(),
                0xFF000000u);
  return true;
}
