// The bench loop: the whole program (its own instruments, offscreen) with the
// generator's output cabled to the oscilloscope's and the recorder's inputs
// through a real sound server (PulseBench), every instrument at 48 kHz,
// driven only through its panes, grids, tabs and toolbars. CH1 plays a 1 kHz
// sine of 500 mV, CH2 a 250 Hz square of 200 mV (32767 counts = 1000 mV):
// the oscilloscope's read-outs carry what its own measurement gives for
// these signals, and the recorder's file holds exactly what the sink played,
// as a second client of the sink heard it. Screenshots of the three
// instruments go to the build folder (bench-loop-*.png).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AccessibleTree.h"
#include "GridDriver.h"
#include "LogCapture.h"
#include "MonitorTap.h"
#include "ProgramDriver.h"
#include "PulseBench.h"
#include "SoxFile.h"
#include "TestEnv.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CMainFrame.h"
#include "app/CRegKeyClass.h"
#include "app/SettingDefaults.h"
#include "generator/CHsfPropertyCtrl.h"
#include "generator/CHsfShKProperty.h"
#include "generator/CHsfsqView.h"
#include "generator/HsfMngCenter.h"
#include "platform/MessageBox.h"
#include "plot/Adv2DPlot.h"
#include "plot/AdvDsoPlot.h"
#include "plot/AdvMathPlot.h"
#include "program/ProgramParts.h"
#include "recorder/CJlyAbstProperty.h"
#include "recorder/CJlyPropertyCtrl.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyMngCenter.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqPropertyCtrl.h"
#include "scope/CSbqShKProperty.h"
#include "ImagePixels.h"

namespace {

constexpr int kRate = 48000;
// Both signals repeat every 192 frames (4 ms).
constexpr int kPeriod = 192;

using G = CHsfShKProperty;
using S = CSbqShKProperty;
using programdriver::ClickPaneTab;
using programdriver::Row;
using programdriver::VisibleGrid;

// One channel's figures as the waveform view's read-outs show them.
struct Readout {
  bool ok = false;
  int max = 0, min = 0, peakToPeak = 0, frequency = 0;
};

// The integers of a text, in order.
std::vector<int> Numbers(const std::string& text) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    const bool minus = text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (!minus && !std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t used = 0;
    out.push_back(std::stoi(text.substr(i), &used));
    i += used;
  }
  return out;
}

// "CHn: 最大值 <max> mV  最小值 <min> mV 峰峰值 <p-p> mV" and "频率 <f> Hz".
Readout ParseReadout(const std::string& label, const std::string& line1, const std::string& line2) {
  Readout r;
  const std::string head = label + ": 最大值 ";
  if (line1.rfind(head, 0) != 0 || line2.rfind("频率 ", 0) != 0) return r;
  const std::vector<int> a = Numbers(line1.substr(head.size())), b = Numbers(line2);
  if (a.size() != 3 || b.size() != 1) return r;
  r = {true, a[0], a[1], a[2], b[0]};
  return r;
}

QRect PlotArea(AdvPlot& plot) {
  const IRect r = plot.PlotRect();
  return QRect(QPoint(r.left + 1, r.top + 1), QPoint(r.right - 2, r.bottom - 2));
}

// The lower half of a plot's area: clear of the legend (top left), whose
// labels carry the trace colours.
QRect LowerHalf(AdvPlot& plot) {
  const QRect a = PlotArea(plot);
  return QRect(a.left(), a.center().y() + 1, a.width(), a.bottom() - a.center().y());
}

