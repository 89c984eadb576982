/*
 * Implements the shared plot control. Setters store appearance or text and invalidate the area
 * they affect; invalidations from other threads are merged and posted to the widget's thread. A
 * paint renders a whole frame under the recursive lock. It starts from a cached background and
 * grid, then runs a fixed chain of steps: drag hints, axes, title, traces drawn by exclusive-or,
 * legend, corner texts, selection and read-out. The chain stops at the first failure. Frame images
 * are recycled between paints. Subclasses change the labels, traces and read-out through virtual
 * hooks.
 */
#include "plot/AdvPlot.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "plot/AdvPlotAccessible.h"
#include "plot/AxisFormat.h"
#include "plot/PlotGeometry.h"
#include "plot/ScaleLadder.h"
#include "plot/TraceRaster.h"
#include "wavedata/WaveMng.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

QPen SolidPen(int32_t width, COLORREF c) { return MakeWinPen(0, width, c); }

QPen DottedPen(COLORREF c) { return MakeWinPen(2, 1, c); }

// GDI's text height of a font: the cell height.
int32_t TextHeight(QPainter& p) { return QFontMetrics(p.font()).height(); }

}  // namespace

AdvPlot::AdvPlot(QWidget* parent) : QWidget(parent) {
  // The paint covers the whole window; nothing is erased before it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  InstallAdvPlotAccessibility();
  InitInteraction();
  // A zero-size layout gives the layout fields values before the first resize; m_laidOut stays
  // false until ApplyLayout accepts a size.
  m_layout = ComputePlotLayout(0, 0, m_xDivisions, m_yDivisions);
}

AdvPlot::~AdvPlot() = default;

bool AdvPlot::NiceRange(double* outMin, double* outMax, int32_t* outIndex, int32_t divisions, double a, double b) {
  return ComputeNiceRange(outMin, outMax, outIndex, divisions, a, b);
}

// ---------------------------------------------------------------- setters

void AdvPlot::SetGrid(float alpha, bool shown, COLORREF colour, int32_t penStyle) {
  m_gridAlpha = alpha, m_gridShown = shown, m_gridColour = colour, m_gridPenStyle = penStyle;
  Invalidate();
}

void AdvPlot::SetBackColor(COLORREF colour) {
  m_backColour = colour;
  Invalidate();
}

void AdvPlot::ShowLegend(bool shown) {
  m_legendShown = shown;
  // Only the legend rectangle is repainted.
  InvalidateRect(m_layout.legend);
}

void AdvPlot::SetBandText(std::string* slot, const std::string& text, bool redraw, const IRect& band) {
  *slot = text;
  // band is the area of the element whose text changed, so only that area is repainted.
  if (redraw) InvalidateRect(band);
}

void AdvPlot::SetTitle(const std::string& t, bool r) { SetBandText(&m_title.text, t, r, m_title.band); }
void AdvPlot::SetLeftCaption(const std::string& t, bool r) { SetBandText(&m_leftAxis.caption, t, r, m_leftAxis.band); }
void AdvPlot::SetRightCaption(const std::string& t, bool r) { SetBandText(&m_rightAxis.caption, t, r, m_rightAxis.band); }
void AdvPlot::SetBottomCaption(const std::string& t, bool r) { SetBandText(&m_xAxis.caption, t, r, m_xAxis.band); }

void AdvPlot::SetCornerText(std::string* slot, const std::string& text, bool redraw) {
  IRect strip;
  {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *slot = text;
    // Every corner line sits in this full-width strip above the plot area. The strip is read under
    // the lock because ApplyLayout may replace m_layout, and it is invalidated after the lock is
    // released.
    strip = {0, 0, m_layout.client.right, m_layout.plot.top};
  }
  if (redraw) InvalidateRect(strip);
}

void AdvPlot::SetReadoutTopLeft(const std::string& t, bool r) { SetCornerText(&m_topLeft, t, r); }
void AdvPlot::SetReadoutTopLeft2(const std::string& t, bool r) { SetCornerText(&m_topLeft2, t, r); }
void AdvPlot::SetReadoutTopRight(const std::string& t, bool r) { SetCornerText(&m_topRight, t, r); }
void AdvPlot::SetReadoutTopRight2(const std::string& t, bool r) { SetCornerText(&m_topRight2, t, r); }
void AdvPlot::SetReadoutTopCenter(const std::string& t, bool r) { SetCornerText(&m_topCenter, t, r); }

// The getters take the lock because the setters may run on a data thread.
std::string AdvPlot::GetReadoutTopLeft() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_topLeft;
}
std::string AdvPlot::GetReadoutTopLeft2() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_topLeft2;
}
std::string AdvPlot::GetReadoutTopRight() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_topRight;
}
std::string AdvPlot::GetReadoutTopRight2() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_topRight2;
}
std::string AdvPlot::GetReadoutTopCenter() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_topCenter;
}

void AdvPlot::SetYCaptionFontHeight(int32_t height) {
  m_leftAxis.captionFontHeight = m_rightAxis.captionFontHeight = height;
  InvalidateRect(m_leftAxis.band);
  InvalidateRect(m_rightAxis.band);
}

void AdvPlot::SetXCaptionFontHeight(int32_t height) {
  m_xAxis.captionFontHeight = height;
  InvalidateRect(m_xAxis.band);
}

void AdvPlot::SetYLabelColor(COLORREF colour) {
  m_leftAxis.labelColour = m_rightAxis.labelColour = colour;
  InvalidateRect(m_leftAxis.band);
}

void AdvPlot::SetTitleFontHeight(int32_t height) {
  m_title.fontHeight = height;
  InvalidateRect(m_title.band);
}

