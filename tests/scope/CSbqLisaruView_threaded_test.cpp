// The Lissajous view on the real calculation pipeline (trigger off): blocks
// of synthetic CH1/CH2 sines at 32768 Hz (1 Hz per measurement bin) give the
// read-outs and the figure that numpy's measurement of the same samples
// predicts; the figure's pixels; the channel switches and their
// subscriptions; and switches while blocks stream, under a watchdog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScopeFixture.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/ColorRef.h"
#include "plot/Adv2DPlot.h"
#include "plot/PlotCommands.h"
#include "scope/CSbqLisaruView.h"
#include "tests/support/TestEnv.h"
#include "wavedata/Wave2DTrack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kRate = 32768;
constexpr int32_t kCount = 32768;
const double kPi = 4 * std::atan(1.0);

struct Tone {
  double frequency = 0, amplitude = 0, phaseDegrees = 0;
};

std::vector<int32_t> Samples(const Tone& t) {
  std::vector<int32_t> v(kCount);
  for (int32_t i = 0; i < kCount; ++i)
    v[static_cast<size_t>(i)] = static_cast<int32_t>(
        std::lround(t.amplitude * std::sin(2 * kPi * t.frequency * i / kRate + t.phaseDegrees * kPi / 180)));
  return v;
}

double PeakToPeak(const std::vector<int32_t>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return static_cast<double>(*hi) - static_cast<double>(*lo);
}

// Frequency and phase of blocks as numpy measures them (tests/scope/lissajous_oracle.py).
struct Measured {
  int32_t frequency = 0;
  double phase = 0;
};
std::vector<Measured> NumpyMeasure(const std::vector<std::vector<int32_t>>& blocks) {
  const std::string dir = testenv::makeTempDir("lissajous");
  std::string args = std::to_string(kRate);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string path = dir + "/b" + std::to_string(i) + ".i32";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(blocks[i].data()),
               static_cast<std::streamsize>(blocks[i].size() * sizeof(int32_t)));
    args += " '" + path + "'";
  }
  std::string out;
  const int rc = testenv::runCommand(
      "/usr/bin/python3 '" + testenv::sourceDir() + "/tests/scope/lissajous_oracle.py' " + args + " 2>&1", &out);
  std::vector<Measured> m;
  if (rc != 0) {
    ADD_FAILURE() << "numpy measurement failed: " << out;
    return m;
  }
  std::istringstream in(out);
  Measured one;
  while (in >> one.frequency >> one.phase) m.push_back(one);
  EXPECT_EQ(m.size(), blocks.size()) << out;
  return m;
}

std::string Format(const char* fmt, int a, int b, double c) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}
std::string RatioText(int a, int b, int phase) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "频率比: %d:%d   相位差:%d °", a, b, phase);
  return buf;
}
int TruncDegrees(double radians) { return static_cast<int>(std::trunc(radians * 180 / kPi)); }

class LissajousView : public ::testing::Test {
 protected:
  void SetUp() override {
    mng.GetTrigger().SetType(TriggerNone);
    view = MakeView();
  }
  std::unique_ptr<CSbqLisaruView> MakeView() {
    auto v = std::make_unique<CSbqLisaruView>();
    v->m_pCalCenter = &mng;
    v->resize(880, 480);
    v->OnInitialUpdate();
    return v;
  }
  // One block of both channels (or CH1 alone), dispatched before this returns.
  void Submit(const std::vector<int32_t>& ch1, const std::vector<int32_t>* ch2) {
    WaveUpdateMsg msg;
    ++seq;
    msg.AddInfo(seq, ChannelCh1, kCount, sampletype::Int32Live, ch1.data(), kRate);
    if (ch2) msg.AddInfo(seq, ChannelCh2, kCount, sampletype::Int32Live, ch2->data(), kRate);
    SubmitAndWait(mng, msg);
  }
  std::vector<double> FigurePoints() {
    plot2dpoints pts;
    pts.xmin = -1e300, pts.xmax = 1e300, pts.ymin = -1e300, pts.ymax = 1e300;
    pts.widthPixels = pts.heightPixels = 100;
    lineattribute attr;
    if (!view->GetWaveMng().GetPlot2DPoints(Wave2DTrack::kName, &pts, &attr)) return {};
    EXPECT_EQ(attr.colour, 0x00FFFF);
    return std::vector<double>(pts.pairs.begin(), pts.pairs.begin() + 2 * pts.count);
  }
  size_t Subscriptions(void* user) {
    size_t n = 0;
    for (const FilteredSubscriber& s : mng.GetFilterCenter().Subscribers())
      if (s.user == user) {
        EXPECT_EQ(s.filter, nullptr);
        EXPECT_TRUE(s.key == ChannelCh1 || s.key == ChannelCh2);
        ++n;
      }
    return n;
  }

