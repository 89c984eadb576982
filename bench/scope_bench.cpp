// Processor time of the whole oscilloscope per second of signal: the
// application offscreen at 1280 x 800 with the oscilloscope frame, its
// waveform and analysis views open and refreshing, capturing CH1 and CH2 from
// the sound card at 192 kHz stereo in real time (ALSA's file plugin reading a
// FIFO that a feeder fills at the signal's rate). The peer, measured in the
// same run, is the calculation pipeline alone fed the same signal rate in the
// pipeline benchmark's set-up (2 x 8192-sample blocks, one unfiltered
// consumer per channel). Target: the whole program under 10 % of one core.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/CCheckBoxProp.h"
#include "app/CVelmApp.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "platform/MessageBox.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqChildFrm.h"
#include "scope/CSbqDoc.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqPropertyCtrl.h"
#include "scope/CSbqShKProperty.h"
#include "scope/CSbqView.h"
#include "scope/SbqInstrumentParts.h"
#include "tests/scope/PacedSoundCard.h"

namespace {

constexpr int32_t kRate = 192000;
constexpr int64_t kCaptureFrames = 96000 / 4;  // the sound-card set's buffer length / 4
constexpr int kPipelineBlock = 8192;
constexpr double kMeasureSeconds = 10;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs the event loop as the program's own does, for ms milliseconds.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

InstrumentParts ScopeParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CMDIChildWnd>;
  p.hsfView = NewObject<CView>;
  p.jlyView = NewObject<CView>;
  SetOscilloscopeParts(&p);
  return p;
}

std::string g_fifo;
double g_wholePct = NAN, g_pipelinePct = NAN;

// The sound-card set's rows, changed as the grid's notices change them.
void SetRow(CSbqPropertyCtrl* pane, int id, const QVariant& value) {
  auto* set = dynamic_cast<CSbqShKProperty*>(pane->CurrentSet());
  PropertyGridProperty* row = set ? set->Grid()->FindItemByData(static_cast<uintptr_t>(id)) : nullptr;
  if (!row) return;
  if (auto* check = dynamic_cast<CCheckBoxProp*>(row)) {
    check->SetChecked(value.toBool());
    SendWinMessage(pane, WM_PROP_CHECK_CHANGED, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(row));
  } else {
    row->SetValue(value);
    SendWinMessage(pane, PropertyChangedMessage(), 2, reinterpret_cast<LPARAM>(row));
  }
}

void BM_WholeOscilloscope(benchmark::State& state) {
  RecordingMessageBoxHandler boxes;
  auto app = std::make_unique<CVelmApp>(ScopeParts());
  if (!app->InitInstance()) {
    state.SkipWithError("the application did not start");
    return;
  }
  QTest::mouseClick(app->m_pMainFrame->GetTabBar(), Qt::LeftButton, {},
                    app->m_pMainFrame->GetTabBar()->tabRect(1).center());
  CSbqMainFrm* frame = app->m_pSbqMainFrm;
  auto* pane = frame ? dynamic_cast<CSbqPropertyCtrl*>(frame->AcquisitionPane()) : nullptr;
  if (!pane || !frame->m_viewsMng.FindWaveformView() || !frame->m_viewsMng.FindAnalysisView()) {
    state.SkipWithError("the oscilloscope frame did not open with its views");
    return;
  }
  frame->showNormal();
  frame->resize(1280, 800);
  paced::Feed feed(g_fifo, kCaptureFrames, kRate, paced::TwoSines(kRate, kRate, 8000, 1000, 5000, 3000));
  SetRow(pane, CSbqShKProperty::kRate, QStringLiteral("192K"));
  SetRow(pane, CSbqShKProperty::kCh1, true);
  SetRow(pane, CSbqShKProperty::kCh2, true);
  Wait(2000);  // the views have fitted their axes
  for (auto _ : state) {
    const int64_t blocks0 = feed.BlocksWritten();
    const double cpu0 = ProcessCpuSeconds();
    Wait(static_cast<int>(kMeasureSeconds * 1000));
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double signal = static_cast<double>(feed.BlocksWritten() - blocks0) * kCaptureFrames / kRate;
    g_wholePct = signal > 0 ? 100.0 * cpu / signal : NAN;
    state.counters["cpu_pct_of_core"] = g_wholePct;
    state.counters["signal_s"] = signal;
  }
  const bool captured = frame->m_waveIn.IsCh1On() && frame->m_waveIn.IsCh2On();
  SetRow(pane, CSbqShKProperty::kCh1, false);
  SetRow(pane, CSbqShKProperty::kCh2, false);
  feed.Stop();
  app->m_pMainFrame->close();
  app.reset();
  if (!captured || !boxes.Texts().empty()) state.SkipWithError("the sound card did not capture");
}

struct Counter {
  std::atomic<int64_t> blocks{0};
  static bool OnData(void* user, BoxingFilterInfo*) {
    static_cast<Counter*>(user)->blocks.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
};

void BM_PipelineAlone(benchmark::State& state) {
  SbqCalCenterMng mng;
  Counter ch1, ch2;
  mng.RegisterFiltered(ChannelCh1, nullptr, &ch1, &Counter::OnData);
  mng.RegisterFiltered(ChannelCh2, nullptr, &ch2, &Counter::OnData);
  std::vector<int16_t> frames = paced::TwoSines(kRate, kPipelineBlock, 8000, 1000, 5000, 3000);
  std::vector<int32_t> s1(kPipelineBlock), s2(kPipelineBlock);
  for (int i = 0; i < kPipelineBlock; ++i) s1[static_cast<size_t>(i)] = frames[2 * i], s2[static_cast<size_t>(i)] = frames[2 * i + 1];
  int32_t seq = 0;
  const int blocks = static_cast<int>(kMeasureSeconds * kRate / kPipelineBlock);
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    for (int b = 0; b < blocks; ++b) {
      WaveUpdateMsg msg;
      ++seq;
      msg.AddInfo(seq, ChannelCh1, kPipelineBlock, sampletype::Int32Live, s1.data(), kRate);
      msg.AddInfo(seq, ChannelCh2, kPipelineBlock, sampletype::Int32Live, s2.data(), kRate);
      const bool ok = mng.SubmitBlock(msg);
      while (ok && mng.ProcessedBlocks() < seq) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    g_pipelinePct = 100.0 * cpu / (static_cast<double>(blocks) * kPipelineBlock / kRate);
    state.counters["cpu_pct_of_core"] = g_pipelinePct;
  }
}

BENCHMARK(BM_PipelineAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeOscilloscope)->Iterations(1)->Unit(benchmark::kMillisecond);

// A private HOME, configuration and temporary folder, the FIFO sound card, offscreen Qt.
void PrivateEnvironment() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvscope-XXXXXX";
  if (!mkdtemp(dir.data())) std::abort();
  for (const char* sub : {"/home", "/config", "/tmp"}) mkdir((dir + sub).c_str(), 0700);
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  g_fifo = paced::Setup(dir);
}

}  // namespace

int main(int argc, char** argv) {
  PrivateEnvironment();
  QApplication qapp(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("scope: whole oscilloscope %.2f %% of one core per second of 192 kHz stereo signal; "
              "pipeline alone %.2f %%; whole / pipeline %.1fx\n",
              g_wholePct, g_pipelinePct, g_wholePct / g_pipelinePct);
  const bool met = !std::isnan(g_wholePct) && g_wholePct < 10.0;
  std::printf("target scope/whole oscilloscope at 192 kHz, %% of one core: %.2f <= 10: %s\n", g_wholePct,
              met ? "met" : "MISSED");
  return met ? 0 : 1;
}