// The right axis can be dragged only while it is shown; no repaint is requested here.
void AdvPlot::ShowRightAxis(bool shown) { m_rightAxis.visible = m_rightAxis.draggable = shown; }

bool AdvPlot::LoadCursors() {
  m_hoverCursor = QCursor(Qt::OpenHandCursor);
  m_dragCursor = QCursor(Qt::ClosedHandCursor);
  m_cursorsLoaded = true;
  return true;
}

// ---------------------------------------------------------------- invalidation

// Larger than any window: update() clips it to the widget.
void AdvPlot::Invalidate() { InvalidateRect(IRect{0, 0, 1 << 15, 1 << 15}); }

void AdvPlot::InvalidateRect(const IRect& r) {
  const QRect q = ToQRect(r);
  // On the widget's own thread, update() is called directly.
  if (QThread::currentThread() == thread()) {
    update(q);
    return;
  }
  std::lock_guard<std::mutex> g(m_invalidLock);
  // From other threads the rectangles are united under m_invalidLock. Only the first call since
  // the last flush posts FlushInvalidation, so a burst of calls becomes one queued update of their
  // bounding rectangle.
  m_pendingInvalid = m_pendingInvalid.united(q);
  if (m_invalidQueued) return;
  m_invalidQueued = true;
  // The queued connection runs the lambda on the widget's thread.
  QMetaObject::invokeMethod(this, [this] { FlushInvalidation(); }, Qt::QueuedConnection);
}

void AdvPlot::FlushInvalidation() {
  // Takes and resets the pending rectangle under the lock, then updates outside it, so a data
  // thread can queue a new rectangle meanwhile.
  QRect r;
  {
    std::lock_guard<std::mutex> g(m_invalidLock);
    r = m_pendingInvalid;
    m_pendingInvalid = QRect();
    m_invalidQueued = false;
  }
  update(r);
}

// ---------------------------------------------------------------- layout and paint

void AdvPlot::ApplyLayout(int32_t width, int32_t height) {
  // A size that LayoutSizeQualifies rejects keeps the previous layout and m_laidOut.
  if (!LayoutSizeQualifies(width, height)) return;
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_layout = ComputePlotLayout(width, height, m_xDivisions, m_yDivisions);
  m_laidOut = true;
  // Both Y axes share the Y division count and pixel spacing. The bands and label rectangles are
  // copied from the layout so that later invalidations and hit tests use the new geometry.
  for (YAxisInfo* a : {&m_leftAxis, &m_rightAxis}) {
    a->divisions = m_yDivisions;
    a->pixelsPerDivision = m_layout.pixelsPerYDivision;
  }
  m_xAxis.divisions = m_xDivisions;
  m_xAxis.pixelsPerDivision = m_layout.pixelsPerXDivision;
  m_leftAxis.band = m_layout.leftBand, m_leftAxis.labelRect = m_layout.leftLabel;
  m_rightAxis.band = m_layout.rightBand, m_rightAxis.labelRect = m_layout.rightLabel;
  m_title.band = m_layout.titleBand;
  m_xAxis.band = m_layout.bottomBand, m_xAxis.labelRect = m_layout.bottomLabel;
}

void AdvPlot::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Laid out whether shown or not, so that a plot resized while hidden shows
  // the right layout.
  if (LayoutSizeQualifies(e->size().width(), e->size().height())) {
    ApplyLayout(e->size().width(), e->size().height());
    update();
  }
}

bool AdvPlot::RenderFrame(QImage* out) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  // Lays out again whenever the stored client size differs from the widget's current size.
  if (m_layout.client.right != width() || m_layout.client.bottom != height()) ApplyLayout(width(), height());
  // Every pixel is drawn anew, so the memory of a frame nobody holds any
  // more serves again: no new frame to allocate and fault in per paint.
  const QSize size(std::max(1, width()), std::max(1, height()));
  // The spare is reused only when it has the right size and format and no other QImage shares its
  // data; otherwise a new frame is allocated.
  QImage frame = std::move(m_spareFrame);
  if (frame.size() != size || frame.format() != QImage::Format_RGB32 || !frame.isDetached())
    frame = QImage(size, QImage::Format_RGB32);
  if (frame.isNull() || !DrawBase(frame)) return false;
  if (!RenderSteps(frame)) return false;
  // The new frame goes to the caller, and the caller's old frame becomes the spare. paintEvent
  // passes a copy of m_lastFrame and then replaces m_lastFrame, so by the next paint the spare is
  // unshared and two buffers alternate.
  std::swap(*out, frame);
  m_spareFrame = std::move(frame);  // the caller's frame before
  return true;
}

AdvPlot::BaseInputs AdvPlot::CurrentBaseInputs() const {
  BaseInputs in;
  in.window = palette().color(QPalette::Window).rgb();
  in.laidOut = m_laidOut, in.gridShown = m_gridShown;
  in.back = m_backColour, in.grid = m_gridColour, in.gridAlpha = m_gridAlpha, in.gridPenStyle = m_gridPenStyle;
  in.xDivisions = m_xDivisions, in.yDivisions = m_yDivisions;
  in.plot = m_layout.plot;
  in.pixelsPerXDivision = m_layout.pixelsPerXDivision, in.pixelsPerYDivision = m_layout.pixelsPerYDivision;
  return in;
}

