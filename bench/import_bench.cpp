// Importing one hour of 48 kHz stereo 16-bit WAV (about 660 MiB, full-scale
// noise, in the page cache) into the recorder through its import, progress
// dialog included, beside sox decoding the same file to nothing in the same
// run (`sox in.wav -t raw /dev/null`); then the recorder view's full zoom-out
// repaint of the imported tracks at 1920 x 1080, in processor time of the
// painting thread. The file is made by sox in a folder beside this program
// and removed at the end. Targets: the import within 2x sox's decode; the
// repaint under 16 ms.

#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "RepaintTiming.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyMngCenter.h"
#include "wavedata/TempFileMng.h"

namespace {

constexpr int64_t kRate = 48000;
constexpr int64_t kSeconds = 3600;
constexpr int64_t kFrames = kRate * kSeconds;

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

struct Run {
  double seconds = NAN, cpuSeconds = NAN;
};

// Keeps the faster of two runs.
void KeepBest(Run* best, const Run& r) {
  if (!(r.seconds >= best->seconds)) *best = r;
}

Run SoxDecode(const std::string& wav) {
  Run run;
  const double cpu0 = benchcpu::ChildSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(("sox '" + wav + "' -t raw /dev/null 2>/dev/null").c_str()) != 0) return run;
  run.seconds = Seconds(t0);
  run.cpuSeconds = benchcpu::ChildSeconds() - cpu0;
  return run;
}

Run ImportOnce(JlyMngCenter& centre, const std::string& wav) {
  Run run;
  const double cpu0 = benchcpu::Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto t0 = std::chrono::steady_clock::now();
  if (!centre.ImportFile(wav)) return run;
  run.seconds = Seconds(t0);
  run.cpuSeconds = benchcpu::Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  BenchTargets targets("import");
  std::string dir = QCoreApplication::applicationDirPath().toStdString() + "/importbench-XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::fprintf(stderr, "import_bench: cannot make a folder beside the program\n");
    return 1;
  }
  const std::string wav = dir + "/in.wav";
  const std::string make = "sox -n -r 48000 -c 2 -b 16 -e signed-integer '" + wav + "' synth " +
                           std::to_string(kSeconds) + " whitenoise 2>/dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "import_bench: sox could not make the input\n");
    std::filesystem::remove_all(dir);
    return 1;
  }
  const double mib = static_cast<double>(std::filesystem::file_size(wav)) / 1048576.0;
  {
    TempFileMng temp(dir);
    JlyMngCenter centre(&temp);
    centre.m_import.SetCloseInterval(1);  // the dialog closes as soon as the import is done
    CJlyView view(&centre);
    centre.SetView(&view);
    view.resize(1920, 1080);
    view.OnInitialUpdate();

    // Into the page cache first; then best of five of each, alternating, so
    // that both see the same machine.
    SoxDecode(wav);
    Run imp, sox;
    for (int i = 0; i < 5; ++i) {
      KeepBest(&sox, SoxDecode(wav));
      KeepBest(&imp, ImportOnce(centre, wav));
    }
    std::printf("import of 1 h of 48 kHz stereo 16-bit (%.0f MiB): %.3f s, %.3f s processor; "
                "sox decode to nothing %.3f s, %.3f s processor\n",
                mib, imp.seconds, imp.cpuSeconds, sox.seconds, sox.cpuSeconds);
    targets.AtMost("import time x sox decode", imp.seconds / sox.seconds, 2.0);

    double start = 0, length = 0;
    centre.m_waveMng.GetTrackExtent(wav + "+chn1", &start, &length);
    targets.Check("every frame imported", std::llround(length * kRate / 1e9) == kFrames);
    const RepaintTimes paint = TimeZoomOutRepaints(view.Plot(), static_cast<double>(kFrames) * 1e9 / kRate);
    std::printf("repaint of the whole import (full-scale noise) at %dx%d: median %.2f ms, mean %.2f ms, "
                "worst %.2f ms processor\n",
                paint.width, paint.height, paint.medianMs, paint.meanMs, paint.worstMs);
    targets.Check("repaint is 1920x1080", paint.width == 1920 && paint.height == 1080);
    targets.AtMost("full zoom-out repaint, median processor ms", paint.medianMs, 16.0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return targets.Finish();
}
