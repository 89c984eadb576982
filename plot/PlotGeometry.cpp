/*
 * Computes integer pixel positions and colours for a plot painter without drawing anything. Every
 * double-to-pixel step ends in TruncPixel, which truncates toward zero and saturates at
 * kPixelLimit, so values far off an axis still yield drawable coordinates. Grid, tick, label and
 * zero-line positions step from a plot edge by i times the division spacing. The trace builders
 * map samples through TraceY or MapXY and collect bars, connected runs and mark centres into a
 * TraceGeometry, which GeometryBounds and ClipRect can turn into a repaint rectangle.
 */
#include "plot/PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// std::trunc, without the library call where an integer holds the value
// (the sign of a zero aside, which no caller keeps).
double Trunc(double v) { return std::fabs(v) < 0x1p62 ? static_cast<double>(static_cast<int64_t>(v)) : std::trunc(v); }
}  // namespace

// NaN is caught first because std::clamp passes NaN through and casting NaN to int32 is undefined;
// otherwise 5e9 gives kPixelLimit and -3.7 gives -3.
int32_t TruncPixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(Trunc(v), -static_cast<double>(kPixelLimit),
                                         static_cast<double>(kPixelLimit)));
}

namespace {

// Shared by GridXs and GridYs, with start and limit being the plot's left/right or top/bottom
// edges. Each position is computed from start rather than from the previous line, so rounding
// never accumulates; limit + 1 is kept so that a last line rounding one pixel past the edge still
// draws. E.g. start 100, p 40.3, n 3 gives 100, 140, 180, 220.
std::vector<int32_t> GridLines(int32_t start, int32_t limit, double p, int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t v = TruncPixel(start + i * p);
    if (v <= limit + 1) out.push_back(v);
  }
  return out;
}

}  // namespace

std::vector<int32_t> GridXs(const IRect& plot, double p, int32_t n) { return GridLines(plot.left, plot.right, p, n); }

std::vector<int32_t> GridYs(const IRect& plot, double p, int32_t n) { return GridLines(plot.top, plot.bottom, p, n); }

std::vector<int32_t> MajorTicks(int32_t start, double p, int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i <= n; ++i) out.push_back(TruncPixel(start + i * p));
  return out;
}

// Only major rows strictly above plot.bottom get minor ticks, so the bottom edge gets none, and
// the negated test also skips a NaN row. E.g. top 0, p 50, bottom 100 gives 10, 20, 30, 40, 60,
// 70, 80, 90.
std::vector<int32_t> YMinorTicks(const IRect& plot, double p, int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i <= n; ++i) {
    const double y = plot.top + i * p;
    if (!(y < plot.bottom)) continue;
    for (int k = 1; k <= 4; ++k) out.push_back(TruncPixel(y + k * p / 5));
  }
  return out;
}

// k starts at 0, so the major positions are included. For a positive p the positions rise with i
// and k, so the first one past plot.right ends the whole scan instead of being skipped.
std::vector<int32_t> XMinorTicks(const IRect& plot, double p, int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i <= n; ++i) {
    for (int k = 0; k <= 4; ++k) {
      const int32_t x = TruncPixel(plot.left + i * p + k * p / 5);
      if (x < plot.left) continue;
      if (x > plot.right) return out;
      out.push_back(x);
    }
  }
  return out;
}

// room is a label's width plus its gap. With room 70 and 30 pixels per division, need is ceil(70 /
// 30) = 3; for 12 divisions the first divisor from 3 is 3, and for 10 divisions k tries 3, 4 and 5
// and returns 5. A non-positive or NaN spacing, no divisions, or labels that already fit all give
// 1.
int32_t LabelStride(int32_t widest, int32_t gap, double pixelsPerDivision, int32_t divisions) {
  const double room = static_cast<double>(widest) + gap;
  if (!(pixelsPerDivision > 0) || divisions < 1 || room <= pixelsPerDivision) return 1;
  const double need = std::ceil(room / pixelsPerDivision);
  if (need > divisions) return divisions + 1;  // the first label alone
  const auto least = static_cast<int32_t>(need);
  for (int32_t k = least; k <= divisions; ++k)
    if (divisions % k == 0) return k;
  return least;
}

int32_t RightCornerShift(const std::array<int32_t, 2>& left, const std::array<int32_t, 2>& right, int32_t width,
                         int32_t gap) {
  auto tooClose = [&](int32_t l, int32_t r) { return l > 0 && r > 0 && 2 + l + gap > width - 2 - r; };
  for (int32_t shift = 0; shift < 2; ++shift) {
    bool clear = true;
    for (int32_t line = 0; line + shift < 2; ++line) clear = clear && !tooClose(left[line + shift], right[line]);
    if (clear) return shift;
  }
  return 2;
}

