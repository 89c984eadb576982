// The oscilloscope from a user's seat: the running application, its
// oscilloscope tab, the acquisition pane's list and grid, the demo and a
// sound card that runs in real time (ALSA's file plugin reading a FIFO that
// a feeder fills at the signal's rate), all through clicks and keys; what the
// waveform view draws is read from its pixels and read-outs.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTabBar>
#include <mutex>

#include "AcquisitionRig.h"
#include "GrabFiles.h"
#include "PacedSoundCard.h"
#include "ScopeFixture.h"
#include "TestEnv.h"
#include "dsp/SbqFilterCalCenter.h"
#include "dsp/SbqSubscription.h"
#include "plot/AdvDsoPlot.h"
#include "app/SettingDefaults.h"
#include "framework/DockPane.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqShKProperty.h"
#include "scope/SbqFileMng.h"
#include "scope/CSbqYShiProperty.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int64_t kBlockFrames = 96000 / 4;  // the sound-card set's buffer length / 4

// The pixels of a colour inside the plot area, as indices into the frame.
std::vector<int> PixelsOf(AdvPlot* plot, QRgb colour) {
  QImage frame;
  std::vector<int> out;
  if (!plot->RenderFrame(&frame)) return out;
  const IRect r = plot->PlotRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (frame.pixel(x, y) == colour) out.push_back(y * frame.width() + x);
  return out;
}

// Counts the WM_DATA_FILE_SAVED a pane receives.
class SavedNotices : public QObject {
 public:
  explicit SavedNotices(QObject* pane) : QObject(pane) { pane->installEventFilter(this); }
  std::atomic<int> count{0};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (WinMessage* m = AsWinMessage(event); m && m->message() == WM_DATA_FILE_SAVED) ++count;
    return QObject::eventFilter(watched, event);
  }
};

class OscilloscopeRoad : public ScopeTest {
 protected:
  void SetUp() override {
    fifo = paced::Setup(testenv::makeTempDir("alsa"));
    ScopeTest::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    drive.pane = dynamic_cast<CSbqPropertyCtrl*>(Frame()->AcquisitionPane());
    ASSERT_TRUE(drive.pane);
    ShowPaneTab(QStringLiteral("属性设置"));
    ASSERT_TRUE(drive.pane->isVisible());
    ASSERT_TRUE(WaveformView());
    plot = WaveformView()->GetDsoPlot();
  }
  void TearDown() override {
    held.Reset();
    if (feed) feed->Stop();
    ScopeTest::TearDown();
  }

  void StartFeed(std::vector<int16_t> loop) {
    feed = std::make_unique<paced::Feed>(fifo, kBlockFrames, kRate, std::move(loop));
    ASSERT_TRUE(feed->IsOpen());
  }

  CFilePropertyToolBar* Bar() const { return drive.pane->ToolBar(); }
  bool GrabChecked() const { return Bar()->FindButton(CSbqPropertyCtrl::ID_GRAB)->isChecked(); }
  // Clicks "抓帧" and waits until the pane shows the grab ended.
  bool GrabAndWait(int ms = 10000) {
    Click(Bar(), CSbqPropertyCtrl::ID_GRAB);
    if (!GrabChecked()) return false;
    return PumpUntil(
        [&] {
          Bar()->OnUpdateCmdUI();
          return !GrabChecked();
        },
        ms);
  }

  std::string fifo;
  PaneDriver drive;
  AdvDsoPlot* plot = nullptr;
  std::unique_ptr<paced::Feed> feed;
  SbqSubscription held;
};

