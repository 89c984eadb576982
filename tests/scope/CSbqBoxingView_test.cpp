// The waveform view inside the running oscilloscope frame: what it draws from
// blocks handed to the frame's sink, the subscriptions it holds after any
// sequence of switches, the state copy of a second view and the bitmap save.

#include "scope/CSbqBoxingView.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <sstream>

#include "ScopeFixture.h"
#include "TestEnv.h"
#include "dsp/CBasicFilter.h"
#include "plot/AdvDsoPlot.h"

namespace {

// Waits until the plot has painted a frame with the given read-out.
bool WaitForReadout(AdvPlot* plot, const std::string& topLeft, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (plot->GetReadoutTopLeft() == topLeft) return true;
    Pump(10);
  }
  return false;
}

std::shared_ptr<CBasicFilter> MakeFir(double gain) {
  auto f = std::make_shared<CFirFilter>();
  EXPECT_TRUE(f->SetDesign(0, 1, 48000, {1000, 2000, 0, 0}, {gain, 0.0, 0.0}));
  return f;
}

class BoxingViewTest : public ScopeTest {
 protected:
  void SetUp() override {
    ScopeTest::SetUp();
    ASSERT_NE(WaveformView(), nullptr);
    Frame()->m_calCenterMng.GetTrigger().SetType(TriggerNone);
  }
};

}  // namespace

// A 1 kHz sine of peak 300 at 48 kHz in blocks of 10,000 samples: the CH1
// trace is cyan, spans 10000/48000 s of a 500 ms axis (about 42 % of the
// width) and ±300 of ±500 mV (±30 % of the height); the time base snaps to
// 50 ms per division, the left axis fits to 100 mV per division, and the
// read-outs carry the block's figures and the measured frequency.
TEST_F(BoxingViewTest, DrawsASineAsACyanTraceWithItsAxesAndReadouts) {
  CSbqBoxingView* view = WaveformView();
  AdvDsoPlot* plot = view->GetDsoPlot();
  Frame()->m_viewsMng.EnableCh1();
  SineSource sine(300, 1000, 48000, 10000);
  sine.Deliver(Frame());
  ASSERT_TRUE(WaitForReadout(plot, "CH1: 最大值 300 mV  最小值 -300 mV 峰峰值 600 mV"));
  sine.Deliver(Frame());  // a second block keeps the axes
  Pump(100);
  EXPECT_EQ(plot->GetReadoutTopLeft2(), "频率 1000 Hz");
  EXPECT_EQ(plot->GetReadoutTopRight(), "CH2: 最大值 0 mV 最小值 0 mV 峰峰值 0 mV");
  double x0 = 0, x1 = 0;
  plot->GetXRange(&x0, &x1);
  EXPECT_DOUBLE_EQ(x0, 0.0);
  EXPECT_DOUBLE_EQ(x1, 500e6);
  EXPECT_DOUBLE_EQ(plot->LeftAxis().minimum, -500);
  EXPECT_DOUBLE_EQ(plot->LeftAxis().maximum, 500);

  ASSERT_GT(plot->width(), 300);
  QImage frame;
  ASSERT_TRUE(plot->RenderFrame(&frame));
  EXPECT_EQ(plot->XAxis().caption, "50 ms/格");
  EXPECT_EQ(plot->LeftAxis().caption, "100 mV/格");
  EXPECT_EQ(plot->Title().text, "示波特性");

  const IRect r = plot->PlotRect();
  const IRect legend = plot->LegendRect();
  const QRgb cyan = qRgb(0, 255, 255);
  int minX = r.right, maxX = r.left, minY = r.bottom, maxY = r.top, n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (x >= legend.left && x < legend.right && y >= legend.top && y < legend.bottom) continue;
      if (frame.pixel(x, y) != cyan) continue;
      ++n;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  ASSERT_GT(n, 200);
  const double w = r.Width(), h = r.Height(), mid = r.top + h / 2;
  EXPECT_LE(minX - r.left, 0.02 * w);
  EXPECT_NEAR((maxX - r.left) / w, 10000.0 / 48000.0 / 0.5, 0.02);
  EXPECT_NEAR((mid - minY) / h, 0.30, 0.02);
  EXPECT_NEAR((maxY - mid) / h, 0.30, 0.02);
}