// Background and grid depend only on BaseInputs and the frame size. When these match the cached
// m_base in size and format, its bytes are copied whole; otherwise the base is drawn and cached
// again.
bool AdvPlot::DrawBase(QImage& frame) {
  BaseInputs in = CurrentBaseInputs();
  in.size = frame.size();
  if (!m_base.isNull() && in == m_baseInputs && m_base.size() == frame.size() && m_base.format() == frame.format()) {
    std::memcpy(frame.bits(), m_base.constBits(), static_cast<size_t>(frame.sizeInBytes()));
    return true;
  }
  {
    // What the other steps leave untouched (the corners outside the rounded
    // background) shows the window's background.
    QPainter p(&frame);
    if (!p.isActive()) return false;
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor window = palette().color(QPalette::Window);
    // Three-pixel squares in the four corners get the window colour before the rounded background
    // covers the rest.
    const int w = frame.width(), h = frame.height(), c = 3;
    for (const QRect& r : {QRect(0, 0, c, c), QRect(w - c, 0, c, c), QRect(0, h - c, c, c), QRect(w - c, h - c, c, c)})
      p.fillRect(r, window);
    if (!DrawBackgroundAndGrid(p)) return false;
  }
  // Taken after the painter's scope has closed, so the copy holds the finished base.
  m_base = frame.copy();
  m_baseInputs = in;
  return true;
}

bool AdvPlot::RenderSteps(QImage& frame) {
  QPainter p(&frame);
  if (!p.isActive()) return false;
  p.setRenderHint(QPainter::Antialiasing, false);
  // Each step runs between save and restore, so the pen, brush, font or transform one step sets
  // does not leak into the next.
  auto step = [&](auto&& f) {
    p.save();
    const bool ok = f();
    p.restore();
    return ok;
  };
  // Before the first layout (a window never larger than 50 x 20) there is
  // nothing to place but the background.
  if (!m_laidOut) return true;
  // Order matters: later steps paint over earlier ones, so traces lie over the grid and axes, and
  // the selection and read-out lie on top. && stops at the first step that returns false.
  return step([&] { return DrawYDragHints(p); }) &&
         step([&] { return DrawYAxes(p); }) && step([&] { return DrawXDragHint(p); }) &&
         step([&] { return DrawXAxis(p); }) && step([&] { return DrawTitle(p); }) &&
         step([&] { return DrawTracks(p, frame, m_layout.plot); }) && step([&] { return DrawLegendShadow(p); }) &&
         step([&] { return DrawLegend(p); }) && step([&] { return DrawCornerTexts(p); }) &&
         step([&] { return DrawSelection(p, frame); }) && step([&] { return DrawTrackReadout(p); });
}

void AdvPlot::paintEvent(QPaintEvent*) {
  QImage frame = m_lastFrame;  // handed back as the spare once replaced
  // A failed render keeps showing the last good frame, or the window colour when there is none.
  // OnFrameFinished hears only of new frames.
  const bool ok = RenderFrame(&frame);
  if (ok) m_lastFrame = frame;
  QPainter p(this);
  if (!m_lastFrame.isNull())
    p.drawImage(0, 0, m_lastFrame);
  else
    p.fillRect(rect(), palette().color(QPalette::Window));
  p.end();
  if (ok) OnFrameFinished(m_lastFrame);
}

// ---------------------------------------------------------------- helpers

QFont AdvPlot::MakeFont(const std::string& face, int32_t height, int32_t weight) {
  QFont f(ToQString(face));
  // A font height is the text's cell height in pixels.
  f.setPixelSize(std::max(1, height));
  // The weight is clamped to 1 through 1000 before the cast to QFont::Weight.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  return f;
}

int32_t AdvPlot::TextWidth(QPainter& p, const std::string& s) {
  return QFontMetrics(p.font()).horizontalAdvance(ToQString(s));
}

int32_t AdvPlot::DrawExponentText(QPainter& p, const AxisText& t, int32_t x, int32_t top, int32_t right,
                                  int32_t bottom) {
  // Draws the mantissa at x and the exponent right after it, raised by half the line height.
  // Returns the total width, or only the mantissa's width when there is no exponent.
  const int32_t w = TextWidth(p, t.mantissa);
  const int32_t h = bottom - top;
  p.drawText(QRect(x, top, std::max(0, right - x), h), Qt::AlignLeft | Qt::AlignTop, ToQString(t.mantissa));
  if (t.exponent.empty()) return w;
  p.drawText(QRect(x + w, top - h / 2, std::max(0, right - x - w), h), Qt::AlignLeft | Qt::AlignTop,
             ToQString(t.exponent));
  return w + TextWidth(p, t.exponent);
}

int32_t AdvPlot::BeginLabels(QPainter& p, const std::string& face, int32_t height, COLORREF colour, double step,
                             int32_t* precision) {
  p.setFont(MakeFont(face, height, 100));
  p.setPen(QColorFromColorRef(colour));
  // The precision follows the step only when the caller passes a slot and the labels use no
  // exponent; plain labels pass nullptr and keep the axis precision.
  if (precision != nullptr && !LabelUsesExponent(step)) *precision = LabelPrecisionForStep(step);
  return TextHeight(p);
}

void AdvPlot::DrawHintArrows(QPainter& p, const IRect& labelRect, COLORREF hint, bool vertical) {
  const COLORREF c = DragHintColour(m_backColour, hint);
  p.setPen(SolidPen(2, c));
  p.setBrush(QColorFromColorRef(c));
  for (const HintArrow& a : DragHintArrows(labelRect, vertical)) {
    QPolygon poly;
    for (const IPoint& pt : a) poly << QPoint(pt.x, pt.y);
    p.drawPolygon(poly);
  }
}