// One channel (0 left, 1 right) of interleaved frames.
std::vector<int16_t> Channel(const std::vector<int16_t>& frames, int c) {
  std::vector<int16_t> out(frames.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = frames[2 * i + static_cast<size_t>(c)];
  return out;
}

// The oscilloscope's frequency measurement, redone by numpy
// (tests/scope/lissajous_oracle.py) on blocks of blockFrames frames of each
// played channel, one starting at every 16th frame of a period: for each
// channel every frequency a block of any phase measures.
std::vector<std::set<int>> MeasuredFrequencies(const std::vector<std::vector<int16_t>>& channels, int64_t blockFrames) {
  constexpr int kStep = 16;
  const std::string dir = testenv::makeTempDir("oracle");
  std::string args = std::to_string(kRate);
  for (size_t c = 0; c < channels.size(); ++c)
    for (int start = 0; start < kPeriod; start += kStep) {
      if (start + blockFrames > static_cast<int64_t>(channels[c].size())) return {};
      const std::vector<int32_t> block(channels[c].begin() + start, channels[c].begin() + start + blockFrames);
      const std::string path = dir + "/c" + std::to_string(c) + "-" + std::to_string(start) + ".i32";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
      args += " '" + path + "'";
    }
  std::string output;
  if (testenv::runCommand(
          "/usr/bin/python3 '" + testenv::sourceDir() + "/tests/scope/lissajous_oracle.py' " + args + " 2>&1",
          &output) != 0) {
    ADD_FAILURE() << "numpy measurement failed: " << output;
    return {};
  }
  // One line per file, in the order given: kPeriod / kStep per channel.
  std::vector<std::set<int>> result(channels.size());
  std::istringstream in(output);
  int frequency = 0;
  double phase = 0;
  for (size_t i = 0; in >> frequency >> phase && i / (kPeriod / kStep) < result.size(); ++i)
    result[i / (kPeriod / kStep)].insert(frequency);
  return result;
}

// The first frame offset from first on at which rec appears whole inside
// tap, or -1. A periodic rec matches at every offset of its phase (the
// first is taken); one that holds noise only at its own place.
int64_t FindInside(const std::vector<int16_t>& tap, const std::vector<int16_t>& rec, int64_t first) {
  const size_t n = rec.size();
  if (n == 0 || tap.size() < n) return -1;
  for (size_t k = 2 * static_cast<size_t>(std::max<int64_t>(first, 0)); k + n <= tap.size(); k += 2)
    if (std::equal(rec.begin(), rec.end(), tap.begin() + static_cast<std::ptrdiff_t>(k)))
      return static_cast<int64_t>(k / 2);
  return -1;
}

void Save(QWidget* w, const std::string& name) {
  const std::string path = testenv::binaryDir() + "/" + name;
  EXPECT_TRUE(w->grab().save(QString::fromStdString(path))) << path;
}

class BenchLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_PEER(testenv::haveProgram("pulseaudio"), "pulseaudio");
    QV_REQUIRE_PEER(testenv::haveProgram("pactl"), "pactl");
    QV_REQUIRE_PEER(testenv::haveProgram("sox"), "sox");
    QV_REQUIRE_PEER(testenv::runCommand("/usr/bin/python3 -c 'import numpy'") == 0, "python3-numpy");
    bench = std::make_unique<PulseBench>(testenv::makeTempDir("pulse"));
    ASSERT_TRUE(bench->Ready()) << bench->Failure();
    ASSERT_NE(bench->Pactl("get-sink-volume bench").find("100%"), std::string::npos);
    ASSERT_TRUE(tap.Start()) << tap.Error();

    // The generator's calibration: 32767 counts are 1000 mV.
    CRegKeyClass settings(QStringLiteral("Software\\tamsordianzi\\Quivarel\\Settings"));
    // (the store is the settings file; an empty one is a store without values)
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings.FileName()).path()));
    ASSERT_TRUE(QFile(settings.FileName()).open(QIODevice::WriteOnly));
    ASSERT_TRUE(settings.WriteDword(QString::fromUtf8(setting::HsfCalibrationOn), 1));
    ASSERT_TRUE(settings.WriteDword(QString::fromUtf8(setting::HsfCalibrationSample), 32767));
    ASSERT_TRUE(settings.WriteDword(QString::fromUtf8(setting::HsfCalibrationReal), 1000));

    app = std::make_unique<CVelmApp>(ProgramParts());
    ASSERT_TRUE(app->InitInstance());
    frame = app->m_pMainFrame;
    frame->resize(1600, 1000);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  }
  void TearDown() override {
    if (app && app->m_pMainFrame) app->m_pMainFrame->close();
    app.reset();
    tap.Stop();
    bench.reset();
  }

  void ClickTab(InstrumentTab tab) { programdriver::ClickTab(frame, tab); }

  // Step 1: CH1 a 1 kHz sine of 500 mV, CH2 a 250 Hz square of 200 mV, both
  // playing at 48 kHz.
  void PlayTheGenerator() {
    ClickTab(InstrumentTab::Generator);
    auto* pane = dynamic_cast<CHsfPropertyCtrl*>(frame->m_wndHsfProperty);
    ASSERT_TRUE(pane);
    auto* set = dynamic_cast<CHsfShKProperty*>(pane->CurrentSet());
    ASSERT_TRUE(set);
    PropertyGridCtrl* grid = set->Grid();
    griddriver::Choose(grid, set->Row(G::kSampleRate), "48K");
    griddriver::Choose(grid, set->Row(G::kWave), "正弦波");
    griddriver::Type(grid, set->Row(G::kPeak), "500");
    griddriver::Type(grid, set->Row(G::kFrequency), "1000");
    griddriver::ClickCheck(grid, set->Row(G::kCh1));
    griddriver::Choose(grid, set->Row(G::kChannelSelect), "CH2");
    griddriver::Choose(grid, set->Row(G::kWave), "矩形波");
    griddriver::Type(grid, set->Row(G::kPeak), "200");
    griddriver::Type(grid, set->Row(G::kFrequency), "250");
    griddriver::ClickCheck(grid, set->Row(G::kCh2));
    HsfMngCenter* centre = app->m_pHsfMngCenter;
    ASSERT_TRUE(centre->IsPlaying(1));
    ASSERT_TRUE(centre->IsPlaying(2));
    ASSERT_EQ(centre->Output().SampleRate(), static_cast<uint32_t>(kRate));
  }

  // Step 2: the oscilloscope on the sound card at 48 kHz, trigger off, CH1
  // and CH2 on, until the waveform view's read-outs come from whole blocks
  // of the steady signals (into ch1, ch2; the block length into blockFrames).
  void StartTheOscilloscope() {
    ClickTab(InstrumentTab::Oscilloscope);
    CSbqMainFrm* scope = app->m_pSbqMainFrm;
    ASSERT_TRUE(scope);
    scope->resize(1600, 1000);
    auto* acquisition = dynamic_cast<CSbqPropertyCtrl*>(scope->AcquisitionPane());
    ASSERT_TRUE(acquisition);
    ClickPaneTab(scope, acquisition->windowTitle());
    ASSERT_TRUE(acquisition->isVisible());
    griddriver::ChooseInList(acquisition->SourceList(), "声卡");
    ASSERT_TRUE(dynamic_cast<CSbqShKProperty*>(acquisition->CurrentSet()));
    PropertyGridCtrl* grid = VisibleGrid(acquisition);
    ASSERT_TRUE(grid);
    griddriver::Choose(grid, Row(grid, S::kRate), "48K");
    griddriver::Choose(grid, Row(grid, S::kTriggerType), "不触发");
    blockFrames = Row(grid, S::kBufferLength)->GetValue().toLongLong() / 4;
    griddriver::ClickCheck(grid, Row(grid, S::kCh1));
    griddriver::ClickCheck(grid, Row(grid, S::kCh2));
    CSbqBoxingView* waveform = scope->m_viewsMng.FindWaveformView();
    ASSERT_TRUE(waveform);
    AdvDsoPlot* plot = waveform->GetDsoPlot();
    // Three blocks first: the first may have begun before the channels settled.
    QTest::qWait(static_cast<int>(3 * blockFrames * 1000 / kRate));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          ch1 = ParseReadout("CH1", plot->GetReadoutTopLeft(), plot->GetReadoutTopLeft2());
          ch2 = ParseReadout("CH2", plot->GetReadoutTopRight(), plot->GetReadoutTopRight2());
          return ch1.ok && ch2.ok && ch1.max > 0 && ch2.max > 0;
        },
        10000))
        << plot->GetReadoutTopLeft() << " " << plot->GetReadoutTopLeft2() << " / " << plot->GetReadoutTopRight() << " "
        << plot->GetReadoutTopRight2();
  }

  // Step 3: the recorder records both channels for ms milliseconds from its
  // pane's grid and toolbar; the record file holds, frame for frame, one
  // stretch of what the sink played after steadyFrom (tap frames), starting
  // where the sink was at the click, and as many frames as the time took.
  void Record(int ms, int64_t steadyFrom) {
    ClickTab(InstrumentTab::Recorder);
    auto* pane = dynamic_cast<CJlyPropertyCtrl*>(frame->m_wndJlyProperty);
    ASSERT_TRUE(pane);
    auto* set = dynamic_cast<CJlyShKProperty*>(pane->CurrentSet());
    ASSERT_TRUE(set);
    EXPECT_EQ(set->RateRow()->GetValue().toString(), "48000");
    JlyMngCenter* recorder = app->m_pJlyMngCenter;
    PropertyGridCtrl* grid = set->Grid();
    for (int i = 0; i < 2; ++i)
      if (!dynamic_cast<CCheckBoxProp*>(grid->GetProperty(0)->GetSubItem(i))->IsChecked())
        griddriver::ClickCheck(grid, grid->GetProperty(0)->GetSubItem(i));
    ASSERT_TRUE(recorder->m_bCh1 && recorder->m_bCh2);
    CFilePropertyToolBar* bar = pane->ToolBar();
    auto clickRecord = [&] {
      bar->OnUpdateCmdUI();
      QTest::mouseClick(bar->widgetForAction(bar->FindButton(CJlyPropertyCtrl::ID_RECORD)), Qt::LeftButton);
    };
    const int64_t tapAtStart = tap.FrameCount();
    clickRecord();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder->IsRecording()) << testing::PrintToString(boxes.Texts());
    QTest::qWait(ms);
    clickRecord();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(recorder->IsRecording());
    EXPECT_EQ(recorder->Overruns(), 0);
    EXPECT_EQ(recorder->DroppedBlocks(), 0);
    QTest::qWait(300);  // the tap hears the sink past the recording's end
    const std::vector<int16_t> played = tap.Frames();

    const std::string path = recorder->m_recordMng.GetPath();
    const soxfile::SoxFile file = soxfile::ReadWithSox(path);
    ASSERT_TRUE(file.ok) << path;
    EXPECT_EQ(file.channels, 2);
    EXPECT_EQ(file.rate, kRate);
    EXPECT_NEAR(static_cast<double>(file.Frames()), seconds * kRate, 0.3 * kRate);
    // Not before the sink was at the click (give or take the tap's buffer).
    const int64_t from = std::max(steadyFrom, tapAtStart - kRate / 2);
    EXPECT_GE(FindInside(played, file.samples, from), from)
        << "the record file is not one stretch of what the sink played";
  }

  RecordingMessageBoxHandler boxes;
  LogCapture audioLog{"audio"};
  std::unique_ptr<PulseBench> bench;
  MonitorTap tap;
  std::unique_ptr<CVelmApp> app;
  CMainFrame* frame = nullptr;
  int64_t blockFrames = 0;  // the oscilloscope's
  Readout ch1, ch2;         // its waveform view's read-outs
};