// A block of another length rebuilds the trace and keeps the axes; a block of
// rate 0 or count 0 is dropped; the second channel draws red on the right.
TEST_F(BoxingViewTest, TraceFollowsTheBlockLengthAxesStayAndEmptyBlocksAreDropped) {
  CSbqBoxingView* view = WaveformView();
  AdvDsoPlot* plot = view->GetDsoPlot();
  Frame()->m_viewsMng.EnableCh1();
  SineSource(300, 1000, 48000, 10000).Deliver(Frame());
  ASSERT_TRUE(WaitForReadout(plot, "CH1: 最大值 300 mV  最小值 -300 mV 峰峰值 600 mV"));
  SineSource big(2000, 1000, 48000, 4800);
  big.Deliver(Frame());
  ASSERT_TRUE(WaitForReadout(plot, "CH1: 最大值 2000 mV  最小值 -2000 mV 峰峰值 4000 mV"));
  EXPECT_EQ(view->GetWaveMng().GetTrackLength("CH1"), 4800);
  double x0 = 0, x1 = 0;
  plot->GetXRange(&x0, &x1);
  EXPECT_DOUBLE_EQ(x1, 500e6);
  EXPECT_DOUBLE_EQ(plot->LeftAxis().maximum, 500);

  WaveUpdateMsg empty;
  int32_t one = 5;
  empty.AddInfo(0, 1, 1, sampletype::Int32Live, &one, 0);
  CSbqMainFrm::OnWaveUpdate(Frame(), &empty);
  Pump(100);
  EXPECT_EQ(view->GetWaveMng().GetTrackLength("CH1"), 4800);

  Frame()->m_viewsMng.EnableCh2();
  SineSource(300, 1000, 48000, 10000).Deliver(Frame(), true);
  QTRY_COMPARE_WITH_TIMEOUT(plot->GetReadoutTopRight(), std::string("CH2: 最大值 300 mV  最小值 -300 mV 峰峰值 600 mV"),
                            5000);
  EXPECT_EQ(view->GetWaveMng().GetTrackColor("CH2"), CSbqBoxingView::kCh2Colour);
  EXPECT_EQ(view->GetWaveMng().GetTrackAxis("CH2"), 1);
}

// "波形相加" while both channels run: CH1 and CH2 go, one "合成" trace of
// CH1 + CH2, the top-right read-outs empty; CH1 off keeps it, CH2 off too
// removes it.
TEST_F(BoxingViewTest, CombinedDisplayShowsOneTraceAndSurvivesOneChannelOff) {
  CSbqBoxingView* view = WaveformView();
  AdvDsoPlot* plot = view->GetDsoPlot();
  Frame()->m_viewsMng.EnableCh1();
  Frame()->m_viewsMng.EnableCh2();
  ASSERT_TRUE(view->SetDataSource(4));
  EXPECT_EQ(plot->Title().text, "波形相加");
  SineSource(300, 1000, 48000, 10000).Deliver(Frame(), true);
  ASSERT_TRUE(WaitForReadout(plot, "合成: 最大值 600 mV  最小值 -600 mV 峰峰值 1200 mV"));
  EXPECT_EQ(plot->GetReadoutTopRight(), "");
  EXPECT_EQ(plot->GetReadoutTopRight2(), "");
  WaveMng& tracks = view->GetWaveMng();
  EXPECT_FALSE(tracks.HasTrack("CH1"));
  EXPECT_FALSE(tracks.HasTrack("CH2"));
  EXPECT_EQ(tracks.GetTrackColor("合成"), CSbqBoxingView::kCombinedColour);
  view->DisableCh1();
  EXPECT_TRUE(tracks.HasTrack("合成"));
  EXPECT_EQ(view->GetDataSource(), 4);
  view->DisableCh2();
  EXPECT_FALSE(tracks.HasTrack("合成"));
  EXPECT_FALSE(view->SetDataSource(5));
  EXPECT_FALSE(view->SetDataSource(64));
  EXPECT_EQ(view->GetDataSource(), 4);
}