void AdvPlot::XorInto(QImage& frame, const QImage& scratch, const IRect& r0, int32_t scratchX, int32_t scratchY) {
  // The loop covers r0 clipped to non-negative coordinates, to the frame, and to the scratch image
  // placed at (scratchX, scratchY).
  const int32_t x0 = std::max({0, r0.left, scratchX}), y0 = std::max({0, r0.top, scratchY});
  const int32_t x1 = std::min({r0.right, frame.width(), scratchX + scratch.width()});
  const int32_t y1 = std::min({r0.bottom, frame.height(), scratchY + scratch.height()});
  for (int32_t y = y0; y < y1; ++y) {
    auto* d = reinterpret_cast<QRgb*>(frame.scanLine(y));
    // Offset by -scratchX so that s[x] is the scratch pixel under frame column x.
    const auto* s = reinterpret_cast<const QRgb*>(scratch.constScanLine(y - scratchY)) - scratchX;
    int32_t x = x0;
#if defined(__SSE2__)
    // Four pixels at a time: a trace's box covers most of a large plot.
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= x1; x += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_xor_si128(a, _mm_and_si128(b, mask)));
    }
#endif
    for (; x < x1; ++x) d[x] ^= (s[x] & 0x00FFFFFFu);
  }
}

std::string AdvPlot::CurrentTrace() {
  if (m_waveMng == nullptr) return {};
  std::string name = m_waveMng->GetCurrentTrackName();
  // When no track is current, the next visible one is made current, so painting can change the
  // wave manager's selection. The result is empty when that also fails.
  if (name.empty()) {
    name = m_waveMng->GetNextVisibleTrackName();
    if (!name.empty()) m_waveMng->SetCurrentTrackName(name);
  }
  return name;
}

// ---------------------------------------------------------------- steps of the frame

bool AdvPlot::DrawBackgroundAndGrid(QPainter& p) {
  // The whole frame, also while a small window keeps an older layout.
  const QRect c(0, 0, p.device()->width(), p.device()->height());
  p.setPen(Qt::NoPen);
  p.setBrush(QColorFromColorRef(m_backColour));
  p.drawRoundedRect(c, 2.5, 2.5);
  // The grid needs the plot rectangle, which exists only after the first layout.
  if (!m_gridShown || !m_laidOut) return true;
  const COLORREF g = MixColorRef(m_gridColour, m_backColour, m_gridAlpha);
  const IRect& r = m_layout.plot;
  p.setBrush(Qt::NoBrush);
  // The border is drawn two pixels wide and the division lines one pixel wide, both in the grid
  // colour mixed with the background by the grid alpha.
  p.setPen(MakeWinPen(m_gridPenStyle, 2, g));
  p.drawLine(r.left, r.top, r.left, r.bottom);
  p.drawLine(r.left, r.bottom, r.right, r.bottom);
  p.drawLine(r.right, r.bottom, r.right, r.top);
  p.drawLine(r.right, r.top, r.left, r.top);
  p.setPen(MakeWinPen(m_gridPenStyle, 1, g));
  for (int32_t x : GridXs(r, m_layout.pixelsPerXDivision, m_xDivisions)) p.drawLine(x, r.top, x, r.bottom);
  for (int32_t y : GridYs(r, m_layout.pixelsPerYDivision, m_yDivisions)) p.drawLine(r.left, y, r.right, y);
  return true;
}

bool AdvPlot::DrawYDragHints(QPainter& p) {
  // At most one Y axis shows hints; the left wins when both are hovered.
  if (m_leftAxis.draggable && m_leftAxis.hovered)
    DrawHintArrows(p, m_leftAxis.labelRect, m_leftAxis.hintColour, true);
  else if (m_rightAxis.draggable && m_rightAxis.hovered)
    DrawHintArrows(p, m_rightAxis.labelRect, m_rightAxis.hintColour, true);
  return true;
}

bool AdvPlot::DrawXDragHint(QPainter& p) {
  if (m_xAxis.draggable && m_xAxis.hovered) DrawHintArrows(p, m_xAxis.labelRect, m_xAxis.hintColour, false);
  return true;
}

bool AdvPlot::DrawYAxes(QPainter& p) {
  if (m_leftAxis.visible && !DrawOneYAxis(p, m_leftAxis, true)) return false;
  if (m_rightAxis.visible && !DrawOneYAxis(p, m_rightAxis, false)) return false;
  return true;
}

AdvPlot::AxisLabelScale AdvPlot::YLabelScale(YAxisInfo& a) { return {a.minimum, LadderStep(a.ladderIndex)}; }

AdvPlot::AxisLabelScale AdvPlot::XLabelScale(XAxisInfo& a) { return {a.minimum, LadderStep(a.ladderIndex)}; }