TEST_F(OscilloscopeRoad, DemoThenSoundCardThenAnotherRateThenCloseWhileRunning) {
  // The demo with its defaults: a 1000 Hz sine of peak 300 at 48 kHz in
  // blocks of 10000 samples.
  drive.ChooseSource("仿真模式");
  ASSERT_TRUE(drive.Current<CSbqYShiProperty>());
  drive.ClickCheck(CSbqYShiProperty::kCh1);
  ASSERT_TRUE(WaitForReadouts(plot, "CH1: 最大值 300 mV  最小值 -300 mV 峰峰值 600 mV", "频率 1000 Hz")) << Readouts(plot);
  Pump(100);
  double x0 = 0, x1 = 0;
  plot->GetXRange(&x0, &x1);
  EXPECT_DOUBLE_EQ(x0, 0.0);
  EXPECT_DOUBLE_EQ(x1, 500e6);
  EXPECT_EQ(plot->XAxis().caption, "50 ms/格");
  EXPECT_EQ(plot->LeftAxis().caption, "100 mV/格");
  EXPECT_EQ(plot->Title().text, "示波特性");
  TraceExtent cyan = ExtentOf(plot, kCyan);
  ASSERT_GT(cyan.pixels, 200);
  EXPECT_LE(cyan.left, 0.02);
  EXPECT_NEAR(cyan.right, 10000.0 / 48000.0 / 0.5, 0.02);
  EXPECT_NEAR(cyan.above, 0.30, 0.02);
  EXPECT_NEAR(cyan.below, 0.30, 0.02);
  Frame()->grab().save(QString::fromStdString(testenv::binaryDir() + "/oscilloscope-demo.png"));

  // The sound card: CH1 a 20 Hz sine of peak 800, CH2 30 Hz of peak 500.
  // Their peak bins of 32768 at 48 kHz, 14 and 20, read (bin x rate) >> 15:
  // 20 Hz and 29 Hz.
  drive.ClickCheck(CSbqYShiProperty::kCh1);
  drive.ChooseSource("声卡");
  ASSERT_TRUE(drive.Current<CSbqShKProperty>());
  StartFeed(paced::TwoSines(kRate, kRate, 800, 20, 500, 30));
  drive.ClickCheck(CSbqShKProperty::kCh1);
  drive.ClickCheck(CSbqShKProperty::kCh2);
  ASSERT_TRUE(Frame()->m_waveIn.IsCh1On() && Frame()->m_waveIn.IsCh2On());
  EXPECT_TRUE(WaitForReadouts(plot, "CH1: 最大值 800 mV  最小值 -800 mV 峰峰值 1600 mV", "频率 20 Hz",
                              "CH2: 最大值 500 mV  最小值 -500 mV 峰峰值 1000 mV", "频率 29 Hz"))
      << Readouts(plot);
  Pump(600);
  cyan = ExtentOf(plot, kCyan);
  const TraceExtent red = ExtentOf(plot, kRed);
  ASSERT_GT(cyan.pixels, 200);
  ASSERT_GT(red.pixels, 200);
  EXPECT_NEAR(cyan.above, 0.40, 0.03);  // 800 of the left axis' 1000
  EXPECT_NEAR(cyan.below, 0.40, 0.03);
  EXPECT_NEAR(red.above, 0.50, 0.03);  // 500 of the right axis' 500
  EXPECT_NEAR(red.right, 1.0, 0.02);   // 24000 samples at 48 kHz fill the 500 ms axis
  Frame()->grab().save(QString::fromStdString(testenv::binaryDir() + "/oscilloscope-soundcard.png"));
  EXPECT_TRUE(boxes.Texts().empty());

  // 96 kHz: the same samples now span half the time, so the signal reads as
  // 40 Hz (bin 14 at 96 kHz: 41 Hz) and the trace takes half the 500 ms axis.
  drive.ClickCheck(CSbqShKProperty::kCh2);
  drive.ClickCheck(CSbqShKProperty::kCh1);
  drive.Choose(CSbqShKProperty::kRate, "96K");
  drive.ClickCheck(CSbqShKProperty::kCh1);
  EXPECT_EQ(Frame()->m_waveIn.m_sampleRate, 96000u);
  EXPECT_TRUE(WaitForReadouts(plot, "CH1: 最大值 800 mV  最小值 -800 mV 峰峰值 1600 mV", "频率 41 Hz")) << Readouts(plot);
  Pump(600);
  cyan = ExtentOf(plot, kCyan);
  EXPECT_NEAR(cyan.right, 24000.0 / 96000.0 / 0.5, 0.03);

  // Closing the frame while the sound card runs ends everything in order.
  QPointer<CSbqMainFrm> frame = Frame();
  frame->close();
  QTRY_VERIFY_WITH_TIMEOUT(!frame, 5000);
  EXPECT_EQ(app->m_pSbqMainFrm, nullptr);
  EXPECT_TRUE(boxes.Texts().empty());
}

// The first samples of successive frames, as the pipeline hands them on.
struct FrameStarts {
  std::mutex lock;
  std::vector<int32_t> first;
  static bool OnBlock(void* user, BoxingFilterInfo* info) {
    auto* self = static_cast<FrameStarts*>(user);
    if (info && info->samples && info->count > 0) {
      std::lock_guard<std::mutex> g(self->lock);
      self->first.push_back(info->samples[0]);
    }
    return true;
  }
  std::vector<int32_t> Take(size_t n) {
    std::lock_guard<std::mutex> g(lock);
    if (first.size() < n) return {};
    return std::vector<int32_t>(first.end() - static_cast<std::ptrdiff_t>(n), first.end());
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    first.clear();
  }
};

int32_t Spread(const std::vector<int32_t>& v) {
  return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
}