namespace {

// Read-out (yellow) and title (magenta) pixels, over black or blended with it.
bool IsReadoutInk(QRgb c) { return qGreen(c) > 100 && qBlue(c) < qGreen(c) / 2; }
bool IsTitleInk(QRgb c) { return qBlue(c) > 100 && qGreen(c) < qBlue(c) / 2; }

// The runs of read-out columns on one read-out line of a frame (the middle
// rows of top .. top + h, where the glyphs of the lines above and below do
// not reach), joining runs less than h apart (the spaces inside one text).
std::vector<std::pair<int, int>> TextRuns(const QImage& img, int top, int h) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < img.width(); ++x) {
    bool ink = false;
    for (int y = top + h / 4; y < top + h - h / 4 && !ink; ++y) ink = IsReadoutInk(img.pixel(x, y));
    if (!ink) continue;
    if (!runs.empty() && x - runs.back().second <= h)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

}  // namespace

// At the view's opening width, with CH1 and CH2 running, each read-out line
// shows the CH1 text at the left and the CH2 text at the right well apart
// (the CH2 lines move down when they would run into CH1's); a channel
// switched off shows the idle read-out again.
TEST_F(BoxingViewTest, ReadoutsStayApartAtTheOpeningWidthAndGoWithTheirChannel) {
  CSbqBoxingView* view = WaveformView();
  AdvDsoPlot* plot = view->GetDsoPlot();
  Frame()->m_viewsMng.EnableCh1();
  Frame()->m_viewsMng.EnableCh2();
  SineSource(3000, 1000, 48000, 10000).Deliver(Frame(), true);
  const std::string ch1 = "CH1: 最大值 3000 mV  最小值 -3000 mV 峰峰值 6000 mV";
  const std::string ch2 = "CH2: 最大值 3000 mV  最小值 -3000 mV 峰峰值 6000 mV";
  QTRY_VERIFY_WITH_TIMEOUT(plot->GetReadoutTopLeft() == ch1 && plot->GetReadoutTopRight() == ch2, 5000);
  QImage img;
  ASSERT_TRUE(plot->RenderFrame(&img));
  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(15);  // the read-outs' font
  const int W = img.width(), h = QFontMetrics(font).height();
  ASSERT_LT(W, 1000) << "the opening width";
  bool right = false;
  for (int line = 0; line < 3; ++line) {
    for (const auto& [from, to] : TextRuns(img, 2 + line * h, h)) {
      SCOPED_TRACE("line " + std::to_string(line) + ": " + std::to_string(from) + ".." + std::to_string(to));
      const bool atLeft = from < 2 + h, atRight = to > W - 2 - h;
      EXPECT_NE(atLeft, atRight) << "a text at one side only, width " << W;
      right = right || atRight;
    }
  }
  EXPECT_TRUE(right) << "the CH2 read-out is drawn";
  // The title keeps clear of them.
  QRect title;
  for (int y = 0; y < plot->Layout().plot.top - h; ++y)  // above the axes' top labels
    for (int x = 0; x < W; ++x)
      if (IsTitleInk(img.pixel(x, y))) title |= QRect(x, y, 1, 1);
  ASSERT_FALSE(title.isEmpty());
  for (int y = title.top(); y <= title.bottom(); ++y)
    for (int x = title.left() - 2; x <= title.right() + 2; ++x)
      ASSERT_FALSE(IsReadoutInk(img.pixel(x, y))) << x << "," << y << " in the title " << title.left() << ".."
                                                  << title.right();

  view->DisableCh2();
  EXPECT_EQ(plot->GetReadoutTopRight(), "CH2: 最大值 0 mV 最小值 0 mV 峰峰值 0 mV");
  EXPECT_EQ(plot->GetReadoutTopRight2(), "");
  EXPECT_EQ(plot->GetReadoutTopLeft(), ch1);
  view->DisableCh1();
  EXPECT_EQ(plot->GetReadoutTopLeft(), "CH1: 最大值 0 mV  最小值 0 mV 峰峰值 0 mV");
  EXPECT_EQ(plot->GetReadoutTopLeft2(), "");
  // A combined display shows its read-out until its last channel goes.
  Frame()->m_viewsMng.EnableCh1();
  Frame()->m_viewsMng.EnableCh2();
  ASSERT_TRUE(view->SetDataSource(4));
  SineSource(300, 1000, 48000, 10000).Deliver(Frame(), true);
  ASSERT_TRUE(WaitForReadout(plot, "合成: 最大值 600 mV  最小值 -600 mV 峰峰值 1200 mV"));
  view->DisableCh1();
  EXPECT_EQ(plot->GetReadoutTopLeft(), "合成: 最大值 600 mV  最小值 -600 mV 峰峰值 1200 mV");
  view->DisableCh2();
  EXPECT_EQ(plot->GetReadoutTopLeft(), "CH1: 最大值 0 mV  最小值 0 mV 峰峰值 0 mV");
  EXPECT_EQ(plot->GetReadoutTopRight(), "CH2: 最大值 0 mV 最小值 0 mV 峰峰值 0 mV");
}