int32_t YLabelRow(const IRect& plot, double p, int32_t i) { return plot.bottom - TruncPixel(i * p); }

namespace {

// The fraction of the labelled range at which 0 lies; false outside it.
bool ZeroFraction(double minimum, double step, int32_t n, double* f) {
  // A non-positive or NaN span fails. f is 0 at minimum and 1 at its end: minimum -20, step 10, n
  // 4 gives span 40 and f 0.5.
  const double span = n * step;
  if (!(span > 0) || !(minimum <= 0 && 0 <= minimum + span)) return false;
  *f = (0 - minimum) / span;
  return true;
}

}  // namespace

// Rows grow downward, so the fraction is counted up from plot.bottom; f 0.5 lands Height() / 2
// above it.
bool YZeroLine(const IRect& plot, double minimum, double step, int32_t n, int32_t* y) {
  double f;
  if (!ZeroFraction(minimum, step, n, &f)) return false;
  *y = TruncPixel(plot.bottom - plot.Height() * f);
  return true;
}

bool XZeroLine(const IRect& plot, double minimum, double step, int32_t n, int32_t* x) {
  double f;
  if (!ZeroFraction(minimum, step, n, &f)) return false;
  *x = TruncPixel(plot.left + plot.Width() * f);
  return true;
}

// The span test rejects hi <= lo, NaN and an infinite span. The offset is truncated before it is
// subtracted, and the clamp also catches v - lo overflowing to infinity. E.g. Height 200, lo 0, hi
// 10, v 2.5 gives off 50 and row bottom - 50.
bool TraceY(double v, double lo, double hi, const IRect& plot, int32_t* y) {
  const double span = hi - lo;
  if (!std::isfinite(v) || !(span > 0) || !std::isfinite(span)) return false;
  const double off = Trunc(plot.Height() * (v - lo) / span);
  *y = TruncPixel(plot.bottom - std::clamp(off, -2.0 * kPixelLimit, 2.0 * kPixelLimit));
  return true;
}

// Differs from TraceY only in that the whole row is truncated, which can move it by one: with
// bottom 300 and an offset of 50.5, TraceY gives 250 and this gives trunc(249.5) = 249.
bool ReadoutY(double v, double lo, double hi, const IRect& plot, int32_t* y) {
  const double span = hi - lo;
  if (!std::isfinite(v) || !(span > 0) || !std::isfinite(span)) return false;
  *y = TruncPixel(plot.bottom - (v - lo) * plot.Height() / span);
  return true;
}

// This inverts the trace mapping without truncation, and a plot with no height returns lo instead
// of dividing by zero. E.g. bottom 300, Height 200, lo 0, hi 10, row 250 gives 2.5.
double ValueAtRow(int32_t row, double lo, double hi, const IRect& plot) {
  if (plot.Height() <= 0) return lo;
  return lo + static_cast<double>(plot.bottom - row) * (hi - lo) / plot.Height();
}

// The weights sum to 0.8, so a channel never exceeds 204 and fits a byte: bg 200, legend 100 gives
// 130.
COLORREF LegendShadowColour(COLORREF bg, COLORREF legend) {
  auto ch = [](uint8_t b, uint8_t l) { return static_cast<uint8_t>(std::trunc(0.5 * b + 0.3 * l)); };
  return MakeColorRef(ch(ColorRefRed(bg), ColorRefRed(legend)), ch(ColorRefGreen(bg), ColorRefGreen(legend)),
                      ch(ColorRefBlue(bg), ColorRefBlue(legend)));
}

// Only the background's red channel, halved, is added to every hint channel, and the sum wraps
// modulo 256 rather than saturating: bg red 200 and hint green 150 give trunc(100 + 195) = 295,
// which becomes 39.
COLORREF DragHintColour(COLORREF bg, COLORREF hint) {
  const double r = ColorRefRed(bg) / 2.0;
  auto ch = [r](double v) { return static_cast<uint8_t>(static_cast<int64_t>(std::trunc(r + v)) % 256); };
  return MakeColorRef(ch(1.1 * ColorRefRed(hint)), ch(1.3 * ColorRefGreen(hint)), ch(ColorRefBlue(hint)));
}

