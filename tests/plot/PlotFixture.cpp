/*
 * Builds plot test inputs and inspects rendered frames. Tracks are Float64 memory tracks created
 * over x 0..1000 and then given the passed samples. Pixel queries compare colours with the top
 * byte masked off. The event helpers hand Qt mouse-move and wheel events straight to a widget.
 */
#include "PlotFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "framework/ColorRef.h"

namespace plotfx {

bool AddTrack(WaveMng& m, const std::string& name, COLORREF colour, int8_t axis, const std::vector<double>& samples,
              bool visible) {
  const WaveTrackInfo info(sampletype::Float64, channelcode::Single, 1000);
  lineattribute attr;
  attr.label = name;
  attr.colour = static_cast<int32_t>(colour);
  attr.axis = axis;
  attr.visible = visible;
  // On a failed registration the append is skipped.
  if (!m.AddWaveTrack(name, -1, 1000, &info, &attr, 0.0, 1000.0)) return false;
  return m.AppendTrackSamples(name, samples.data(), static_cast<int64_t>(samples.size()));
}

std::vector<double> Constant(size_t n, double v) { return std::vector<double>(n, v); }

std::vector<double> Ramp(size_t n, double from, double perSample) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = from + perSample * static_cast<double>(i);
  return v;
}

QImage Render(AdvPlot& plot) {
  QImage img;
  // A failed render yields a null image. valid() is false for every pixel of it, so the counters
  // return 0 and NearColour returns false.
  if (!plot.RenderFrame(&img)) return {};
  return img;
}

// Drops the alpha byte so ARGB pixels compare equal to colours made from a COLORREF.
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

bool NearColour(const QImage& img, int x, int y, COLORREF colour, int radius) {
  const QRgb want = RgbFromColorRef(colour) & 0xFFFFFFu;
  // Scans a square of side 2 x radius + 1, nine pixels for radius 1, and skips positions off the
  // image.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (img.valid(x + dx, y + dy) && Pixel(img, x + dx, y + dy) == want) return true;
  return false;
}

namespace {
template <typename Pred>
int Count(const QImage& img, const IRect& r, Pred pred) {
  int n = 0;
  // The rectangle is half-open: the right column and the bottom row are not counted.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (img.valid(x, y) && pred(Pixel(img, x, y))) ++n;
  return n;
}
}  // namespace

int CountOther(const QImage& img, const IRect& r, COLORREF colour) {
  const QRgb want = RgbFromColorRef(colour) & 0xFFFFFFu;
  return Count(img, r, [want](QRgb p) { return p != want; });
}

int CountColour(const QImage& img, const IRect& r, COLORREF colour) {
  const QRgb want = RgbFromColorRef(colour) & 0xFFFFFFu;
  return Count(img, r, [want](QRgb p) { return p == want; });
}

void SendMove(QWidget& w, int x, int y, Qt::MouseButtons held) {
  // The event has no triggering button but reports held as the buttons down, so a drag can be
  // simulated.
  QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::NoButton, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

void SendWheel(QWidget& w, int x, int y, int dy) {
  // Only the vertical angle delta is set; the pixel delta is empty.
  QWheelEvent e(QPointF(x, y), w.mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &e);
}

}  // namespace plotfx