// After every sequence of switches the pipeline holds exactly what the view
// should hold, and nothing once the view is closed (a block delivered then
// would reach a destroyed view: ASan). The first two leaky sequences of the
// review are rows "4, CH1 off/on, plain" and "CH2 only, filtering on".
TEST_F(BoxingViewTest, SubscriptionsMatchTheViewStateAfterEverySequenceAndNoneAfterClose) {
  auto f1 = MakeFir(1.0), f2 = MakeFir(0.5), fc = MakeFir(0.25);
  struct Case {
    const char* steps;  // E1/E2/D1/D2 channel on/off, S<n> data source, F1/F0 filtering
    const char* expected;  // "key:filter" pairs; filter - none, 1 CH1, 2 CH2, c combined
  };
  const Case cases[] = {
      {"E1", "1:-"},
      {"E1 E2", "1:- 2:-"},
      {"E1 E2 S4", "4:-"},
      {"E1 E2 S4 D1 E1 S0", "1:- 2:-"},
      {"E2 S4 F1", "4:c"},
      {"E2 S4 F1 E1 F0", "4:-"},
      {"E1 E2 F1", "1:1 2:2"},
      {"E1 E2 F1 S8 S16 S32", "32:c"},
      {"E1 E2 S32 D1 D2", ""},
      {"E1 E2 S4 D1 D2 S0", ""},
      {"S4 E1", "4:-"},
      {"E1 S4 S0 S16 F1 S0 F0", "1:-"},
      {"E1 E2 S4 S7", "4:-"},
      {"F1 E1 E2 D2", "1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    CSbqBoxingView* view = Frame()->m_viewsMng.OpenWaveformView();
    ASSERT_NE(view, nullptr);
    // The first view's state is copied: start from nothing.
    view->DisableCh1();
    view->DisableCh2();
    view->SetDataSource(0);
    view->EnableFiltering(false);
    view->SetFilter(1, f1);
    view->SetFilter(2, f2);
    view->SetFilter(4, fc);
    std::istringstream steps(c.steps);
    for (std::string s; steps >> s;) {
      if (s == "E1") view->EnableCh1();
      if (s == "E2") view->EnableCh2();
      if (s == "D1") view->DisableCh1();
      if (s == "D2") view->DisableCh2();
      if (s == "F1") view->EnableFiltering(true);
      if (s == "F0") view->EnableFiltering(false);
      if (s[0] == 'S') view->SetDataSource(std::stoi(s.substr(1)));
    }
    std::vector<HeldSubscription> want;
    std::istringstream exp(c.expected);
    for (std::string e; exp >> e;) {
      const char tag = e.back();
      const CBasicFilter* f = tag == '1' ? f1.get() : tag == '2' ? f2.get() : tag == 'c' ? fc.get() : nullptr;
      want.push_back({std::stoi(e), f});
    }
    EXPECT_EQ(SubscriptionsOf(Frame()->m_calCenterMng, view), want);
    const void* gone = view;
    view->GetDocument()->OnCloseDocument();
    EXPECT_TRUE(SubscriptionsOf(Frame()->m_calCenterMng, gone).empty());
    SineSource(300, 1000, 48000, 1000).Deliver(Frame(), true);
  }
  // Only the first view (nothing switched on) is left: no consumer at all.
  EXPECT_EQ(ConsumerCount(Frame()->m_calCenterMng), 0u);
}

// A second view opened while CH1 runs takes the first one's channel, data
// source and filters, and draws the same block.
TEST_F(BoxingViewTest, ASecondViewCopiesTheFirstViewsState) {
  auto fc = MakeFir(1.0);
  Frame()->m_viewsMng.EnableCh1();
  Frame()->m_viewsMng.EnableCh2();
  CSbqBoxingView* first = WaveformView();
  first->SetFilter(4, fc);
  first->EnableFiltering(true);
  ASSERT_TRUE(first->SetDataSource(8));
  CSbqBoxingView* second = Frame()->m_viewsMng.OpenWaveformView();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(Frame()->m_viewsMng.FindWaveformView(), first);
  EXPECT_TRUE(second->m_bCh1On);
  EXPECT_TRUE(second->m_bCh2On);
  EXPECT_TRUE(second->m_bFilterOn);
  EXPECT_EQ(second->GetDataSource(), 8);
  EXPECT_EQ(second->m_pCombinedFilter, fc);
  EXPECT_EQ(SubscriptionsOf(Frame()->m_calCenterMng, second), (std::vector<HeldSubscription>{{8, fc.get()}}));
  EXPECT_EQ(second->GetDsoPlot()->Title().text, "波形相减(CH1-CH2)");
}

// 33001 asks for a file through the dialog service and the plot writes a BMP
// of its own size at its next paint (read back by ImageMagick).
TEST_F(BoxingViewTest, SaveCommandWritesABitmapOfThePlotsSize) {
  CSbqBoxingView* view = WaveformView();
  const std::string path = testenv::makeTempDir("bmp") + "/shot";  // no extension is added
  dialogs.QueueFile(QString::fromStdString(path));
  ASSERT_TRUE(Frame()->ExecuteCommand(33001));
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  EXPECT_EQ(dialogs.FileRequests()[0].title, QStringLiteral("保存"));
  EXPECT_EQ(dialogs.FileRequests()[0].kind, FileDialogRequest::Save);
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QString::fromStdString(path)), 5000);
  if (!testenv::haveProgram("identify")) GTEST_SKIP() << "ImageMagick identify missing";
  std::string out;
  ASSERT_EQ(testenv::runCommand("identify -format '%m %w %h' '" + path + "'", &out), 0);
  std::ostringstream want;
  want << "BMP3 " << view->GetDsoPlot()->width() << " " << view->GetDsoPlot()->height();
  EXPECT_EQ(out, want.str());
}

// The first view of its kind opened after CH2 was started follows the views
// manager: CH2 on and subscribed.
TEST_F(BoxingViewTest, AFirstViewFollowsTheManagersChannels) {
  Frame()->m_viewsMng.CloseAllViews();
  Frame()->m_viewsMng.EnableCh2();
  CSbqBoxingView* view = Frame()->m_viewsMng.OpenWaveformView();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->m_bCh1On);
  EXPECT_TRUE(view->m_bCh2On);
  EXPECT_EQ(view->GetDataSource(), 2);
  EXPECT_EQ(SubscriptionsOf(Frame()->m_calCenterMng, view), (std::vector<HeldSubscription>{{2, nullptr}}));
}