bool AdvPlot::DrawOneYAxis(QPainter& p, YAxisInfo& a, bool leftSide) {
  // Called first because subclasses may set the caption and label precision inside YLabelScale.
  const AxisLabelScale L = YLabelScale(a);
  const IRect& r = m_layout.plot;
  // The axis line sits one pixel outside the plot, and dir makes the ticks point away from it.
  const int32_t x = leftSide ? r.left - 1 : r.right + 1;
  const int32_t dir = leftSide ? -1 : 1;
  const double pp = a.pixelsPerDivision;
  const int32_t n = a.divisions;

  p.setPen(SolidPen(2, a.axisColour));
  p.drawLine(x, r.bottom, x, r.top);
  if (a.majorTicks) {
    for (int32_t y : MajorTicks(r.top, pp, n)) p.drawLine(x, y, x + dir * 5, y);
    // Minor ticks are drawn only together with major ticks.
    if (a.minorTicks)
      for (int32_t y : YMinorTicks(r, pp, n)) p.drawLine(x, y, x + dir * 2, y);
  }
  // Labels show when either kind of tick is on; label i of the n + 1 labels reads offset + i *
  // step, so offset -1, step 0.5 and n 4 give -1, -0.5, 0, 0.5, 1.
  if (a.majorTicks || a.minorTicks) {
    const int32_t h = BeginLabels(p, a.labelFontFace, a.labelFontHeight, a.labelColour, L.step,
                                  L.plain ? nullptr : &a.labelPrecision);
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t yi = YLabelRow(r, pp, i);
      const double value = L.offset + i * L.step;
      if (L.plain) {
        const QString t = ToQString(FormatFixed(value, a.labelFieldWidth, a.labelPrecision));
        // The height 2 * (h / 2) rounds h down to an even number, so the box is centred on the
        // row.
        const QRect box = leftSide ? QRect(a.band.left, yi - h / 2, x - 5 - a.band.left, 2 * (h / 2))
                                   : QRect(x + 8, yi - h / 2, std::max(0, a.band.right - x - 8), 2 * (h / 2));
        p.drawText(box, (leftSide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t);
        continue;
      }
      const AxisText t = FormatAxisLabel(value, a.ladderIndex, a.labelFieldWidth, a.labelPrecision);
      const QString m = ToQString(t.mantissa);
      if (leftSide) {
        int32_t ew = 0;
        // On the left, the exponent sits in the line above the row, right-aligned to the tick, and
        // the mantissa box is shortened by the exponent's width so the two do not overlap.
        if (!t.exponent.empty()) {
          ew = TextWidth(p, t.exponent);
          p.drawText(QRect(a.band.left, yi - h, x - 5 - a.band.left, h), Qt::AlignRight | Qt::AlignBottom,
                     ToQString(t.exponent));
        }
        p.drawText(QRect(a.band.left, yi - h / 2, x - 5 - ew - a.band.left, 2 * (h / 2)),
                   Qt::AlignRight | Qt::AlignBottom, m);
      } else {
        DrawExponentText(p, t, x + 8, yi - h / 2, a.band.right, yi + h / 2);
      }
    }
  }
  int32_t zy = 0;
  // YZeroLine reports whether zero falls inside the labelled range and gives its row; the dotted
  // line stays inside the border.
  if (YZeroLine(r, L.offset, L.step, n, &zy)) {
    p.setPen(DottedPen(kWhite));
    p.drawLine(r.left + 1, zy, r.right - 1, zy);
  }
  if (!a.caption.empty()) {
    const int32_t bw = a.band.Width();
    // The caption height is capped at a quarter of the band width.
    p.setFont(MakeFont(a.captionFontFace, std::min(a.captionFontHeight, bw / 4), 600));
    p.setPen(QColorFromColorRef(a.labelColour));
    const QFontMetrics fm(p.font());
    const QString cap = ToQString(a.caption);
    const int32_t cx = fm.horizontalAdvance(cap), cy = fm.height();
    // c is the left edge of the caption column: a third of the band width in from the left edge,
    // or two thirds out from the right axis line.
    const int32_t c = leftSide ? a.band.left + bw / 3 - cy / 2 : x + (2 * bw) / 3 - cy / 2;
    // Reads upward, centred on the plot's height.
    p.save();
    // After the move to the column's centre and a -90 degree turn, the text runs from bottom to
    // top.
    p.translate(c + cy / 2, r.top + r.Height() / 2);
    p.rotate(-90);
    p.drawText(QRect(-cx / 2 - 1, -cy / 2, cx + 2, cy), Qt::AlignCenter | Qt::TextSingleLine, cap);
    p.restore();
  }
  return true;
}