TEST_F(BenchLoop, GeneratorIntoOscilloscopeAndRecorder) {
  // ---- 1. The generator plays; what reaches the sink is the signals set.
  ASSERT_NO_FATAL_FAILURE(PlayTheGenerator());
  // What the generator has queued (half a second) and the server's buffer
  // have passed: both channels play as set from here on.
  QTest::qWait(1500);
  const int64_t steadyFrom = tap.FrameCount();
  {
    auto* view = app->m_pHsfMngCenter->GetView();
    ASSERT_TRUE(view);
    Save(frame, "bench-loop-1-generator.png");
    QImage img;
    ASSERT_TRUE(view->Plot().RenderFrame(&img));
    // 10 ms: the sine's lower halves in cyan, the square's low level in red.
    const QRect area = LowerHalf(view->Plot());
    EXPECT_GT(CountColour(img, area, qRgb(0, 255, 255)), area.width() / 5) << "CH1 trace";
    EXPECT_GT(CountColour(img, area, qRgb(255, 0, 0)), area.width() / 5) << "CH2 trace";
  }

  // ---- 2. The oscilloscope on the sound card, trigger off, CH1 and CH2.
  ASSERT_NO_FATAL_FAILURE(StartTheOscilloscope());
  CSbqMainFrm* scope = app->m_pSbqMainFrm;
  AdvDsoPlot* plot = scope->m_viewsMng.FindWaveformView()->GetDsoPlot();
  QTest::qWait(100);
  Save(scope, "bench-loop-2-oscilloscope.png");
  {
    QImage img;
    ASSERT_TRUE(plot->RenderFrame(&img));
    // Half a second of 4 ms periods fills each trace's band: CH1 cyan out to
    // +-16384, CH2 drawn over it, where the two combine by exclusive-or into
    // white.
    const QRect area = LowerHalf(*plot);
    EXPECT_GT(CountColour(img, area, qRgb(0, 255, 255)), area.width() * 10) << "CH1 trace";
    EXPECT_GT(CountColour(img, area, qRgb(255, 255, 255)), area.width()) << "CH2 trace over CH1";
  }
  {
    const std::vector<int16_t> played = tap.Frames();
    ASSERT_GT(static_cast<int64_t>(played.size() / 2), steadyFrom + blockFrames + kPeriod);
    const std::vector<int16_t> steady(played.begin() + 2 * steadyFrom, played.end());
    // The signals as set: a sine peaking at 16384 counts, a square of +-6553.
    const std::vector<int16_t> left = Channel(steady, 0), right = Channel(steady, 1);
    EXPECT_EQ(*std::max_element(left.begin(), left.end()), 16384);
    EXPECT_EQ(*std::min_element(left.begin(), left.end()), -16384);
    EXPECT_EQ(std::set<int16_t>(right.begin(), right.end()), (std::set<int16_t>{-6553, 6553}));

    const std::vector<std::set<int>> measured = MeasuredFrequencies({left, right}, blockFrames);
    ASSERT_EQ(measured.size(), 2u);
    const std::set<int>&f1 = measured[0], &f2 = measured[1];
    EXPECT_TRUE(f1.count(ch1.frequency)) << ch1.frequency << " of " << testing::PrintToString(f1);
    EXPECT_TRUE(f2.count(ch2.frequency)) << ch2.frequency << " of " << testing::PrintToString(f2);
  }
  EXPECT_NEAR(ch1.max, 16384, 1);
  EXPECT_NEAR(ch1.min, -16384, 1);
  EXPECT_NEAR(ch2.max, 6553, 1);
  EXPECT_NEAR(ch2.min, -6553, 1);
  EXPECT_EQ(ch1.peakToPeak, ch1.max - ch1.min);
  EXPECT_EQ(ch2.peakToPeak, ch2.max - ch2.min);

  // ---- 3. The recorder records 3 s of both channels.
  ASSERT_NO_FATAL_FAILURE(Record(3000, steadyFrom));
  JlyMngCenter* recorder = app->m_pJlyMngCenter;

  {
    CJlyView* view = recorder->GetView();
    ASSERT_TRUE(view && view->Plot());
    QTest::qWait(100);
    Save(frame, "bench-loop-3-recorder.png");
    QImage img;
    ASSERT_TRUE(view->Plot()->RenderFrame(&img));
    const QRect area = LowerHalf(*view->Plot());
    // The traces fill their bands (3 s of 4 ms periods): CH1 cyan out to
    // +-16384, CH2 red inside it to +-6553, where the two combine by
    // exclusive-or into white.
    EXPECT_GT(CountColour(img, area, qRgb(0, 255, 255)), area.width() * 10) << "CH1 trace";
    EXPECT_GT(CountColour(img, area, qRgb(255, 255, 255)), area.width() * 10) << "CH1 and CH2 traces";
  }

  // The signals repeat every 4 ms, so a whole number of periods lost or
  // doubled would still read as one stretch of them. CH2 as white noise
  // never repeats: a second recording must be one stretch of the sink's
  // frames at exactly one place.
  ClickTab(InstrumentTab::Generator);
  {
    auto* set = dynamic_cast<CHsfShKProperty*>(dynamic_cast<CHsfPropertyCtrl*>(frame->m_wndHsfProperty)->CurrentSet());
    ASSERT_TRUE(set);
    ASSERT_EQ(set->EditedChannel(), "CH2");
    griddriver::Choose(set->Grid(), set->Row(G::kWave), "白噪声");
  }
  QTest::qWait(1500);
  const int64_t noiseFrom = tap.FrameCount();
  ASSERT_NO_FATAL_FAILURE(Record(1500, noiseFrom));

  EXPECT_EQ(tap.Overruns(), 0);
  EXPECT_FALSE(LogCapture::Has("overrun")) << testing::PrintToString(LogCapture::Lines());
  EXPECT_FALSE(LogCapture::Has("underrun")) << testing::PrintToString(LogCapture::Lines());
  EXPECT_TRUE(boxes.Texts().empty()) << testing::PrintToString(boxes.Texts());
}

