#pragma once
// The chart control of every instrument view: a plot area with grid, a left
// ("CH1") and a right ("CH2") Y axis, a bottom X axis, title, legend, six
// corner texts, an optional selected X interval and a cross-hair read-out,
// and one trace per visible track of its track registry.
//
// Painting builds one frame image of the client size under the control's
// lock and shows it in one transfer; traces are drawn one at a time on a
// black scratch image, clipped to the plot area, and combined with the frame
// by exclusive-or. Views on data threads hold Lock() while they write an axis
// range or a read-out text and may call Invalidate() from any thread; the
// lock is re-entrant, so the read-out setters may be called under it.
//
// Variants replace DrawYAxes, DrawXAxis, DrawTracks and DrawTrackReadout and
// reuse the helpers below; OnFrameFinished sees every complete frame.

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ColorRef.h"
#include "plot/PlotLayout.h"
#include "plot/PlotRecords.h"
#include "plot/PlotMouse.h"
#include "plot/PlotRanges.h"

class QPainter;
class TraceRaster;
class WaveMng;
struct AxisText;
struct TraceGeometry;

class AdvPlot : public QWidget {
  Q_OBJECT

 public:
  explicit AdvPlot(QWidget* parent = nullptr);
  ~AdvPlot() override;

  // The registry whose tracks the plot shows; not owned, must outlive the plot.
  void SetWaveMng(WaveMng* registry) { m_waveMng = registry; }
  WaveMng* GetWaveMng() const { return m_waveMng; }

  void SetGrid(float alpha, bool shown, COLORREF colour, int32_t penStyle);
  void SetBackColor(COLORREF colour);
  void ShowLegend(bool shown);
  void SetTitle(const std::string& text, bool redraw);
  void SetLeftCaption(const std::string& text, bool redraw);
  void SetRightCaption(const std::string& text, bool redraw);
  void SetBottomCaption(const std::string& text, bool redraw);
  // The corner texts; these take the lock and may be called from data threads.
  void SetReadoutTopLeft(const std::string& text, bool redraw);
  void SetReadoutTopLeft2(const std::string& text, bool redraw);
  void SetReadoutTopRight(const std::string& text, bool redraw);
  void SetReadoutTopRight2(const std::string& text, bool redraw);
  void SetReadoutTopCenter(const std::string& text, bool redraw);
  // The corner read-outs as they stand (a copy, taken under the lock).
  std::string GetReadoutTopLeft();
  std::string GetReadoutTopLeft2();
  std::string GetReadoutTopRight();
  std::string GetReadoutTopRight2();
  std::string GetReadoutTopCenter();
  void SetYCaptionFontHeight(int32_t height);
  void SetXCaptionFontHeight(int32_t height);
  void SetYLabelColor(COLORREF colour);
  void SetTitleFontHeight(int32_t height);
  void ShowRightAxis(bool shown);
  void SetXZeroLine(bool on) { m_xAxis.zeroLine = on; }

  // The open-hand hover cursor and the closed-hand drag cursor.
  bool LoadCursors();
  const QCursor* HoverCursor() const { return m_cursorsLoaded ? &m_hoverCursor : nullptr; }
  const QCursor* DragCursor() const { return m_cursorsLoaded ? &m_dragCursor : nullptr; }

  // A rounded range of `divisions` divisions holding a..b; see ComputeNiceRange.
  // Views write an axis's range with it while holding Lock().
  static bool NiceRange(double* outMin, double* outMax, int32_t* outIndex, int32_t divisions, double a, double b);

  // The control's lock (re-entrant). Lock order: this, then the registry's.
  std::recursive_mutex& Lock() { return m_lock; }
  YAxisInfo& LeftAxis() { return m_leftAxis; }
  YAxisInfo& RightAxis() { return m_rightAxis; }
  XAxisInfo& XAxis() { return m_xAxis; }
  TitleInfo& Title() { return m_title; }
  const PlotLayout& Layout() const { return m_layout; }
  IRect PlotRect() const { return m_layout.plot; }
  IRect LegendRect() const { return m_layout.legend; }