// Each outline runs from the tip over a barb at the rect's edge, H/12 (or W/12) from the tip, then
// along a shaft W/5 (or H/5) in from each side reaching H/5 (or W/5). Integer division truncates
// every offset.
std::array<HintArrow, 2> DragHintArrows(const IRect& r, bool vertical) {
  const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom, W = r.Width(), H = r.Height();
  if (vertical) {
    // Up with a = T + H/6; down mirrors every offset from b = B - H/6.
    auto arrow = [&](int32_t a, int32_t sign) {
      return HintArrow{{{L + W / 2, a},
                        {L, a + sign * (H / 12)},
                        {L + W / 5, a + sign * (H / 12)},
                        {L + W / 5, a + sign * (H / 5)},
                        {R - W / 5, a + sign * (H / 5)},
                        {R - W / 5, a + sign * (H / 12)},
                        {R, a + sign * (H / 12)}}};
    };
    return {arrow(T + H / 6, 1), arrow(B - H / 6, -1)};
  }
  auto arrow = [&](int32_t a, int32_t sign) {
    return HintArrow{{{a, T + H / 2},
                      {a + sign * (W / 12), T},
                      {a + sign * (W / 12), T + H / 5},
                      {a + sign * (W / 5), T + H / 5},
                      {a + sign * (W / 5), B - H / 5},
                      {a + sign * (W / 12), B - H / 5},
                      {a + sign * (W / 12), B}}};
  };
  return {arrow(L + W / 6, 1), arrow(R - W / 6, -1)};
}

TraceGeometry BuildTraceGeometry(const plotpoints& pts, const IRect& plot, double lo, double hi) {
  TraceGeometry g;
  const int32_t len = std::clamp(pts.len, 0, std::min<int32_t>(pts.width, static_cast<int32_t>(pts.columns.size())));
  const bool envelope = pts.samplesPerPixel >= 0.5;
  std::vector<IPoint> run;
  // In sparse mode every point but the last becomes a mark centre, and only runs of two or more
  // points become lines, so a lone point adds neither.
  auto endRun = [&] {
    if (!envelope && !run.empty())
      g.squares.insert(g.squares.end(), run.begin(), run.end() - 1);
    if (run.size() >= 2) g.lines.push_back(std::move(run));
    run.clear();
  };
  for (int32_t i = 0; i < len; ++i) {
    const size_t k = static_cast<size_t>(i);
    int32_t y1 = 0, y2 = 0;
    if (pts.columns[k] < 0 || !TraceY(pts.mins[k], lo, hi, plot, &y1)) {
      endRun();
      continue;
    }
    const int32_t x = plot.left + pts.columns[k];
    // A bar needs a distinct, mappable maximum and spans from the max row to the min row in the
    // same column; the minimum joins the run even when the max fails.
    if (envelope && pts.mins[k] != pts.maxs[k] && TraceY(pts.maxs[k], lo, hi, plot, &y2))
      g.bars.push_back({IPoint{x, y2}, IPoint{x, y1}});
    run.push_back({x, y1});
  }
  endRun();
  return g;
}

// The scan starts inverted, so l > r means nothing was added. A negative margin counts as 0, and
// the int64 arithmetic with sat keeps extreme coordinates from overflowing. E.g. x from 10 to 20
// with margin 2 gives m 3, left 8 and exclusive right 23.
IRect GeometryBounds(const TraceGeometry& g, int32_t margin) {
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  auto add = [&](const IPoint& p) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  };
  for (const auto& bar : g.bars) add(bar[0]), add(bar[1]);
  for (const auto& line : g.lines)
    for (const IPoint& p : line) add(p);
  for (const IPoint& p : g.squares) add(p);
  if (l > r) return {};
  const int64_t m = std::max(0, margin) + 1;  // + 1: exclusive right and bottom
  auto sat = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {sat(l - m + 1), sat(t - m + 1), sat(int64_t{r} + m), sat(int64_t{b} + m)};
}

IRect ClipRect(const IRect& r, const IRect& limit) {
  IRect c{std::max(r.left, limit.left), std::max(r.top, limit.top), std::min(r.right, limit.right),
          std::min(r.bottom, limit.bottom)};
  if (c.right <= c.left || c.bottom <= c.top) return {};
  return c;
}