  SbqCalCenterMng mng;
  std::unique_ptr<CSbqLisaruView> view;  // goes before the pipeline
  int32_t seq = 0;
};

}  // namespace

TEST_F(LissajousView, FiguresAndReadoutsOfSyntheticChannels) {
  struct Row {
    const char* what;
    Tone ch1, ch2;
    int32_t a, b;  // the ratio shown
  };
  const std::vector<Row> rows = {
      {"1:1 at 0°", {1000, 1000, 0}, {1000, 1000, 0}, 10, 10},
      {"1:1 at 45°", {1000, 1000, 0}, {1000, 1000, 45}, 10, 10},
      {"1:1 at 90°", {1000, 1000, 0}, {1000, 1000, 90}, 10, 10},
      {"1:1 at 180°", {1000, 1000, 0}, {1000, 1000, 180}, 10, 10},
      {"1:2", {1000, 1000, 0}, {2000, 1000, 30}, 10, 20},
      {"2:3", {2000, 1000, 0}, {3000, 1000, 60}, 20, 30},
      {"3:4", {300, 1000, 10}, {400, 1000, 0}, 30, 40},
      {"99:100", {99, 1000, 0}, {100, 1000, 90}, 99, 100},
      {"unequal amplitudes", {1000, 1500, 0}, {1000, 200, 90}, 10, 10},
      {"CH2 silent", {1000, 1000, 0}, {0, 0, 0}, 0, 0},
  };
  std::vector<std::vector<int32_t>> blocks;
  for (const Row& r : rows) blocks.push_back(Samples(r.ch1)), blocks.push_back(Samples(r.ch2));
  const std::vector<Measured> m = NumpyMeasure(blocks);
  ASSERT_EQ(m.size(), blocks.size());

  view->EnableCh1();
  view->EnableCh2();
  std::string lastRatio;
  std::vector<double> lastFigure;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::vector<int32_t>& s1 = blocks[2 * i];
    const std::vector<int32_t>& s2 = blocks[2 * i + 1];
    const Measured& m1 = m[2 * i];
    const Measured& m2 = m[2 * i + 1];
    Submit(s1, &s2);
    const double pp1 = PeakToPeak(s1), pp2 = PeakToPeak(s2);
    Adv2DPlot* plot = view->Get2DPlot();
    EXPECT_EQ(plot->GetReadoutTopLeft(),
              Format("CH1: 频率 %d Hz  相位 %d° 峰峰值 %0.0f", m1.frequency, TruncDegrees(m1.phase), pp1))
        << r.what;
    EXPECT_EQ(plot->GetReadoutTopRight(),
              Format("CH2: 频率 %d Hz  相位 %d° 峰峰值 %0.0f", m2.frequency, TruncDegrees(m2.phase), pp2))
        << r.what;
    if (r.a == 0) {
      // Nothing new: the last figure and its ratio stay.
      EXPECT_EQ(m2.frequency, 0) << r.what;
      EXPECT_EQ(plot->GetReadoutTopCenter(), lastRatio) << r.what;
      EXPECT_EQ(FigurePoints(), lastFigure) << r.what;
      continue;
    }
    EXPECT_EQ(m1.frequency, static_cast<int32_t>(r.ch1.frequency)) << r.what;
    const double phi = m2.phase - m1.phase;
    EXPECT_EQ(plot->GetReadoutTopCenter(), RatioText(r.a, r.b, TruncDegrees(phi))) << r.what;
    // The figure: x = A sin(p t), y = B sin(q t + phi) over one period, p:q the reduced ratio.
    const int64_t g = std::gcd(r.a, r.b), p = r.a / g, q = r.b / g, n = p * q * 20;
    const std::vector<double> pts = FigurePoints();
    ASSERT_EQ(static_cast<int64_t>(pts.size()), 2 * (n + 1)) << r.what;
    double worst = 0;
    for (int64_t k = 0; k <= n; ++k) {
      const double t = 2 * kPi * static_cast<double>(k % n) / static_cast<double>(n);
      worst = std::max(worst, std::fabs(pts[2 * k] - pp1 * std::sin(p * t)));
      worst = std::max(worst, std::fabs(pts[2 * k + 1] - pp2 * std::sin(q * t + phi)));
    }
    EXPECT_LT(worst, 1e-9 * std::max(pp1, pp2)) << r.what;
    double start = 0, length = 0;
    ASSERT_TRUE(view->GetWaveMng().GetTrackExtent(Wave2DTrack::kName, &start, &length));
    EXPECT_EQ(start, -pp1) << r.what;
    EXPECT_EQ(length, 2 * pp1) << r.what;
    lastRatio = plot->GetReadoutTopCenter();
    lastFigure = pts;
  }
  // The first figure fitted both axes to its larger peak-to-peak value (2000): -2500..2500.
  EXPECT_EQ(view->Get2DPlot()->LeftAxis().minimum, -2500);
  double a = 0, b = 0;
  view->Get2DPlot()->GetXRange(&a, &b);
  EXPECT_EQ(a, -2500);
  EXPECT_EQ(b, 2500);
}

