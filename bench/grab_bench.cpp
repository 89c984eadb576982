// The frame grab and the text-file playback, in processor time of the
// calling thread (the grab runs on the sound card's worker, inside its sink):
//  - 100 grabbed frames of 24000 x 2 samples (a sound-card block at 48 kHz),
//    one new file each, beside numpy's savetxt writing the same frame in the
//    same format, in the same run;
//  - one grabbed frame of 1M x 2 samples;
//  - playing back a 1M-line two-channel file (reading it into one block),
//    beside numpy's loadtxt reading the same file.
// Targets: a 24000 x 2 frame in at most 5 ms of processor time, the 1M-line
// playback read in at most 500 ms, both at least as fast as numpy.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "scope/CSbqRecordMng.h"
#include "scope/CSbqRecordWave.h"
#include "wavedata/WaveUpdateMsg.h"

namespace {

// Sound-card-like samples: 16-bit values widened to 32 bits.
std::vector<int32_t> Signal(int64_t n, uint32_t seed) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (auto& s : v) s = static_cast<int16_t>((seed = seed * 1664525u + 1013904223u) >> 16);
  return v;
}

// Processor ms of the calling thread per grabbed frame of n x 2 samples.
double GrabMs(const std::string& dir, int64_t n, int frames) {
  CSbqRecordMng mng;
  mng.SetFolderSource([&] { return dir; });
  mng.m_nSampleRate = 48000;
  mng.m_nChannelCount = 2;
  const std::vector<int32_t> a = Signal(n, 1), b = Signal(n, 2);
  mng.StartGrab(true, true, frames);
  double cpu = 0;
  for (int i = 0; i < frames; ++i) {
    WaveUpdateMsg msg;
    msg.AddInfo(i, 1, static_cast<int32_t>(n), sampletype::Int32Live, a.data(), 48000);
    msg.AddInfo(i, 2, static_cast<int32_t>(n), sampletype::Int32Live, b.data(), 48000);
    const double c0 = benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID);
    mng.OnBlock(&msg);
    cpu += benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
  }
  const size_t written = mng.GetFiles().size();
  for (const std::string& f : mng.GetFiles()) std::filesystem::remove(f);
  return written == static_cast<size_t>(frames) ? cpu / frames * 1e3 : NAN;
}

// Processor ms of a python3 child running script once per call.
double PythonMs(const std::string& script, const std::string& args) {
  const double c0 = benchcpu::ChildSeconds();
  if (std::system(("/usr/bin/python3 " + script + " " + args + " >/dev/null").c_str()) != 0) return NAN;
  return (benchcpu::ChildSeconds() - c0) * 1e3;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvgrabbench-XXXXXX";
  if (!mkdtemp(dir.data())) return 2;
  BenchTargets targets("grab");

  // numpy's side: the interpreter's start-up and import measured alone and
  // taken off, so that only the writing and reading are compared.
  const std::string py = dir + "/peer.py";
  std::ofstream(py) << "import sys, numpy as np\n"
                       "mode, path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
                       "if mode == 'save':\n"
                       "    rng = np.random.default_rng(1)\n"
                       "    a = rng.integers(-32768, 32768, size=(n, 2))\n"
                       "    for i in range(int(sys.argv[4])):\n"
                       "        np.savetxt(path + str(i), a, fmt='%d', delimiter=',', newline='\\r\\n',\n"
                       "                   header='通道数2\\r\\n采样率48000\\r\\n长度%d' % n, comments='', encoding='gbk')\n"
                       "elif mode == 'load':\n"
                       "    np.loadtxt(path, skiprows=3, delimiter=',', dtype=np.int64, encoding='gbk')\n";

  constexpr int kFrames = 100;
  double grabMs = NAN;
  for (int i = 0; i < 3; ++i) grabMs = std::fmin(std::isnan(grabMs) ? INFINITY : grabMs, GrabMs(dir, 24000, kFrames));
  const double startMs = PythonMs(py, "none x 0");
  const double saveMs = (PythonMs(py, "save " + dir + "/np 24000 10") - startMs) / 10;
  std::printf("grab of a 24000 x 2 frame: %.2f ms processor (best of 3 x %d frames); numpy savetxt %.2f ms\n", grabMs,
              kFrames, saveMs);
  const double bigMs = GrabMs(dir, 1000000, 1);
  std::printf("grab of a 1M x 2 frame: %.1f ms processor\n", bigMs);

  // Playback of a 1M-line two-channel file (the grab writes it).
  CSbqRecordMng writer;
  writer.SetFolderSource([&] { return dir; });
  writer.m_nSampleRate = 48000;
  writer.StartGrab(true, true, 1);
  const std::vector<int32_t> a = Signal(1000000, 3), b = Signal(1000000, 4);
  {
    WaveUpdateMsg msg;
    msg.AddInfo(0, 1, 1000000, sampletype::Int32Live, a.data(), 48000);
    msg.AddInfo(0, 2, 1000000, sampletype::Int32Live, b.data(), 48000);
    writer.OnBlock(&msg);
  }
  const std::string file = writer.GetFiles().empty() ? std::string() : writer.GetFiles()[0];
  CSbqRecordWave player(nullptr, nullptr);
  double loadMs = INFINITY;
  bool loaded = true;
  for (int i = 0; i < 3; ++i) {
    const double c0 = benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID);
    loaded = player.LoadTxtFile(file) && loaded;
    loadMs = std::fmin(loadMs, (benchcpu::Seconds(CLOCK_THREAD_CPUTIME_ID) - c0) * 1e3);
  }
  const double npLoadMs = PythonMs(py, "load " + file + " 0") - startMs;
  std::printf("playback read of a 1M-line two-channel file: %.1f ms processor; numpy loadtxt %.1f ms\n", loadMs,
              npLoadMs);

  targets.AtMost("24000x2 frame, processor ms", grabMs, 5.0);
  targets.AtLeast("24000x2 frame x numpy savetxt", saveMs / grabMs, 1.0);
  targets.Check("1M-line playback read", loaded && !file.empty());
  targets.AtMost("1M-line playback read, processor ms", loadMs, 500.0);
  targets.AtLeast("1M-line playback read x numpy loadtxt", npLoadMs / loadMs, 1.0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return targets.Finish();
}
