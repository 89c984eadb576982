/*
 * Helpers for the oscilloscope's GUI tests, shared through ScopeFixture.h. They build the
 * application's instrument parts, write filter fixture files, click tabs and run the Qt event loop
 * until a condition holds, measure a trace's pixels in a rendered plot, and read the pipeline's
 * subscriber list under its lock. SineSource feeds sample blocks to the frame's sink as a source
 * would, and NoticeRecorder copies the analysis-state messages a pane receives. ScopeTest::SetUp
 * clears saved settings, then starts the application from Parts() and opens the oscilloscope tab.
 * TearDown closes the main frame before it destroys the application.
 */
#include "ScopeFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "TestEnv.h"
#include "dsp/CBasicFilter.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/DockPane.h"
#include "plot/AdvPlot.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqChildFrm.h"
#include "scope/CSbqDoc.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqView.h"
#include "scope/SbqInstrumentParts.h"
#include "wavedata/WaveUpdateMsg.h"

namespace {

// A view whose only behaviour is to give its document the title passed in, once the view is first
// updated.
class TitledView : public CView {
 public:
  explicit TitledView(const char* title) : m_title(QString::fromUtf8(title)) {}
  void OnInitialUpdate() override {
    CView::OnInitialUpdate();
    GetDocument()->SetTitle(m_title);
  }

 private:
  QString m_title;
};

}  // namespace

// jlyView is set after SetOscilloscopeParts, so this view replaces any jlyView that call sets.
InstrumentParts FullScopeParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CMDIChildWnd>;
  p.hsfView = [] { return new TitledView("函数发生器"); };
  SetOscilloscopeParts(&p);
  p.jlyView = [] { return new TitledView("数据记录仪"); };
  return p;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// d.fdd is a real FIR serialization minus its last 8 bytes, so it starts like a valid file but
// ends early: a 40-byte serialization gives a 32-byte file.
std::string FilterFixtureFolder() {
  const std::string dir = testenv::makeTempDir("filters");
  CFirFilter fir;
  EXPECT_TRUE(fir.SetDesign(1, 2, 8000, {1000, 2000, 0, 0}, {0.5, 0.25, 0.125}));
  EXPECT_TRUE(fir.Save(dir + "/a.fdd"));
  CIirFilter iir;
  EXPECT_TRUE(iir.SetDesign(1, 1, 0, 8000, {1, 2, 3, 4, 5, 6}, 2.0, 1, {0, 0.5, 0.5}, {0, -0.2, 1}));
  EXPECT_TRUE(iir.Save(dir + "/b.fdd"));
  WriteBytes(dir + "/c.fdd", {'X', 'Y', 'Z', 0, 0, 0});
  std::vector<uint8_t> cut = fir.Serialize();
  cut.resize(cut.size() - 8);
  WriteBytes(dir + "/d.fdd", cut);
  WriteBytes(dir + "/e.txt", {'1'});
  return dir;
}

// Clicks the centre of the tab at index 1 of the main frame's tab bar.
void ClickScopeTab(CMainFrame* f) {
  QTest::mouseClick(f->GetTabBar(), Qt::LeftButton, {}, f->GetTabBar()->tabRect(1).center());
}

void Pump(int ms) { QTest::qWait(ms); }

// Searches every tab bar under frame for the first tab whose text matches exactly; if none
// matches, nothing is clicked.
void ShowPaneTab(QWidget* frame, const QString& title) {
  for (QTabBar* bar : frame->findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == title) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        Pump();
        return;
      }
}

// Polls done between 20 ms pumps and checks it once more after the deadline, so a condition that
// the last pump made true still counts; with ms of 0 it checks once.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (done()) return true;
    Pump(20);
  }
  return done();
}

// Only pixels of exactly this colour inside the plot rectangle and outside the legend count.
// Horizontal results are fractions of the width from the left edge. Vertical results are fractions
// of the height above or below the middle line: with top 0, height 100 and the highest pixel at y
// 10, above is (50 - 10) / 100 = 0.4. If no pixel matches, pixels stays 0 and left comes out as 1
// while right is 0. A failed render returns the default extent.
TraceExtent ExtentOf(AdvPlot* plot, QRgb colour) {
  QImage frame;
  TraceExtent e;
  if (!plot->RenderFrame(&frame)) return e;
  const IRect r = plot->PlotRect(), legend = plot->LegendRect();
  int minX = r.right, maxX = r.left, minY = r.bottom, maxY = r.top;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (x >= legend.left && x < legend.right && y >= legend.top && y < legend.bottom) continue;
      if (frame.pixel(x, y) != colour) continue;
      ++e.pixels;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  const double w = r.Width(), h = r.Height(), mid = r.top + h / 2;
  e.left = (minX - r.left) / w;
  e.right = (maxX - r.left) / w;
  e.above = (mid - minY) / h;
  e.below = (maxY - mid) / h;
  return e;
}