namespace {

constexpr COLORREF kYellow = 0x00FFFF;

// Pixel of a value on the -2500..2500 axes of an 880 x 480 plot (110, 80)..(770, 420).
int Px(double x) { return 110 + static_cast<int>(std::trunc(660 * (x + 2500) / 5000)); }
int Py(double y) { return 420 - static_cast<int>(std::trunc(340 * (y + 2500) / 5000)); }

// A pixel of the figure: yellow, or yellow combined by exclusive-or with the
// grid (0x406040) or with a white zero line.
bool IsFigure(QRgb p) {
  const QRgb c = p & 0xFFFFFFu, y = RgbFromColorRef(kYellow) & 0xFFFFFFu;
  return c == y || c == (y ^ (RgbFromColorRef(0x406040) & 0xFFFFFFu)) || c == (y ^ 0xFFFFFFu);
}

bool FigureNear(const QImage& img, double x, double y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (IsFigure(img.pixel(Px(x) + dx, Py(y) + dy))) return true;
  return false;
}

int FigurePixelsIn(const QImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += IsFigure(img.pixel(x, y));
  return n;
}

}  // namespace

TEST_F(LissajousView, TheFigureIsDrawnAsAYellowEllipseOrDiagonal) {
  view->EnableCh1();
  view->EnableCh2();
  // 1:1 at 90°: x = 2000 sin t, y = 2000 cos t, on axes fitted to -2500..2500.
  const std::vector<int32_t> s1 = Samples({1000, 1000, 0}), s2 = Samples({1000, 1000, 90});
  Submit(s1, &s2);
  QImage img;
  ASSERT_TRUE(view->Get2DPlot()->RenderFrame(&img));
  ASSERT_EQ(img.width(), 880);
  const double A = PeakToPeak(s1), B = PeakToPeak(s2);
  // It runs through every computed point, the four extremes among them ...
  for (int k = 0; k < 20; ++k) {
    const double t = 2 * kPi * k / 20;
    EXPECT_TRUE(FigureNear(img, A * std::sin(t), B * std::cos(t), 1)) << k;
  }
  int yellow = 0;
  for (int y = 80; y < 420; ++y)
    for (int x = 110; x < 770; ++x) yellow += (img.pixel(x, y) & 0xFFFFFFu) == (RgbFromColorRef(kYellow) & 0xFFFFFFu);
  EXPECT_GT(yellow, 1000);
  // ... and nothing lies inside it or beyond its extremes.
  EXPECT_EQ(FigurePixelsIn(img, Px(-A / 2), Py(B / 2), Px(A / 2), Py(-B / 2)), 0);
  EXPECT_EQ(FigurePixelsIn(img, Px(A) + 3, 81, 769, 419), 0);
  EXPECT_EQ(FigurePixelsIn(img, 111, 81, 769, Py(B) - 2), 0);

  // 1:1 at 0°: the diagonal from (-A, -A) to (A, A).
  const std::vector<int32_t> d2 = Samples({1000, 1000, 0});
  Submit(s1, &d2);
  ASSERT_TRUE(view->Get2DPlot()->RenderFrame(&img));
  for (double f : {-0.9, -0.5, 0.3, 0.6, 0.95}) EXPECT_TRUE(FigureNear(img, f * A, f * A, 1)) << f;
  for (double f : {-0.6, 0.5}) EXPECT_FALSE(FigureNear(img, f * A, -f * A, 6)) << f;
  EXPECT_EQ(FigurePixelsIn(img, Px(0.2 * A), Py(-0.2 * A) + 2, 769, 419), 0);
}