  // The texts the plot shows, for accessibility tools: the title (empty when
  // hidden) and the read-outs at the top, line by line, left to right. Take
  // the lock.
  std::string ShownTitle();
  std::vector<std::string> ShownReadouts();

  // Repaint the whole window or a part of it. From any thread: requests from
  // other threads are queued to the UI thread and merged into one repaint.
  void Invalidate();
  void InvalidateRect(const IRect& r);

  // Paints one complete frame of the client size, as the screen would show
  // it; false (frame untouched) when a step failed. Takes the lock.
  bool RenderFrame(QImage* frame);
  // The last complete frame shown (null before the first paint).
  QImage LastFrame() const { return m_lastFrame; }

  // ---- Interaction (AdvPlotInput.cpp): ranges, modes, mouse, keys, snapshot.
  // Every range change takes the lock; "redraw" invalidates when something changed.
  virtual void SetXRange(double minimum, double maximum, bool snapUp, bool redraw);
  void GetXRange(double* minimum, double* maximum);
  void ScrollX(double dx);
  virtual void MoveLeft(int32_t count, bool redraw);
  virtual void MoveRight(int32_t count, bool redraw);
  virtual void MoveYUp(bool leftAxis, bool redraw);
  virtual void MoveYDown(bool leftAxis, bool redraw);
  void MoveUp();
  void MoveDown();
  virtual void ZoomToSelection(bool redraw);
  virtual void ZoomInX(bool redraw);
  virtual void ZoomOutX(bool redraw);
  virtual void ZoomInXAtPoint(bool redraw);
  virtual void ZoomOutXAtPoint(bool redraw);
  virtual void ZoomInXCentred(bool redraw);
  virtual void ZoomOutXCentred(bool redraw);
  virtual void ZoomInY(bool leftAxis, bool redraw);
  virtual void ZoomOutY(bool leftAxis, bool redraw);
  virtual void ZoomInYCentred(bool leftAxis, bool redraw);
  virtual void ZoomOutYCentred(bool leftAxis, bool redraw);
  void ZoomInYActive();
  void ZoomOutYActive();
  // The wheel's zoom over the plot area: X one step about the last click.
  virtual void WheelZoomPlot(bool in);
  virtual bool CanSelectRange() const { return true; }
  void SetSelectMode(bool on);
  void SetTrackMode(bool on);
  void SetDragMode(bool on);
  bool GetSelectMode() const { return m_selectMode; }
  bool GetTrackMode() const { return m_trackMode; }
  bool GetDragMode() const { return m_dragMode; }
  int32_t SelectionStartX() const { return m_selectStartX; }
  int32_t SelectionEndX() const { return m_selectEndX; }
  // Writes the next complete frame to `path` as a BMP file (path used as given).
  void RequestSnapshot(const std::string& path);
  bool SnapshotPending() const { return m_snapshotPending; }

 protected:
  // Paint steps. Each draws into the frame and returns false only when a
  // drawing object could not be made, which ends the paint.
  virtual bool DrawYDragHints(QPainter& p);
  virtual bool DrawYAxes(QPainter& p);
  virtual bool DrawXDragHint(QPainter& p);
  virtual bool DrawXAxis(QPainter& p);
  virtual bool DrawTracks(QPainter& p, QImage& frame, const IRect& plot);
  virtual bool DrawTrackReadout(QPainter& p);
  // Called on the UI thread after a complete frame was shown, outside the lock.
  // The base writes a requested snapshot here; variants that replace it call it.
  virtual void OnFrameFinished(const QImage& frame);
  // Writes a requested snapshot of the frame (outside the lock) and reports a failure.
  void WritePendingSnapshot(const QImage& frame);

  // The ladder indices the zooms may reach (the oscilloscope bounds its own).
  virtual LadderBounds XZoomBounds() const { return {}; }
  virtual LadderBounds YZoomBounds() const { return {}; }
  // Shift as the keyboard holds it now (menu commands have no event).
  bool ShiftHeldNow() const;
  // The X range and index as one value; call with the lock held.
  AxisRange XRangeLocked();
  void StoreXRange(const AxisRange& r);
  // The X division nearest the last left press.
  int32_t LastClickDivision() const;
  PlotMouse& Mouse();
  void InitInteraction();
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  // ---- end of interaction