// A 997.3 Hz sine: each 0.5 s block starts 0.65 of a cycle later than the one
// before, so only a trigger makes the frames start at the same phase.
TEST_F(OscilloscopeRoad, AnEdgeTriggerOnCH1AtLevelZeroHoldsThePhaseOfSuccessiveFrames) {
  constexpr double kPeak = 800, kFrequency = 997.3;
  const double step = 2 * M_PI * kFrequency / kRate * kPeak;  // the largest change between two samples
  StartFeed(paced::TwoSines(kRate, 10 * kRate, kPeak, kFrequency, 0, 0));
  FrameStarts starts;
  held = SbqSubscription::Filtered(&Frame()->m_calCenterMng, ChannelCh1, nullptr, &starts, &FrameStarts::OnBlock);
  ASSERT_TRUE(drive.Current<CSbqShKProperty>());
  drive.Type(CSbqShKProperty::kTriggerLevel, "0");
  drive.Choose(CSbqShKProperty::kTriggerType, "上升沿");
  drive.ClickCheck(CSbqShKProperty::kCh1);
  ASSERT_TRUE(PumpUntil([&] { return starts.Take(6).size() == 6; }, 8000));
  std::vector<int32_t> triggered = starts.Take(5);  // the first frame may precede the feed's first block
  EXPECT_LE(Spread(triggered), step) << ::testing::PrintToString(triggered);
  for (int32_t v : triggered) EXPECT_LE(std::abs(v), step) << v;  // at the level

  drive.Choose(CSbqShKProperty::kTriggerType, "不触发");
  starts.Clear();
  ASSERT_TRUE(PumpUntil([&] { return starts.Take(5).size() == 5; }, 8000));
  const std::vector<int32_t> free = starts.Take(4);
  EXPECT_GT(Spread(free), 4 * step) << ::testing::PrintToString(free);
  drive.ClickCheck(CSbqShKProperty::kCh1);
}

}  // namespace

namespace {

// A ramp on each channel, 65536 frames long: the position of any sample in
// the stream follows from its value.
std::vector<int16_t> Ramps() {
  std::vector<int16_t> v(65536 * 2);
  for (int32_t i = 0; i < 65536; ++i) {
    v[2 * i] = static_cast<int16_t>(i - 32768);
    v[2 * i + 1] = static_cast<int16_t>(32767 - i);
  }
  return v;
}

// The stream position (0 ... 65535) of a grabbed file's first frame; -1 when
// the file is not whole consecutive frames of the ramps.
int32_t RampStart(const grabfiles::PeerFile& f) {
  if (f.columns.size() != 2 || f.columns[0].empty()) return -1;
  const int32_t start = f.columns[0][0] + 32768;
  for (size_t i = 0; i < f.columns[0].size(); ++i) {
    const int32_t p = static_cast<int32_t>((start + i) % 65536);
    if (f.columns[0][i] != p - 32768 || f.columns[1][i] != 32767 - p) return -1;
  }
  return start;
}

}  // namespace

// The grabs take the blocks as the sound card delivers them: each file is
// 24000 consecutive frames of the stream, the frames of one grab follow each
// other, and every file is GBK with CRLF as iconv and numpy read it.
TEST_F(OscilloscopeRoad, GrabsWriteTheSoundCardsBlocksAndEndWhenTheChannelStops) {
  const std::string folder = SbqFileMng::DataFolder();
  ASSERT_FALSE(folder.empty());
  SavedNotices dataPane(Frame()->DataFilePane());
  StartFeed(Ramps());
  drive.ClickCheck(CSbqShKProperty::kCh1);
  drive.ClickCheck(CSbqShKProperty::kCh2);
  Pick(Bar()->FindComboBox(CSbqPropertyCtrl::ID_FRAME_COUNT), "2帧");
  ASSERT_EQ(drive.pane->FrameCount(), 2);
  // Each grab's files in the order written (two grabs in one second share
  // the time in their names, so the names alone do not pair them).
  std::vector<std::vector<std::string>> grabs;
  for (int g = 0; g < 2; ++g) {
    ASSERT_TRUE(GrabAndWait());
    grabs.push_back(Frame()->m_recordMng.GetFiles());
    ASSERT_EQ(grabs.back().size(), 2u);
  }
  ASSERT_EQ(grabfiles::TxtFiles(folder).size(), 4u);
  for (const std::vector<std::string>& grab : grabs) {
    std::vector<int32_t> starts;
    for (const std::string& path : grab) {
      const grabfiles::PeerFile f = grabfiles::ReadWithPeers(path);
      ASSERT_TRUE(f.ok) << path;
      EXPECT_EQ(f.header, grabfiles::Header(2, kRate, kBlockFrames)) << path;
      EXPECT_TRUE(f.crlf) << path;
      starts.push_back(RampStart(f));
      EXPECT_GE(starts.back(), 0) << path;
    }
    // The grab's second frame follows on its first.
    EXPECT_EQ(starts[1], (starts[0] + kBlockFrames) % 65536) << grab[0];
  }
  QTRY_COMPARE_WITH_TIMEOUT(dataPane.count.load(), 2, 2000);
  EXPECT_TRUE(boxes.Texts().empty());

  // A long grab ends when its channel stops; what it wrote is kept.
  Pick(Bar()->FindComboBox(CSbqPropertyCtrl::ID_FRAME_COUNT), "100帧");
  Click(Bar(), CSbqPropertyCtrl::ID_GRAB);
  ASSERT_TRUE(Frame()->m_recordMng.IsGrabbing());
  ASSERT_TRUE(PumpUntil([&] { return Frame()->m_recordMng.GetFiles().size() >= 1; }, 5000));
  drive.ClickCheck(CSbqShKProperty::kCh2);
  Bar()->OnUpdateCmdUI();
  EXPECT_FALSE(Frame()->m_recordMng.IsGrabbing());
  EXPECT_FALSE(GrabChecked());
  const size_t kept = Frame()->m_recordMng.GetFiles().size();
  Pump(1200);
  EXPECT_EQ(grabfiles::TxtFiles(folder).size(), 4 + kept);
  EXPECT_EQ(dataPane.count.load(), 3);
  drive.ClickCheck(CSbqShKProperty::kCh1);
}