TEST_F(LissajousView, SwitchesSubscribeBothKeysOnlyWhileBothChannelsAreOn) {
  const std::vector<int32_t> s1 = Samples({1000, 1000, 0}), s2 = Samples({2000, 1000, 0});
  // "区域选择" is disabled for the X-Y plot.
  EXPECT_FALSE(PlotCommandStateOf(view->GetPlot(), ID_PLOT_SELECT_MODE).enabled);
  view->EnableCh1();
  EXPECT_EQ(Subscriptions(view.get()), 0u);
  view->EnableCh2();
  EXPECT_EQ(Subscriptions(view.get()), 2u);
  Submit(s1, &s2);
  const std::vector<double> figure = FigurePoints();
  ASSERT_FALSE(figure.empty());
  const std::string ratio = view->Get2DPlot()->GetReadoutTopCenter();
  // CH1 off while CH2 runs freezes the figure.
  view->DisableCh1();
  EXPECT_EQ(Subscriptions(view.get()), 2u);
  const std::vector<int32_t> other = Samples({3000, 1000, 0});
  Submit(other, &s2);
  EXPECT_EQ(FigurePoints(), figure);
  EXPECT_EQ(view->Get2DPlot()->GetReadoutTopCenter(), ratio);
  // A second view opened now copies the state and holds its own subscriptions.
  std::unique_ptr<CSbqLisaruView> second = MakeView();
  second->m_nDigits = 1;
  view->EnableCh1();
  second->CopyStateFrom(*view);
  EXPECT_EQ(second->m_nDigits.load(), 2);
  EXPECT_EQ(Subscriptions(second.get()), 2u);
  Submit(other, &s2);
  EXPECT_EQ(second->Get2DPlot()->GetReadoutTopCenter(), RatioText(30, 20, 0));
  // Closing a view with one channel on leaves none of its subscriptions behind.
  second->DisableCh2();
  EXPECT_EQ(Subscriptions(second.get()), 2u);
  second.reset();
  // With both channels off the subscriptions and the figure go.
  view->DisableCh1();
  view->DisableCh2();
  EXPECT_EQ(mng.GetFilterCenter().Subscribers().size(), 0u);
  EXPECT_TRUE(FigurePoints().empty());
}

// The user switches channels, opens a second view and changes the digits
// while a source streams blocks whose measurements keep changing, and the
// plot paints: no deadlock (a watchdog ends the run when nothing moved for
// 10 s), no race.
TEST_F(LissajousView, SwitchesWhileBlocksStreamNeverDeadlock) {
  // The watchdog ends the run when the UI thread made no progress for 10 s.
  std::mutex doneLock;
  std::condition_variable doneCv;
  bool finished = false;
  std::atomic<int64_t> heartbeat{0};
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> g(doneLock);
    for (int64_t seen = -1; !finished; seen = heartbeat.load()) {
      if (!doneCv.wait_for(g, std::chrono::seconds(10), [&] { return finished || heartbeat.load() != seen; })) {
        std::fprintf(stderr, "Lissajous view: no progress for 10 s, a deadlock\n");
        std::abort();
      }
    }
  });
  view->show();
  std::atomic<bool> stop{false};
  std::thread source([&] {
    const std::vector<int32_t> a1 = Samples({1000, 1000, 0}), a2 = Samples({1000, 1000, 90});
    const std::vector<int32_t> b1 = Samples({1000, 800, 0}), b2 = Samples({3000, 600, 30});
    for (int32_t s = 1; !stop.load(); ++s) {
      WaveUpdateMsg msg;
      const bool odd = s & 1;
      msg.AddInfo(s, ChannelCh1, kCount, sampletype::Int32Live, (odd ? a1 : b1).data(), kRate);
      // Every fourth block comes from a source with CH1 only.
      if (s % 4 != 0) msg.AddInfo(s, ChannelCh2, kCount, sampletype::Int32Live, (odd ? a2 : b2).data(), kRate);
      mng.SubmitBlock(msg);
      // A source delivers its blocks at its own pace, not back to back.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::unique_ptr<CSbqLisaruView> second;
  // Two rounds of every switch at least, then as many as fit into 1.5 s.
  const auto until = Clock::now() + std::chrono::milliseconds(1500);
  for (int i = 0; Clock::now() < until || i < 14; ++i) {
    switch (i % 7) {
      case 0: view->EnableCh1(); break;
      case 1: view->EnableCh2(); break;
      case 2: view->DisableCh1(); break;
      case 3:
        second = MakeView();
        second->CopyStateFrom(*view);
        break;
      case 4: view->m_nDigits = 1 + (i & 1); break;
      case 5: view->DisableCh2(); second.reset(); break;
      case 6: view->EnableCh1(), view->EnableCh2(); break;
    }
    QImage frame;
    view->Get2DPlot()->RenderFrame(&frame);
    QApplication::processEvents();
    heartbeat.fetch_add(1);
    doneCv.notify_all();
  }
  stop.store(true);
  source.join();
  second.reset();
  {
    std::lock_guard<std::mutex> g(doneLock);
    finished = true;
  }
  doneCv.notify_all();
  watchdog.join();
  view->DisableCh1();
  view->DisableCh2();
  EXPECT_EQ(mng.GetFilterCenter().Subscribers().size(), 0u);
}