bool AdvPlot::DrawXAxis(QPainter& p) {
  XAxisInfo& a = m_xAxis;
  if (!a.visible) return true;
  const AxisLabelScale L = XLabelScale(a);
  const IRect& r = m_layout.plot;
  const int32_t y0 = r.bottom;
  const double pp = a.pixelsPerDivision;
  const int32_t n = a.divisions;
  p.setPen(SolidPen(2, a.axisColour));
  p.drawLine(r.left, y0, r.right, y0);
  if (a.majorTicks) {
    for (int32_t x : MajorTicks(r.left, pp, n)) p.drawLine(x, y0, x, y0 + 5);
    if (a.minorTicks)
      for (int32_t x : XMinorTicks(r, pp, n)) p.drawLine(x, y0, x, y0 + 2);
  }
  if (a.majorTicks || a.minorTicks) {
    const int32_t h = BeginLabels(p, a.labelFontFace, a.labelFontHeight, a.labelColour, L.step,
                                  L.plain ? nullptr : &a.labelPrecision);
    // exponent holds only for ladder labels whose step needs exponents. Those drop the mantissa by
    // half a line and put the exponent above its right half.
    const bool exponent = !L.plain && LabelUsesExponent(L.step);
    const int32_t bottom = a.band.bottom;
    std::vector<AxisText> labels;
    int32_t widest = 0;
    for (int32_t i = 0; i <= n; ++i) {
      const double value = L.offset + i * L.step;
      labels.push_back(L.plain ? AxisText{FormatFixed(value, a.labelFieldWidth, a.labelPrecision), {}}
                               : FormatAxisLabel(value, a.ladderIndex, a.labelFieldWidth, a.labelPrecision));
      // Only plain labels are measured, because only they thin out by stride.
      if (L.plain) widest = std::max(widest, TextWidth(p, labels.back().mantissa));
    }
    // Plain labels (any width) thin out where they would run into each other.
    const int32_t stride = L.plain ? LabelStride(widest, TextWidth(p, "0"), pp, n) : 1;
    const int32_t half = TruncPixel(stride * pp / 2);
    for (int32_t i = 0; i <= n; i += stride) {
      const int32_t xi = TruncPixel(r.left + i * pp);
      const AxisText& t = labels[static_cast<size_t>(i)];
      if (!exponent) {
        p.drawText(QRect(xi - half, y0 + 2, 2 * half, bottom - y0 - 2),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, ToQString(t.mantissa));
        continue;
      }
      const int32_t w = TextWidth(p, t.mantissa);
      p.drawText(QRect(xi - half, y0 + 2 + h / 2, 2 * half, bottom - y0 - 2 - h / 2), Qt::AlignHCenter | Qt::AlignTop,
                 ToQString(t.mantissa));
      if (!t.exponent.empty())
        p.drawText(QRect(xi + w / 2, y0 + 2, w / 2 + TextWidth(p, t.exponent), bottom - y0 - 2),
                   Qt::AlignLeft | Qt::AlignTop, ToQString(t.exponent));
    }
  }
  int32_t zx = 0;
  // The line needs the axis flag, the scale's xZeroLine and zero inside the range.
  if (a.zeroLine && L.xZeroLine && XZeroLine(r, L.offset, L.step, n, &zx)) {
    p.setPen(DottedPen(kWhite));
    p.drawLine(zx, r.top, zx, r.bottom);
  }
  if (a.captionShown && !a.caption.empty()) {
    const int32_t bh = a.band.Height();
    p.setFont(MakeFont(a.captionFontFace, std::min(a.captionFontHeight, bh / 3), 600));
    p.setPen(QColorFromColorRef(a.labelColour));
    const int32_t h2 = TextHeight(p);
    // The caption is centred two thirds of the way down the band, with its height capped at a
    // third of the band.
    const int32_t mid = y0 + (2 * bh) / 3 + 2;
    p.drawText(QRect(r.left, mid - h2 / 2, r.Width(), 2 * (h2 / 2)), Qt::AlignCenter | Qt::TextSingleLine,
               ToQString(a.caption));
  }
  return true;
}

bool AdvPlot::DrawTitle(QPainter& p) {
  if (!m_title.visible) return true;
  // The corner lines are measured first because the title shares their rows.
  const std::array<CornerLine, 6> corners = CornerLines(p);
  const int32_t bh = m_title.band.Height();
  p.setFont(MakeFont(m_title.fontFace, std::min(m_title.fontHeight, bh / 2), 100));
  p.setPen(QColorFromColorRef(m_title.colour));
  const int32_t cy = TextHeight(p);
  const int32_t top = bh / 2 - cy / 2;
  const int32_t W = m_layout.client.Width();
  // Centred, or moved aside just far enough to keep clear of the read-outs
  // beside it, where there is room between them.
  const int32_t tw = TextWidth(p, m_title.text);
  int32_t from = 0, to = W;
  // rows spans the title's text height centred in the band; only corner lines that cross it limit
  // the title.
  const QRect rows(0, top, W, (bh - bh / 2 + cy / 2) - top);
  for (const CornerLine& c : corners) {
    if (c.extent.isEmpty() || c.side == 0 || !c.extent.intersects(rows)) continue;
    // Left lines push from past their right edge, and right lines pull to before their left edge,
    // each with a gap of half a line.
    if (c.side < 0) from = std::max(from, c.extent.right() + 1 + cy / 2);
    if (c.side > 0) to = std::min(to, c.extent.left() - cy / 2);
  }
  const int32_t centred = (W - tw) / 2;
  // With W 400, tw 100 and cy 20, centred is 150. A left line ending at 180 gives from 191, so x =
  // clamp(150, 191, 300) = 191. When the gap is narrower than the title, the title stays centred.
  const int32_t x = to - from >= tw ? std::clamp(centred, from, to - tw) : centred;
  // A moved title gets a box of its own width so that AlignCenter does not centre it again.
  const QRect box = x == centred ? rows : QRect(x, top, tw, rows.height());
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, ToQString(m_title.text));
  return true;
}

bool AdvPlot::DrawTracesXor(QImage& frame, const IRect& plot, const NextTrace& next) {
  // The raster is made on first use and kept; a raster failure stops the drawing and fails the
  // frame.
  if (!m_traceRaster) m_traceRaster = std::make_unique<TraceRaster>();
  TraceGeometry g;
  QPen pen;
  while (next(&g, &pen))
    if (!m_traceRaster->Draw(frame, plot, g, pen)) return false;
  return true;
}

bool AdvPlot::DrawTracks(QPainter&, QImage& frame, const IRect& plot) {
  if (m_waveMng == nullptr || plot.Width() <= 0 || plot.Height() <= 0) return true;
  // One point slot per plot column; xmin and xmax give GetPlotPoints the visible X range.
  plotpoints pts(plot.Width());
  pts.xmin = m_xAxis.minimum;
  pts.xmax = m_xAxis.maximum;
  const std::vector<std::string> names = m_waveMng->TrackNames();
  size_t i = 0;
  return DrawTracesXor(frame, plot, [&](TraceGeometry* g, QPen* pen) {
    while (i < names.size()) {
      lineattribute attr;
      if (!m_waveMng->GetPlotPoints(names[i++], &pts, &attr)) continue;
      const COLORREF colour = MixColorRef(static_cast<COLORREF>(attr.colour), m_gridColour, m_gridAlpha);
      // A track with an axis above 0 is mapped on the right axis, any other track on the left.
      const YAxisInfo& axis = attr.axis > 0 ? m_rightAxis : m_leftAxis;
      *g = BuildTraceGeometry(pts, plot, axis.minimum, axis.maximum);
      *pen = MakeWinPen(attr.penStyle, attr.width, colour);
      return true;
    }
    return false;
  });
}

