// The trace drawing must put exactly the pixels that the plain drawing puts:
// each trace painted by QPainter on a black image of the plot area, clipped
// to it, then combined with the frame by exclusive-or. Both run here on the
// same frames, traces and pens, and every pixel is compared.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/ColorRef.h"
#include "plot/PlotGeometry.h"
#include "plot/TraceRaster.h"

namespace {

struct Trace {
  TraceGeometry g;
  QPen pen;
};

// The plain drawing, one scratch image per trace.
void ReferenceDraw(QImage& frame, const IRect& plot, const std::vector<Trace>& traces) {
  for (const Trace& t : traces) {
    QImage scratch(plot.Width(), plot.Height(), QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
      QPainter p(&scratch);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.translate(-plot.left, -plot.top);
      p.setClipRect(QRect(plot.left, plot.top, plot.Width(), plot.Height()));
      p.setPen(t.pen);
      std::vector<QLine> bars;
      for (const auto& b : t.g.bars) bars.emplace_back(b[0].x, b[0].y, b[1].x, b[1].y);
      if (!bars.empty()) p.drawLines(bars.data(), static_cast<int>(bars.size()));
      for (const auto& line : t.g.lines) {
        std::vector<QPoint> run;
        for (const IPoint& pt : line) run.emplace_back(pt.x, pt.y);
        p.drawPolyline(run.data(), static_cast<int>(run.size()));
      }
      for (const IPoint& s : t.g.squares) p.fillRect(s.x - 1, s.y - 1, 3, 3, t.pen.color());
    }
    for (int y = 0; y < plot.Height(); ++y) {
      if (plot.top + y < 0 || plot.top + y >= frame.height()) continue;
      auto* d = reinterpret_cast<QRgb*>(frame.scanLine(plot.top + y));
      const auto* s = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
      for (int x = 0; x < plot.Width(); ++x)
        if (plot.left + x >= 0 && plot.left + x < frame.width()) d[plot.left + x] ^= s[x] & 0x00FFFFFFu;
    }
  }
}

// A frame of some pattern, so that the exclusive-or shows.
QImage Background(int w, int h, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) d[x] = (x % 7 == 0 || y % 5 == 0) ? 0xFF000000u | (rng() & 0xFFFFFF) : 0xFF000000u;
  }
  return img;
}

int DifferentPixels(const QImage& a, const QImage& b, std::string* first) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
        *first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return n;
}

// Draws the traces both ways on the same background; the pixels differing.
int Compare(const IRect& plot, const std::vector<Trace>& traces, int w = 200, int h = 150, std::string* at = nullptr) {
  QImage fast = Background(w, h, 7), reference = fast;
  TraceRaster raster;
  for (const Trace& t : traces) EXPECT_TRUE(raster.Draw(fast, plot, t.g, t.pen));
  ReferenceDraw(reference, plot, traces);
  std::string first;
  const int n = DifferentPixels(fast, reference, &first);
  if (at != nullptr) *at = first;
  return n;
}

QPen Pen(COLORREF c, int32_t style = 0, int32_t width = 1) { return MakeWinPen(style, width, c); }

using Bar = std::array<IPoint, 2>;

}  // namespace