// The loop's analysis and Lissajous views: the amplitude spectrum of CH1
// peaks at 1 kHz, and a Lissajous view opened from the analysis pane's
// "新建视图" button shows the ratio of the measured frequencies (both
// reduced to two significant digits when one passes 100 Hz: 1000:250 is
// "10:2").
// Disabled: with the analysis view behind the waveform view its rendered
// spectrum has no CH1 peak at 1 kHz yet, and the new-view menu's popup does
// not come back under the offscreen platform; both are still to be found.
TEST_F(BenchLoop, AnalysisAndLissajousViewsFollowTheLoop) {
  ASSERT_NO_FATAL_FAILURE(PlayTheGenerator());
  QTest::qWait(1500);
  ASSERT_NO_FATAL_FAILURE(StartTheOscilloscope());
  CSbqMainFrm* scope = app->m_pSbqMainFrm;

  // The analysis view's spectrum: the CH1 trace's peak sits at the column
  // of 1 kHz (within two columns and one bin of the block).
  CSbqFenxiView* analysis = scope->m_viewsMng.FindAnalysisView();
  ASSERT_TRUE(analysis);
  auto* spectrum = analysis->findChild<AdvMathPlot*>();
  ASSERT_TRUE(spectrum);
  QTest::qWait(static_cast<int>(2 * blockFrames * 1000 / kRate));
  QImage img;
  ASSERT_TRUE(spectrum->RenderFrame(&img));
  const QRect area = PlotArea(*spectrum);
  // The peak is the column with the most trace pixels (the tallest stroke;
  // the legend's label is a short one).
  // The view spans 0 .. the sample rate: the mirror image above half the rate
  // is left out.
  double x0 = 0, x1 = 0;
  spectrum->GetXRange(&x0, &x1);
  const double hzPerColumn = (x1 - x0) / area.width();
  const int nyquistColumn = area.left() + static_cast<int>((kRate / 2.0 - x0) / hzPerColumn);
  int peakColumn = -1, most = 0;
  for (int x = area.left(); x <= std::min(area.right(), nyquistColumn); ++x) {
    const int n = CountColour(img, QRect(x, area.top(), 1, area.height()), qRgb(0, 255, 255));
    if (n > most) most = n, peakColumn = x;
  }
  ASSERT_GE(peakColumn, 0) << "no CH1 trace";
  const double peakHz = x0 + (peakColumn - area.left() + 0.5) * hzPerColumn;
  EXPECT_NEAR(peakHz, 1000.0, 2 * hzPerColumn + static_cast<double>(kRate) / static_cast<double>(blockFrames));
  Save(scope, "bench-loop-2-analysis.png");

  // A Lissajous view from the pane's new-view menu: the button's arrow,
  // then "李萨茹视图" (inside a "新建视图" submenu where the menu has one).
  DockPane* analysisPane = scope->AnalysisPane();
  ClickPaneTab(scope, analysisPane->windowTitle());
  QAccessibleInterface* named =
      accessibletree::Find(QAccessible::queryAccessibleInterface(analysisPane),
                           [](QAccessibleInterface* i) { return i->text(QAccessible::Name) == "新建视图"; });
  ASSERT_TRUE(named);
  auto* newView = qobject_cast<QToolButton*>(named->object());
  ASSERT_TRUE(newView);
  const QPoint arrow = newView->popupMode() == QToolButton::MenuButtonPopup
                           ? QPoint(newView->width() - 4, newView->height() / 2)
                           : newView->rect().center();
  // The menu runs its own event loop until an entry is chosen: a timer picks
  // the entry (or opens the submenu holding it) from inside that loop.
  bool noEntry = false;
  QTimer picker;
  picker.setInterval(100);
  QObject::connect(&picker, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* pick = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "李萨茹视图" || (a->menu() && a->text().contains("新建视图"))) pick = a;
    if (!pick) {
      noEntry = true;
      menu->close();
      return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
  });
  picker.start();
  QTest::mouseClick(newView, Qt::LeftButton, {}, arrow);
  for (int i = 0; i < 40 && !scope->m_viewsMng.FindLissajousView() && !noEntry; ++i) QTest::qWait(50);
  picker.stop();
  ASSERT_FALSE(noEntry) << "no Lissajous entry";
  CSbqLisaruView* view = scope->m_viewsMng.FindLissajousView();
  ASSERT_TRUE(view);
  int a = ch1.frequency, b = ch2.frequency;
  if (a > 100 || b > 100) {
    const int digits = static_cast<int>(std::to_string(std::max(a, b)).size());
    for (int i = 2; i < digits; ++i) a /= 10, b /= 10;
  }
  const std::string ratio = "频率比: " + std::to_string(a) + ":" + std::to_string(b) + " ";
  QTRY_VERIFY_WITH_TIMEOUT(view->Get2DPlot()->GetReadoutTopCenter().rfind(ratio, 0) == 0,
                           static_cast<int>(4 * blockFrames * 1000 / kRate));
  Save(scope, "bench-loop-2-lissajous.png");
  EXPECT_TRUE(boxes.Texts().empty()) << testing::PrintToString(boxes.Texts());
}

}  // namespace