bool AdvPlot::DrawLegendShadow(QPainter& p) {
  if (!m_legendShown || !m_legendFilled) return true;
  const QColor c = QColorFromColorRef(LegendShadowColour(m_backColour, m_legendColour));
  // The shadow is the legend rectangle moved 2 pixels right and down.
  p.fillRect(ToQRect(m_layout.legend).translated(2, 2), c);
  return true;
}

bool AdvPlot::DrawLegend(QPainter& p) {
  std::string name = CurrentTrace();
  if (name.empty() || !m_legendShown) return true;
  const IRect& lg = m_layout.legend;
  if (m_legendFilled) p.fillRect(ToQRect(lg), QColorFromColorRef(m_legendColour));
  p.setFont(MakeFont("Times New Roman", 15, 100));
  const QFontMetrics fm(p.font());
  // The two entries sit at one third and two thirds of the legend's height.
  const int32_t s = lg.Height() / 3, W = lg.Width();
  const std::string first = name;
  // At most two tracks are shown: the current one, then the next visible one. The loop stops early
  // when that name is empty or equals the first.
  for (int k = 1; k <= 2; ++k) {
    const int32_t y = lg.top + k * s;
    const QString label = ToQString(m_waveMng->GetTrackLabel(name));
    const COLORREF colour = static_cast<COLORREF>(m_waveMng->GetTrackColor(name));
    const int32_t cx = fm.horizontalAdvance(label), cy = fm.height();
    p.setPen(MakeWinPen(m_waveMng->GetTrackPenStyle(name), 1, colour));
    p.drawLine(lg.right - W / 5 - cx, y, lg.left + W / 10, y);
    const QRect box(lg.right - W / 10 - cx, y - cy / 2, cx, 2 * (cy / 2));
    p.fillRect(box, QColorFromColorRef(colour));
    p.setPen(QColorFromColorRef(kBlack));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
    name = m_waveMng->GetNextVisibleTrackName();
    if (name.empty() || name == first) break;
  }
  return true;
}

std::string AdvPlot::ShownTitle() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return m_title.visible ? m_title.text : std::string();
}

std::vector<std::string> AdvPlot::ShownReadouts() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  std::vector<std::string> texts;
  // As DrawCornerTexts: nothing shows while every first line is empty.
  if (m_topLeft.empty() && m_topRight.empty() && m_topCenter.empty()) return texts;
  // Listed left, centre, right, then the second lines in the same order; empty texts are left out.
  for (const std::string* t : {&m_topLeft, &m_topCenter, &m_topRight, &m_topLeft2, &m_topCenter2, &m_topRight2})
    if (!t->empty()) texts.push_back(*t);
  return texts;
}

std::array<AdvPlot::CornerLine, 6> AdvPlot::CornerLines(QPainter& p) {
  std::array<CornerLine, 6> lines{};
  // All six lines stay empty while the three first lines are empty, even when second lines are
  // set.
  if (m_topLeft.empty() && m_topRight.empty() && m_topCenter.empty()) return lines;
  p.setFont(MakeFont("Times New Roman", m_cornerTextHeight, 100));
  const int32_t h = TextHeight(p), W = m_layout.client.Width();
  auto width = [&p](const std::string& t) { return t.empty() ? 0 : TextWidth(p, t); };
  // The second lines sit under their first lines; the right lines move down
  // while they would run into the left ones.
  const int32_t r = h * RightCornerShift({width(m_topLeft), width(m_topLeft2)},
                                         {width(m_topRight), width(m_topRight2)}, W, h);
  // r is RightCornerShift's result times the line height, so right lines move down by whole lines.
  auto line = [&](const std::string& text, int32_t top, int side) {
    const int32_t w = width(text);
    const int32_t x = side < 0 ? 2 : side > 0 ? W - 2 - w : (W - w) / 2;
    const QRect rect = side < 0 ? QRect(2, top, W - 2, h) : side > 0 ? QRect(0, top, W - 2, h) : QRect(0, top, W, h);
    const int align = side < 0 ? Qt::AlignLeft : side > 0 ? Qt::AlignRight : Qt::AlignHCenter;
    // extent is the text's own box, empty for empty text; DrawTitle uses it to keep clear of these
    // lines.
    return CornerLine{&text, rect, align, text.empty() ? QRect() : QRect(x, top, w, h), side};
  };
  // Fixed order: left, left2, right, right2, centre, centre2. Side is -1 for left, 1 for right and
  // 0 for centre, and second lines sit one line height lower.
  lines = {line(m_topLeft, 2, -1),         line(m_topLeft2, h + 2, -1),  line(m_topRight, r + 2, 1),
           line(m_topRight2, r + h + 2, 1), line(m_topCenter, 2, 0),      line(m_topCenter2, h + 2, 0)};
  return lines;
}

bool AdvPlot::DrawCornerTexts(QPainter& p) {
  const std::array<CornerLine, 6> lines = CornerLines(p);
  p.setPen(QColorFromColorRef(m_cornerColour));
  for (const CornerLine& c : lines)
    if (c.text && !c.text->empty())
      p.drawText(c.rect, c.align | Qt::AlignTop | Qt::TextDontClip, ToQString(*c.text));
  return true;
}

