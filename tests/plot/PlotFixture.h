#pragma once
// A plot of 880 x 480 pixels over a registry of memory tracks whose x is the
// sample index, with access to the control's pointer and mode state.

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "plot/AdvPlot.h"
#include "wavedata/WaveMng.h"

class TestPlot : public AdvPlot {
 public:
  using AdvPlot::AdvPlot;
  void SetPointer(int x, int y) { m_pointerX = x, m_pointerY = y; }
  void SetTracking(bool on) { m_trackMode = on; }
  void SetSelection(bool on, int start, int end) { m_selectMode = on, m_selectStartX = start, m_selectEndX = end; }
  void SetSelectColours(COLORREF line, COLORREF fill) { m_selectLineColour = line, m_selectFillColour = fill; }
  void SetCrossColour(COLORREF c) { m_crossColour = c; }
  void SetLegendColor(COLORREF c, bool filled) { m_legendColour = c, m_legendFilled = filled; }
  void SetCornerTextColor(COLORREF c) { m_cornerColour = c; }
  void SetHover(bool left, bool right, bool x) { m_leftAxis.hovered = left, m_rightAxis.hovered = right, m_xAxis.hovered = x; }
  int frames = 0;

 protected:
  void OnFrameFinished(const QImage&) override { ++frames; }
};

namespace plotfx {

// Adds a visible Float64 track with x = sample index and writes the samples.
bool AddTrack(WaveMng& m, const std::string& name, COLORREF colour, int8_t axis, const std::vector<double>& samples,
              bool visible = true);
std::vector<double> Constant(size_t n, double v);
std::vector<double> Ramp(size_t n, double from, double perSample);

QImage Render(AdvPlot& plot);
QRgb Pixel(const QImage& img, int x, int y);
// Whether a pixel of exactly this colour lies within +-radius of (x, y).
bool NearColour(const QImage& img, int x, int y, COLORREF colour, int radius = 1);
// Pixels of the rectangle that differ from the colour.
int CountOther(const QImage& img, const IRect& r, COLORREF colour);
int CountColour(const QImage& img, const IRect& r, COLORREF colour);

// Qt's own pointer-move and wheel events (dy eighths of a degree, 120 one
// notch away from the user) at (x, y) of the widget, as the window system
// delivers them.
void SendMove(QWidget& w, int x, int y, Qt::MouseButtons held = Qt::NoButton);
void SendWheel(QWidget& w, int x, int y, int dy);

}  // namespace plotfx