namespace {

// Pixels beyond the plot that a cut segment still reaches, so that its end
// and its mark are drawn where the clip lets them show.
constexpr double kXYMargin = 4;
// Mapped positions are limited to this many pixels from the plot before
// the cut, far beyond any screen yet exact in a double.
constexpr double kXYFar = 1e12;

struct XYPixel {
  int64_t x = 0, y = 0;
  bool operator==(const XYPixel&) const = default;
};

// The scaled offset is truncated before it is added to the edge. A non-finite result fails, and
// finite ones are clamped to plus or minus kXYFar so that the int64 cast is defined.
bool MapXY(double x, double y, const IRect& plot, double xmin, double xspan, double ymin, double yspan,
           XYPixel* out) {
  const double fx = std::trunc(plot.Width() * (x - xmin) / xspan);
  const double fy = std::trunc(plot.Height() * (y - ymin) / yspan);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  out->x = plot.left + static_cast<int64_t>(std::clamp(fx, -kXYFar, kXYFar));
  out->y = plot.bottom - static_cast<int64_t>(std::clamp(fy, -kXYFar, kXYFar));
  return true;
}

bool InBox(const XYPixel& p, double l, double t, double r, double b) {
  return p.x >= l && p.x <= r && p.y >= t && p.y <= b;
}

// Cuts the segment a-b to the box (Liang-Barsky); false when none of it lies inside.
bool CutToBox(const XYPixel& a, const XYPixel& b, double l, double t, double r, double bt, IPoint* ca,
              IPoint* cb) {
  // Each p is the segment's motion toward an edge's outside and each q the start's distance
  // inside. p < 0 raises the entry u0, p > 0 lowers the exit u1, and p 0 is parallel. E.g. (-10,
  // 50) to (110, 50) against 0..100 gives u0 1/12 and u1 11/12, which cuts to (0, 50) and (100,
  // 50).
  const double x0 = static_cast<double>(a.x), y0 = static_cast<double>(a.y);
  const double dx = static_cast<double>(b.x) - x0, dy = static_cast<double>(b.y) - y0;
  double u0 = 0, u1 = 1;
  const double ps[4] = {-dx, dx, -dy, dy};
  const double qs[4] = {x0 - l, r - x0, y0 - t, bt - y0};
  for (int i = 0; i < 4; ++i) {
    if (ps[i] == 0) {
      if (qs[i] < 0) return false;
      continue;
    }
    const double u = qs[i] / ps[i];
    if (ps[i] < 0)
      u0 = std::max(u0, u);
    else
      u1 = std::min(u1, u);
    if (u0 > u1) return false;
  }
  *ca = {TruncPixel(x0 + u0 * dx), TruncPixel(y0 + u0 * dy)};
  *cb = {TruncPixel(x0 + u1 * dx), TruncPixel(y0 + u1 * dy)};
  return true;
}

}  // namespace

TraceGeometry BuildXYGeometry(const double* pairs, int64_t count, const IRect& plot, double xmin, double xmax,
                              double ymin, double ymax) {
  TraceGeometry g;
  const double xspan = xmax - xmin, yspan = ymax - ymin;
  if (pairs == nullptr || count < 2 || !(xspan > 0) || !(yspan > 0) || !std::isfinite(xspan) ||
      !std::isfinite(yspan))
    return g;
  const double l = plot.left - kXYMargin, t = plot.top - kXYMargin;
  const double r = plot.right + kXYMargin, b = plot.bottom + kXYMargin;
  std::vector<IPoint> run;
  auto endRun = [&] {
    if (run.size() >= 2) g.lines.push_back(std::move(run));
    run.clear();
  };
  XYPixel prev;
  bool havePrev = false;
  for (int64_t i = 0; i < count; ++i) {
    XYPixel cur;
    if (!MapXY(pairs[2 * i], pairs[2 * i + 1], plot, xmin, xspan, ymin, yspan, &cur)) {
      endRun();
      havePrev = false;
      continue;
    }
    if (!havePrev) {
      prev = cur, havePrev = true;
      continue;
    }
    // prev is not updated here, so a slow drift is still joined once it leaves the pixel.
    if (cur == prev) continue;
    const bool prevIn = InBox(prev, l, t, r, b);
    if (prevIn && InBox(cur, l, t, r, b)) {
      if (run.empty()) run.push_back({static_cast<int32_t>(prev.x), static_cast<int32_t>(prev.y)});
      run.push_back({static_cast<int32_t>(cur.x), static_cast<int32_t>(cur.y)});
    } else {
      // The cut piece becomes its own two-point line, and a cut collapsing to one pixel is
      // dropped. A later segment with both ends inside starts a fresh run from prev.
      endRun();
      IPoint ca, cb;
      if (CutToBox(prev, cur, l, t, r, b, &ca, &cb) && !(ca == cb)) g.lines.push_back({ca, cb});
    }
    // prev.x - cur.x >= 3 means the new point lies at least 3 pixels left of prev, and likewise
    // above for y; only a prev inside the grown box gets a mark.
    if (prevIn && (prev.x - cur.x >= 3 || prev.y - cur.y >= 3))
      g.squares.push_back({static_cast<int32_t>(prev.x) + 1, static_cast<int32_t>(prev.y) + 1});
    prev = cur;
  }
  endRun();
  return g;
}