bool AdvPlot::DrawSelection(QPainter& p, QImage& frame) {
  if (!m_selectMode) return true;
  const IRect& r = m_layout.plot;
  const QColor line = QColorFromColorRef(m_selectLineColour);
  p.setPen(MakeWinPen(1, 1, m_selectLineColour));
  p.setBrush(line);
  auto tri = [&p](int x1, int y1, int x2, int y2, int x3, int y3) {
    const QPoint pts[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    p.drawPolygon(pts, 3);
  };
  // Equal ends draw a single marker line with a triangle at each end; otherwise two edge lines
  // with triangles pointing into the band, and the band is XORed with the fill colour.
  if (m_selectStartX == m_selectEndX) {
    const int32_t x = m_selectStartX;
    p.drawLine(x, r.top, x, r.bottom);
    tri(x - 5, r.top, x + 5, r.top, x, r.top + 5);
    tri(x - 5, r.bottom, x + 5, r.bottom, x, r.bottom - 5);
    return true;
  }
  const int32_t x1 = std::min(m_selectStartX, m_selectEndX), x2 = std::max(m_selectStartX, m_selectEndX);
  p.drawLine(x1, r.top, x1, r.bottom);
  tri(x1, r.top, x1 + 5, r.top, x1, r.top + 5);
  tri(x1, r.bottom, x1 + 5, r.bottom, x1, r.bottom - 5);
  p.drawLine(x2, r.top, x2, r.bottom);
  tri(x2, r.top, x2 - 5, r.top, x2, r.top + 5);
  tri(x2, r.bottom, x2 - 5, r.bottom, x2, r.bottom - 5);
  // The band: the fill colour combined by exclusive-or.
  QImage band(frame.size(), QImage::Format_RGB32);
  if (band.isNull()) return false;
  // The scratch image has the frame's size and is placed at 0,0, so its pixels line up with the
  // frame; it is black outside the band.
  const IRect area{x1, r.top, x2, r.bottom};
  band.fill(Qt::black);
  {
    QPainter bp(&band);
    bp.fillRect(ToQRect(area), QColorFromColorRef(m_selectFillColour));
  }
  XorInto(frame, band, area, 0, 0);
  return true;
}

void AdvPlot::DrawReadoutMark(QPainter& p, int32_t x, int32_t y) {
  p.setPen(SolidPen(1, m_crossColour));
  p.drawLine(x - 3, y - 3, x + 4, y + 4);
  p.drawLine(x + 3, y - 3, x - 4, y + 4);
}

void AdvPlot::BeginReadoutLines(QPainter& p, const std::string& name, ReadoutPoint* out) {
  const int32_t bandH = m_xAxis.band.Height();
  // The line height is the read-out font height, capped at two fifths of the X-axis band. The
  // bottom is a sixth of the band above the client's bottom, and callers put X one line above Y.
  out->lineHeight = std::min(m_readoutFontHeight, (2 * bandH) / 5);
  out->width = m_layout.client.Width();
  out->bottom = m_layout.client.Height() - bandH / 6;
  p.setFont(MakeFont("Times New Roman", out->lineHeight, 100));
  p.setPen(QColorFromColorRef(static_cast<COLORREF>(m_waveMng->GetTrackColor(name))));
}

bool AdvPlot::BeginTrackReadout(QPainter& p, const std::string& name, ReadoutPoint* out) {
  const IRect& r = m_layout.plot;
  const YAxisInfo& axis = m_waveMng->GetTrackAxis(name) > 0 ? m_rightAxis : m_leftAxis;
  // The pointer row becomes a value on the track's own axis. SnapToTrackPoint may move both column
  // and value; without a snap the caller draws nothing.
  double v = ValueAtRow(m_pointerY, axis.minimum, axis.maximum, r);
  int32_t column = m_pointerX - r.left;
  if (!m_waveMng->SnapToTrackPoint(name, &column, &v)) return false;
  int32_t y = 0;
  // The mark is drawn only when ReadoutY places the value inside the plot.
  if (ReadoutY(v, axis.minimum, axis.maximum, r, &y)) DrawReadoutMark(p, r.left + column, y);
  out->axis = &axis;
  out->column = column;
  out->value = v;
  // The column becomes X in proportion: minimum 0, maximum 100, width 500 and column 250 give 50.
  // A zero width gives the minimum.
  out->x = r.Width() > 0 ? m_xAxis.minimum + (m_xAxis.maximum - m_xAxis.minimum) * column / r.Width()
                         : m_xAxis.minimum;
  BeginReadoutLines(p, name, out);
  return true;
}

bool AdvPlot::DrawTrackReadout(QPainter& p) {
  if (m_waveMng == nullptr) return true;
  const std::string name = CurrentTrace();
  // Draws only when the pointer has moved since the last read-out. The position is stored before
  // the snap, so a failed snap is tried again only after the pointer moves.
  if (name.empty() || !m_trackMode || (m_pointerX == -1 && m_pointerY == -1) ||
      (m_pointerX == m_lastPointerX && m_pointerY == m_lastPointerY))
    return true;
  m_lastPointerX = m_pointerX, m_lastPointerY = m_pointerY;
  ReadoutPoint rp;
  if (!BeginTrackReadout(p, name, &rp)) return true;
  const int32_t c = rp.lineHeight, W = rp.width, B = rp.bottom;
  const AxisText xl = FormatReadout('X', rp.x, m_xAxis.ladderIndex, m_xAxis.labelFieldWidth, m_xAxis.labelPrecision);
  const AxisText yl = FormatReadout('Y', rp.value, rp.axis->ladderIndex, rp.axis->labelFieldWidth,
                                    rp.axis->labelPrecision);
  DrawExponentText(p, xl, W / 100, B - 2 * c, W, B - c);
  DrawExponentText(p, yl, W / 100, B - c, W, B);
  return true;
}