// The hand-made cases: where a difference in the rules would show.
TEST(TraceRaster, SamePixelsAsThePlainDrawing) {
  const IRect plot{20, 15, 180, 135};
  const int32_t far = kPixelLimit;
  struct Case {
    const char* name;
    std::vector<Trace> traces;
  };
  TraceGeometry full, crossingA, crossingB, edges, single, sameColumn;
  for (int32_t x = plot.left; x < plot.right; ++x) full.bars.push_back(Bar{IPoint{x, plot.top}, IPoint{x, plot.bottom - 1}});
  full.lines.push_back({{20, 134}, {60, 100}, {61, 20}, {179, 134}});
  crossingA.lines.push_back({{25, 20}, {90, 130}, {170, 40}});
  crossingA.squares = {{25, 20}, {90, 130}};
  crossingB.lines.push_back({{25, 120}, {100, 30}, {175, 125}});
  crossingB.squares = {{25, 120}, {100, 30}};
  for (int32_t x = plot.left; x < plot.right; x += 3) crossingB.bars.push_back(Bar{IPoint{x, 60}, IPoint{x, 90}});
  // Beyond every edge, huge, and on the first and last row and column.
  edges.bars = {Bar{IPoint{19, 10}, IPoint{19, 140}},  Bar{IPoint{20, -far}, IPoint{20, far}},
                Bar{IPoint{179, 0}, IPoint{179, 15}},   Bar{IPoint{178, 134}, IPoint{178, 135}},
                Bar{IPoint{177, 135}, IPoint{177, 200}}, Bar{IPoint{180, 20}, IPoint{180, 60}},
                Bar{IPoint{30, far}, IPoint{30, 100}},  Bar{IPoint{31, -far}, IPoint{31, 14}}};
  edges.lines.push_back({{-far, 50}, {far, 60}});
  edges.lines.push_back({{100, -far}, {101, far}});
  edges.lines.push_back({{10, 10}, {190, 140}});
  edges.squares = {{20, 15}, {179, 134}, {19, 70}, {180, 70}, {100, 14}, {100, 135}};
  // Bars of no length, of one pixel, upside down.
  single.bars = {Bar{IPoint{40, 50}, IPoint{40, 50}}, Bar{IPoint{41, 50}, IPoint{41, 51}},
                 Bar{IPoint{42, 90}, IPoint{42, 60}}, Bar{IPoint{43, 15}, IPoint{43, 15}},
                 Bar{IPoint{44, 134}, IPoint{44, 134}}};
  single.lines.push_back({{40, 50}, {41, 50}, {42, 90}, {43, 15}, {44, 134}});
  // Two bars in one column, overlapping, touching and apart; a slanted one.
  sameColumn.bars = {Bar{IPoint{60, 20}, IPoint{60, 40}},  Bar{IPoint{60, 30}, IPoint{60, 60}},
                     Bar{IPoint{61, 20}, IPoint{61, 40}},  Bar{IPoint{61, 40}, IPoint{61, 50}},
                     Bar{IPoint{62, 20}, IPoint{62, 30}},  Bar{IPoint{62, 80}, IPoint{62, 90}},
                     Bar{IPoint{62, 50}, IPoint{62, 85}},  Bar{IPoint{70, 20}, IPoint{90, 100}}};
  const std::vector<Case> cases = {
      {"full-height bars of two traces over each other",
       {{full, Pen(0x30C0FF)}, {full, Pen(0xFF1020)}}},
      {"two traces crossing, lines and marks", {{crossingA, Pen(0x0080FF)}, {crossingB, Pen(0x40FF10)}}},
      {"clipped at the plot's edges", {{edges, Pen(0x12A0F0)}}},
      {"single-pixel columns", {{single, Pen(0xA0FF30)}}},
      {"bars sharing a column", {{sameColumn, Pen(0xF0E0D0)}, {full, Pen(0x0F0F0F)}}},
      {"dashed, dotted and wide pens", {{full, Pen(0x30C0FF, 1)}, {crossingA, Pen(0xFF00FF, 2, 1)},
                                        {sameColumn, Pen(0x00FFFF, 3)}, {edges, Pen(0x8080FF, 0, 3)}}},
  };
  for (const Case& c : cases) {
    std::string at;
    EXPECT_EQ(Compare(plot, c.traces, 200, 150, &at), 0) << c.name << ", first at " << at;
  }
  // A plot reaching beyond the frame.
  std::string at;
  EXPECT_EQ(Compare({-10, -5, 230, 160}, {{edges, Pen(0x12A0F0)}, {full, Pen(0x102030)}}, 200, 150, &at), 0) << at;
}

