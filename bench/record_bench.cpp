// Recording two minutes of 192 kHz stereo (about 92 MB) through the recorder
// centre from ALSA's file plugin, which delivers as fast as it is read: the
// throughput and the processor time per second of signal, beside sox copying
// the same raw input into a WAV file in the same run. Then the recorder
// view's repaint of the whole recording, zoomed out, at 1920 x 1080, in
// processor time of the painting thread (after the process's first paints,
// which load fonts). Targets: throughput at least half of sox's; the repaint
// under 16 ms.

#include <alsa/asoundlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyMngCenter.h"
#include "wavedata/TempFileMng.h"

namespace {

constexpr int64_t kRate = 192000;
constexpr int64_t kSeconds = 120;
constexpr int64_t kFrames = kRate * kSeconds;
constexpr double kBytes = kFrames * 4.0;

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The input file, the asoundrc naming it as the capture device "qv_record".
std::string Setup() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvrecbench-XXXXXX";
  if (!mkdtemp(dir.data())) std::abort();
  {
    std::vector<int16_t> s(static_cast<size_t>(kRate) * 2);
    std::ofstream raw(dir + "/in.raw", std::ios::binary);
    uint32_t x = 1;
    for (int64_t sec = 0; sec < kSeconds; ++sec) {
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 16);
      raw.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
    }
  }
  std::ofstream rc(dir + "/asoundrc");
  rc << "pcm.qv_record {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \"" << dir
     << "/in.raw\"\n format \"raw\"\n}\n";
  rc.close();
  const std::string path = std::string(snd_config_topdir()) + "/alsa.conf:" + dir + "/asoundrc";
  setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  return dir;
}

struct RecordRun {
  double seconds = NAN, cpuSeconds = NAN;
};

RecordRun Record(JlyMngCenter& centre, CJlyView& view) {
  RecordRun run;
  centre.m_bCh1 = centre.m_bCh2 = true;
  const double cpu0 = benchcpu::Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto t0 = std::chrono::steady_clock::now();
  if (!centre.StartRecord(recordflags::WriteFile)) return run;
  for (;;) {
    double start = 0, length = 0;
    centre.m_waveMng.GetTrackExtent("CH1", &start, &length);
    if (length * kRate / 1e9 + 0.5 >= static_cast<double>(kFrames)) break;
    QCoreApplication::processEvents();  // the view's queued repaints, as in the program
    usleep(1000);
  }
  centre.StopRecord();
  run.seconds = Seconds(t0);
  run.cpuSeconds = benchcpu::Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  (void)view;
  return run;
}

RecordRun SoxCopy(const std::string& dir) {
  RecordRun run;
  const double cpu0 = benchcpu::ChildSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  const std::string cmd = "sox -t raw -r 192000 -e signed-integer -b 16 -c 2 '" + dir + "/in.raw' '" + dir +
                          "/sox.wav' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return run;
  run.seconds = Seconds(t0);
  run.cpuSeconds = benchcpu::ChildSeconds() - cpu0;
  std::filesystem::remove(dir + "/sox.wav");
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string dir = Setup();
  BenchTargets targets("record");
  {
    TempFileMng temp(dir);
    JlyMngCenter centre(&temp);
    centre.m_waveIn.m_device.SetName("qv_record");
    centre.m_waveIn.m_sampleRate = kRate;
    centre.m_waveIn.m_bufferBytes = 192000;  // the default block: a quarter second here
    centre.m_recordMng.SetFolderSource([&] { return dir; });
    CJlyView view(&centre);
    centre.SetView(&view);
    view.resize(1920, 1080);
    view.OnInitialUpdate();

    // Best of five of each, alternating, so that both see the same machine.
    RecordRun rec, sox;
    for (int i = 0; i < 5; ++i) {
      const RecordRun s = SoxCopy(dir);
      if (!(s.seconds >= sox.seconds)) sox = s;
      for (const std::string& f : centre.m_recordMng.GetFiles()) std::filesystem::remove(f);
      const RecordRun r = Record(centre, view);
      if (!(r.seconds >= rec.seconds)) rec = r;
    }
    const double recMBs = kBytes / rec.seconds / 1e6, soxMBs = kBytes / sox.seconds / 1e6;
    std::printf("record 120 s of 192 kHz stereo: %.1f MB/s, %.2f ms processor per second of signal; "
                "sox raw->wav %.1f MB/s, %.2f ms per second\n",
                recMBs, rec.cpuSeconds / kSeconds * 1e3, soxMBs, sox.cpuSeconds / kSeconds * 1e3);
    targets.AtLeast("throughput x sox", recMBs / soxMBs, 0.5);

    // The whole recording on the screen: every column from the summaries.
    AdvDsoPlot* plot = view.Plot();
    const double total = kFrames * 1e9 / kRate;
    std::vector<double> paints;
    constexpr int kWarmUp = 5, kPaints = 30;
    QImage frame;
    // The first paints of a process load fonts and settle the allocator's
    // large-block handling; they are not what a repaint costs.
    for (int i = 0; i < kWarmUp; ++i) {
      plot->SetXRange(0, total * (0.5 + 0.01 * i), false, false);
      plot->RenderFrame(&frame);
    }
    for (int i = 0; i < kPaints; ++i) {
      // A changed window each time, so that no column comes from the cache.
      plot->SetXRange(0, total * (1.0 + 0.01 * i), false, false);
      const double c0 = benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID);
      if (!plot->RenderFrame(&frame)) break;
      const double ms = (benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID) - c0) * 1e3;

      paints.push_back(ms);
    }
    std::sort(paints.begin(), paints.end());
    double sumMs = 0;
    for (double ms : paints) sumMs += ms;
    const double medianMs = paints.empty() ? NAN : paints[paints.size() / 2];
    const double worstMs = paints.empty() ? NAN : paints.back();
    std::printf("repaint of the whole recording (full-scale noise: every column a full-height line) at %dx%d: "
                "median %.2f ms, mean %.2f ms, worst %.2f ms processor\n",
                frame.width(), frame.height(), medianMs, sumMs / static_cast<double>(paints.size()), worstMs);
    {
      // The same paints without traces: what the frame (grid, axes, labels)
      // costs, to show how much of the repaint is the traces.
      WaveMng empty(nullptr);
      plot->SetWaveMng(&empty);
      std::vector<double> bare;
      for (int i = 0; i < kPaints; ++i) {
        plot->SetXRange(0, total * (1.0 + 0.01 * i), false, false);
        const double c0 = benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID);
        plot->RenderFrame(&frame);
        bare.push_back((benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID) - c0) * 1e3);
      }
      std::sort(bare.begin(), bare.end());
      std::printf("  of which the frame without traces: median %.2f ms processor\n", bare[bare.size() / 2]);
      plot->SetWaveMng(&centre.m_waveMng);
    }
    targets.Check("repaint is 1920x1080", frame.width() == 1920 && frame.height() == 1080);
    targets.AtMost("full zoom-out repaint, median processor ms", medianMs, 16.0);
    for (const std::string& f : centre.m_recordMng.GetFiles()) std::filesystem::remove(f);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return targets.Finish();
}