// A grabbed frame played back goes the live frame's way: the same read-outs
// and the same pixels of both traces. (Every block of the signal is the same,
// so the live view shows what was grabbed.)
TEST_F(OscilloscopeRoad, AGrabPlayedBackDrawsTheLiveTraceAndReadouts) {
  StartFeed(paced::TwoSines(kRate, kRate, 800, 20, 500, 30));
  drive.ClickCheck(CSbqShKProperty::kCh1);
  drive.ClickCheck(CSbqShKProperty::kCh2);
  ASSERT_TRUE(WaitForReadouts(plot, "CH1: 最大值 800 mV  最小值 -800 mV 峰峰值 1600 mV", "频率 20 Hz",
                              "CH2: 最大值 500 mV  最小值 -500 mV 峰峰值 1000 mV", "频率 29 Hz"))
      << Readouts(plot);
  Pump(1200);
  const std::string live = Readouts(plot);
  const std::vector<int> cyan = PixelsOf(plot, kCyan), red = PixelsOf(plot, kRed);
  ASSERT_GT(cyan.size(), 200u);
  ASSERT_GT(red.size(), 200u);
  ASSERT_TRUE(GrabAndWait());
  ASSERT_EQ(Frame()->m_recordMng.GetFiles().size(), 1u);
  const std::string file = Frame()->m_recordMng.GetFiles()[0];
  // Not while the sound card runs.
  EXPECT_FALSE(Frame()->PlayTxtFile(file));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先关闭声卡功能！"});
  boxes.Clear();
  drive.ClickCheck(CSbqShKProperty::kCh1);
  drive.ClickCheck(CSbqShKProperty::kCh2);
  feed->Stop();
  Pump(600);
  ASSERT_NE(PixelsOf(plot, kCyan), cyan) << "the views still show the live frame";

  ASSERT_TRUE(Frame()->PlayTxtFile(file));
  Pump(600);
  EXPECT_EQ(Readouts(plot), live);
  EXPECT_EQ(PixelsOf(plot, kCyan), cyan);
  EXPECT_EQ(PixelsOf(plot, kRed), red);
  EXPECT_TRUE(Frame()->m_viewsMng.IsCh1On() && Frame()->m_viewsMng.IsCh2On());
  EXPECT_TRUE(boxes.Texts().empty());
}

// A folder path that is a regular file: the grab ends at its first frame with
// the message, the button is released and the next grab, into a folder again,
// works.
TEST_F(OscilloscopeRoad, AGrabThatCannotWriteEndsWithAMessageAndTheButtonWorksAgain) {
  const std::string dir = testenv::makeTempDir("notdir");
  const std::string plain = dir + "/plain";
  std::ofstream(plain) << "x";
  ASSERT_TRUE(app->m_regKey.WriteString(QString::fromStdString(plain), QString::fromUtf8(setting::SbqDir)));
  StartFeed(paced::TwoSines(kRate, kRate, 800, 20, 500, 30));
  drive.ClickCheck(CSbqShKProperty::kCh1);
  ASSERT_TRUE(GrabAndWait());
  ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }, 2000));
  EXPECT_EQ(boxes.Texts()[0].rfind("写入抓帧文件失败：" + plain + "/", 0), 0u) << boxes.Texts()[0];
  EXPECT_FALSE(Frame()->m_recordMng.IsGrabbing());

  ASSERT_TRUE(app->m_regKey.WriteString(QString::fromStdString(dir), QString::fromUtf8(setting::SbqDir)));
  ASSERT_TRUE(GrabAndWait());
  EXPECT_EQ(grabfiles::TxtFiles(dir).size(), 1u);
  EXPECT_EQ(boxes.Texts().size(), 1u);
  drive.ClickCheck(CSbqShKProperty::kCh1);
}