// The traces the plot draws: point lists of every shape, zoomed out (bars
// joined through the minima) and in (lines between the samples, marked),
// on axis ranges that cut them, drawn one after the other with one raster
// whose plot changes size.
namespace {
// A random point list on the plot, zoomed out (envelope) or in, as a trace
// on the axis range -range .. range.
Trace RandomTrace(std::mt19937& rng, const IRect& plot, bool envelope, double range, int32_t penWidth) {
  plotpoints pts(plot.Width());
  pts.samplesPerPixel = envelope ? 100 : 0.1;
  pts.len = plot.Width() - static_cast<int32_t>(rng() % 10);
  for (int32_t i = 0; i < pts.len; ++i) {
    const size_t k = static_cast<size_t>(i);
    pts.columns[k] = rng() % 23 == 0 ? -1 : (envelope ? i : std::min(plot.Width() - 1, i * 3 + 1));
    const double a = std::uniform_real_distribution<double>(-1.5, 1.5)(rng);
    const double b = rng() % 5 == 0 ? a : std::uniform_real_distribution<double>(-1.5, 1.5)(rng);
    pts.mins[k] = std::min(a, b), pts.maxs[k] = std::max(a, b);
  }
  return {BuildTraceGeometry(pts, plot, -range, range), Pen(0x00FFFFFFu & rng(), penWidth)};
}
}  // namespace

TEST(TraceRaster, SamePixelsAsThePlainDrawingForPointLists) {
  std::mt19937 rng(2024);
  const IRect plots[] = {{30, 20, 230, 170}, {5, 8, 125, 98}, {30, 20, 230, 170}};
  for (int round = 0; round < 24; ++round) {
    const IRect plot = plots[round % 3];
    std::vector<Trace> traces;
    for (int t = 0; t < 3; ++t) {
      const double range = round % 4 == 0 ? 1e-9 : 1.0;  // far beyond the axis
      traces.push_back(RandomTrace(rng, plot, (round + t) % 2 == 0, range, t == 2 && round % 5 == 0 ? 2 : 0));
    }
    std::string at;
    ASSERT_EQ(Compare(plot, traces, 240, 180, &at), 0) << "round " << round << ", first at " << at;
  }
}

// A plot as wide as a large window (the raster works in bands of columns,
// many of them here), reaching beyond the frame on the right.
TEST(TraceRaster, SamePixelsAsThePlainDrawingOnAWidePlot) {
  std::mt19937 rng(77);
  const IRect plot{3, 4, 1903, 124};
  std::vector<Trace> traces;
  for (int t = 0; t < 4; ++t) traces.push_back(RandomTrace(rng, plot, t != 1, 1.0, t == 3 ? 2 : 1));
  std::string at;
  EXPECT_EQ(Compare(plot, traces, 1800, 130, &at), 0) << "first at " << at;
}

TEST(TraceRaster, KeepsNothingOfTheTraceBefore) {
  // The same raster for two frames: the second frame shows the second trace only.
  const IRect plot{10, 10, 110, 90};
  TraceGeometry a, b;
  a.lines.push_back({{10, 10}, {109, 89}});
  a.bars.push_back(Bar{IPoint{50, 20}, IPoint{50, 80}});
  b.squares = {{60, 50}};  // on the first trace's line
  TraceRaster raster;
  QImage frame(120, 100, QImage::Format_RGB32);
  frame.fill(Qt::black);
  ASSERT_TRUE(raster.Draw(frame, plot, a, Pen(0xFFFFFF)));
  frame.fill(Qt::black);
  ASSERT_TRUE(raster.Draw(frame, plot, b, Pen(0x0000FF)));
  int lit = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if ((frame.pixel(x, y) & 0xFFFFFF) != 0) {
        ++lit;
        EXPECT_EQ(frame.pixel(x, y), 0xFFFF0000u) << x << ", " << y;
      }
  EXPECT_EQ(lit, 9);
}