  // Helpers for the steps and the variants.
  static QFont MakeFont(const std::string& face, int32_t height, int32_t weight);
  static QRect ToQRect(const IRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
  static QString ToQString(const std::string& s) { return QString::fromStdString(s); }
  static int32_t TextWidth(QPainter& p, const std::string& s);
  // Draws a mantissa and its exponent raised by half a line, left-aligned at
  // (x, top); returns the width drawn.
  static int32_t DrawExponentText(QPainter& p, const AxisText& t, int32_t x, int32_t top, int32_t right,
                                  int32_t bottom);
  // Sets the label font and colour; plain labels recompute *precision from
  // the step (unless precision is null). Returns the text height.
  static int32_t BeginLabels(QPainter& p, const std::string& face, int32_t height, COLORREF colour, double step,
                             int32_t* precision);
  // What an axis's labels show: the label value at the axis's minimum and per
  // division, and whether they are plain fixed-point numbers (one line each,
  // centred on their row) instead of mantissa and raised exponent.
  struct AxisLabelScale {
    double offset = 0;
    double step = 0;
    bool plain = false;
    bool xZeroLine = true;  // the X axis draws its zero line when it is switched on
  };
  // The label scale of an axis at this paint. Variants that label in their
  // own units return theirs and may set the axis's caption and label
  // precision here; the base labels the axis's own values.
  virtual AxisLabelScale YLabelScale(YAxisInfo& axis);
  virtual AxisLabelScale XLabelScale(XAxisInfo& axis);
  // Where the read-out of a trace goes: its axis, the pointer's column in the
  // plot snapped to the trace with the value there, the X value of that
  // column, and the two text lines' height, width and bottom.
  struct ReadoutPoint {
    const YAxisInfo* axis = nullptr;
    int32_t column = 0;
    double value = 0;
    double x = 0;
    int32_t lineHeight = 0, width = 0, bottom = 0;
  };
  // Snaps the pointer to the trace `name`, draws the cross there and sets the
  // read-out's font and the trace's colour. False when there is nothing to read.
  bool BeginTrackReadout(QPainter& p, const std::string& name, ReadoutPoint* out);
  // The read-out's X mark at a pixel, in the cross-hair colour.
  void DrawReadoutMark(QPainter& p, int32_t x, int32_t y);
  // The read-out's font and the colour of the trace `name`; sets the text
  // lines' height, width and bottom of *out.
  void BeginReadoutLines(QPainter& p, const std::string& name, ReadoutPoint* out);
  // Draws the traces that `next` yields (false when there are no more), one
  // at a time as on a black scratch of the plot area, clipped to it, each
  // combined with the frame by exclusive-or (see TraceRaster). False when
  // its mask cannot be made.
  using NextTrace = std::function<bool(TraceGeometry* geometry, QPen* pen)>;
  bool DrawTracesXor(QImage& frame, const IRect& plot, const NextTrace& next);
  // One Y axis with ticks, labels, zero line and caption; leftSide mirrors.
  bool DrawOneYAxis(QPainter& p, YAxisInfo& axis, bool leftSide);
  // The arrows of a drag hint in a label rectangle.
  void DrawHintArrows(QPainter& p, const IRect& labelRect, COLORREF hint, bool vertical);
  // frame ^= scratch (RGB bits) over r (frame pixels); the scratch's pixel
  // (0, 0) lies at (scratchX, scratchY) of the frame.
  static void XorInto(QImage& frame, const QImage& scratch, const IRect& r, int32_t scratchX, int32_t scratchY);
  // The current trace of the registry, made the first visible one when empty.
  std::string CurrentTrace();

  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

  // Lays out for a client size that qualifies; keeps the old layout otherwise.
  void ApplyLayout(int32_t width, int32_t height);
  bool RenderSteps(QImage& frame);

  WaveMng* m_waveMng = nullptr;
  QCursor m_hoverCursor, m_dragCursor;
  bool m_cursorsLoaded = false;
  PlotLayout m_layout;
  bool m_laidOut = false;
  bool m_gridShown = true;
  COLORREF m_backColour = 0x000000;
  COLORREF m_gridColour = 0x406040;
  float m_gridAlpha = 1.0f;
  int32_t m_gridPenStyle = 0;
  int32_t m_xDivisions = 10, m_yDivisions = 10;
  YAxisInfo m_leftAxis, m_rightAxis;
  TitleInfo m_title;
  XAxisInfo m_xAxis;
  bool m_legendShown = true;
  bool m_legendFilled = true;
  COLORREF m_legendColour = 0x7F7F7F;
  bool m_shiftHeld = false;
  std::string m_topLeft, m_topLeft2, m_topRight, m_topRight2, m_topCenter, m_topCenter2;
  COLORREF m_cornerColour = 0x00FFFF;
  uint8_t m_cornerTextHeight = 15;
  bool m_selectMode = false;
  COLORREF m_selectLineColour = 0x00FFFF;
  COLORREF m_selectFillColour = 0x127A0A;
  int32_t m_selectStartX = 0, m_selectEndX = 0;
  bool m_selecting = false;
  bool m_trackMode = false;
  bool m_tracking = false;
  COLORREF m_crossColour = 0x6D64FF;
  int32_t m_readoutFontHeight = 15;
  bool m_dragMode = true;
  int32_t m_pointerX = -1, m_pointerY = -1;
  int32_t m_lastPointerX = -1, m_lastPointerY = -1;
  bool m_draggingPlot = false;

 private:
  bool DrawBackgroundAndGrid(QPainter& p);
  // The frame's base (window corners, rounded background, grid) depends on
  // nothing but the inputs below; a frame starts from a copy of the base
  // drawn for the same inputs, drawn anew when any of them differs.
  struct BaseInputs {
    QSize size;
    QRgb window = 0;
    bool laidOut = false, gridShown = false;
    COLORREF back = 0, grid = 0;
    float gridAlpha = 0;
    int32_t gridPenStyle = 0, xDivisions = 0, yDivisions = 0;
    IRect plot;
    double pixelsPerXDivision = 0, pixelsPerYDivision = 0;
    bool operator==(const BaseInputs&) const = default;
  };
  BaseInputs CurrentBaseInputs() const;
  bool DrawBase(QImage& frame);
  bool DrawTitle(QPainter& p);
  bool DrawLegendShadow(QPainter& p);
  bool DrawLegend(QPainter& p);
  bool DrawCornerTexts(QPainter& p);
  // Each corner text's line at this paint (top-left, its second line,
  // top-right, its second line, top-centre, its second line): where it is
  // drawn, its alignment, the extent of its text (empty when not drawn) and
  // its side (-1 left, 1 right, 0 centre). Sets the corner texts' font.
  struct CornerLine {
    const std::string* text = nullptr;
    QRect rect;
    int align = 0;
    QRect extent;
    int side = 0;
  };
  std::array<CornerLine, 6> CornerLines(QPainter& p);
  bool DrawSelection(QPainter& p, QImage& frame);
  void SetBandText(std::string* slot, const std::string& text, bool redraw, const IRect& band);
  void SetCornerText(std::string* slot, const std::string& text, bool redraw);
  void FlushInvalidation();

  std::recursive_mutex m_lock;
  // Interaction state (AdvPlotInput.cpp).
  std::unique_ptr<PlotMouse> m_mouse;
  std::unique_ptr<TraceRaster> m_traceRaster;  // kept between paints
  bool m_snapshotPending = false;
  std::string m_snapshotPath;
  QImage m_lastFrame;
  QImage m_spareFrame;        // the frame before last, drawn into again when nobody holds it (under m_lock)
  QImage m_base;              // the base drawn for m_baseInputs (under m_lock)
  BaseInputs m_baseInputs;
  std::mutex m_invalidLock;   // guards the two below
  QRect m_pendingInvalid;
  bool m_invalidQueued = false;
};
