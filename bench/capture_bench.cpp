// CPU cost of the sound-card capture source per second of captured audio, at
// 48 kHz and 192 kHz stereo, through ALSA's file plugin (which reads a raw file
// of samples and has no clock, so the whole cost is CPU). The peer is a bare
// ALSA read loop over the same plugin, measured in the same run; the ratio
// shows what the source adds (worker, conversion to two int32 channels, the
// message and the sink call). Target: under 1 % of one core at 192 kHz.

#include <benchmark/benchmark.h>

#include <alsa/asoundlib.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/CWaveIn.h"
#include "bench/RatioReporter.h"

namespace {

constexpr int64_t kSeconds = 10;  // audio per iteration

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Writes the asoundrc and one input file per rate; selects the configuration.
std::string Setup() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvbench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    std::ofstream rc(pattern + "/asoundrc");
    for (int rate : {48000, 192000}) {
      std::string file = pattern + "/in" + std::to_string(rate) + ".raw";
      rc << "pcm.qv_bench" << rate << " {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \"" << file
         << "\"\n format \"raw\"\n}\n";
      std::vector<int16_t> samples(static_cast<size_t>(rate) * kSeconds * 2);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 2654435761u >> 16);
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
    rc.close();
    std::string path = std::string(snd_config_topdir()) + "/alsa.conf:" + pattern + "/asoundrc";
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    return pattern;
  }();
  return dir;
}

std::string Device(int rate) { return "qv_bench" + std::to_string(rate); }

std::mutex g_lock;
std::map<int, double> g_source, g_peer;  // CPU % of one core, best of the run

void Record(std::map<int, double>& into, int rate, double pct) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = into.find(rate);
  if (it == into.end() || pct < it->second) into[rate] = pct;
}

struct CountingSink {
  std::mutex lock;
  std::condition_variable cv;
  int64_t frames = 0;
  static bool Sink(void* self, WaveUpdateMsg* msg) {
    auto* s = static_cast<CountingSink*>(self);
    benchmark::DoNotOptimize(msg->GetData(1));
    std::lock_guard<std::mutex> g(s->lock);
    s->frames += msg->GetCount(1);
    s->cv.notify_all();
    return true;
  }
};

void BM_CaptureSource(benchmark::State& state) {
  Setup();
  const int rate = static_cast<int>(state.range(0));
  const int64_t want = int64_t(rate) * kSeconds;
  for (auto _ : state) {
    CountingSink sink;
    CWaveIn in(&sink, &CountingSink::Sink);
    in.m_sampleRate = static_cast<uint32_t>(rate);
    in.m_bufferBytes = static_cast<uint32_t>(rate * 2);  // half a second per block
    in.m_device.SetName(Device(rate));
    double t0 = ProcessCpuSeconds();
    if (!in.StartCh1() || !in.StartCh2()) {
      state.SkipWithError("capture did not start");
      return;
    }
    {
      std::unique_lock<std::mutex> g(sink.lock);
      sink.cv.wait(g, [&] { return sink.frames >= want; });
    }
    in.StopCh1();
    in.StopCh2();
    double pct = 100.0 * (ProcessCpuSeconds() - t0) / kSeconds;
    state.counters["cpu_pct_of_core"] = pct;
    Record(g_source, rate, pct);
  }
}

void BM_AlsaReadPeer(benchmark::State& state) {
  Setup();
  const int rate = static_cast<int>(state.range(0));
  const int64_t want = int64_t(rate) * kSeconds;
  std::vector<int16_t> buf(static_cast<size_t>(rate) * 2 / 2);  // half a second
  for (auto _ : state) {
    double t0 = ProcessCpuSeconds();
    snd_pcm_t* h = nullptr;
    if (snd_pcm_open(&h, Device(rate).c_str(), SND_PCM_STREAM_CAPTURE, 0) < 0 ||
        snd_pcm_set_params(h, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 0, 1000000) < 0) {
      state.SkipWithError("peer did not open");
      return;
    }
    int64_t got = 0;
    while (got < want) {
      snd_pcm_sframes_t n = snd_pcm_readi(h, buf.data(), buf.size() / 2);
      if (n < 0) n = snd_pcm_recover(h, static_cast<int>(n), 1);
      if (n > 0) got += n;
      benchmark::DoNotOptimize(buf.data());
    }
    snd_pcm_close(h);
    double pct = 100.0 * (ProcessCpuSeconds() - t0) / kSeconds;
    state.counters["cpu_pct_of_core"] = pct;
    Record(g_peer, rate, pct);
  }
}

BENCHMARK(BM_CaptureSource)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlsaReadPeer)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(Setup(), ec);
  for (int rate : {48000, 192000}) {
    if (!g_source.count(rate) || !g_peer.count(rate)) continue;
    double s = g_source[rate], p = g_peer[rate];
    std::printf("capture %d Hz stereo: source %.3f %% of one core, bare ALSA read %.3f %%, ratio %.2f\n", rate, s, p,
                p > 0 ? s / p : 0.0);
  }
  BenchTargets targets("capture");
  targets.AtMost("source at 192 kHz, percent of a core", g_source.count(192000) ? g_source[192000] : NAN, 1.0);
  return targets.Finish();
}