std::string Readouts(AdvPlot* plot) {
  return plot->GetReadoutTopLeft() + " | " + plot->GetReadoutTopLeft2() + " | " + plot->GetReadoutTopRight() + " | " +
         plot->GetReadoutTopRight2();
}

// An empty right or right2 is not compared; both left readouts must always match.
bool WaitForReadouts(AdvPlot* plot, const std::string& left, const std::string& left2, const std::string& right,
                     const std::string& right2, int ms) {
  return PumpUntil(
      [&] {
        return plot->GetReadoutTopLeft() == left && plot->GetReadoutTopLeft2() == left2 &&
               (right.empty() || plot->GetReadoutTopRight() == right) &&
               (right2.empty() || plot->GetReadoutTopRight2() == right2);
      },
      ms);
}

// Copies the matching subscribers while holding the manager lock, so the list is not read while
// the pipeline changes it.
std::vector<HeldSubscription> SubscriptionsOf(SbqCalCenterMng& pipeline, const void* user) {
  std::vector<HeldSubscription> out;
  pipeline.Lock();
  for (const FilteredSubscriber& s : pipeline.GetFilterCenter().Subscribers())
    if (s.user == user) out.push_back({s.key, s.filter});
  pipeline.Unlock();
  return out;
}

size_t ConsumerCount(SbqCalCenterMng& pipeline) {
  pipeline.Lock();
  const size_t n = pipeline.GetFilterCenter().Subscribers().size();
  pipeline.Unlock();
  return n;
}

// Waits up to 10 s for the processed-block count to pass its value from before the submit; the
// test fails if it never does.
void SubmitAndWait(SbqCalCenterMng& pipeline, WaveUpdateMsg& msg) {
  const int64_t before = pipeline.ProcessedBlocks();
  ASSERT_TRUE(pipeline.SubmitBlock(msg));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pipeline.ProcessedBlocks() == before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(pipeline.ProcessedBlocks(), before);
  // The dispatch ran under the manager lock: taking it orders what the consumers wrote before what is read.
  pipeline.Lock();
  pipeline.Unlock();
}

// Sample i is round(peak·sin(2π·frequency·i/rate)); with frequency = rate/4 the samples run 0,
// peak, 0, -peak.
SineSource::SineSource(double peak, double frequency, int32_t rate, int32_t count) : m_rate(rate) {
  m_samples.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    m_samples[static_cast<size_t>(i)] =
        static_cast<int32_t>(std::lround(peak * std::sin(2 * M_PI * frequency * i / rate)));
}

// Both channels carry the same samples and sequence number; the sequence goes up once per call,
// not once per channel.
void SineSource::Deliver(CSbqMainFrm* frame, bool twoChannels) {
  WaveUpdateMsg msg;
  const int32_t n = static_cast<int32_t>(m_samples.size());
  msg.AddInfo(m_sequence, 1, n, sampletype::Int32Live, m_samples.data(), m_rate);
  if (twoChannels) msg.AddInfo(m_sequence, 2, n, sampletype::Int32Live, m_samples.data(), m_rate);
  ++m_sequence;
  CSbqMainFrm::OnWaveUpdate(frame, &msg);
}

// Parented to the pane, so the recorder is destroyed with it.
NoticeRecorder::NoticeRecorder(DockPane* pane) : QObject(pane) { pane->installEventFilter(this); }

// Copies the state that lParam points to when the message arrives, then passes the event on so the
// pane still handles it.
bool NoticeRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (WinMessage* m = AsWinMessage(event); m && m->message() == WM_ANALYSIS_VIEW_STATE)
    notices.push_back({reinterpret_cast<const void*>(m->wParam), *reinterpret_cast<AnalysisViewState*>(m->lParam)});
  return QObject::eventFilter(watched, event);
}

void ScopeTest::SetUp() {
  QDir(QString::fromStdString(testenv::configHome()) + "/tamsordianzi").removeRecursively();
  app = std::make_unique<CVelmApp>(Parts());
  ASSERT_TRUE(app->InitInstance());
  mainFrame = app->m_pMainFrame;
  ClickScopeTab(mainFrame);
  ASSERT_NE(Frame(), nullptr);
}

// The frame is closed only if the application still has one.
void ScopeTest::TearDown() {
  if (app->m_pMainFrame) app->m_pMainFrame->close();
  app.reset();
  QDir(QDir::homePath() + "/Quivarel").removeRecursively();
}

void ScopeTest::ShowPaneTab(const QString& title) { ::ShowPaneTab(Frame(), title); }

// Returns null when the oscilloscope frame is absent.
CSbqBoxingView* ScopeTest::WaveformView() const {
  return Frame() ? Frame()->m_viewsMng.FindWaveformView() : nullptr;
}
