#pragma once
// What every benchmark program shares: a console reporter that keeps one rate
// counter of every benchmark, and the targets with their verdict.
//
// RatioReporter keeps one rate counter of every benchmark ("bytes_per_second"
// or "items_per_second"), so that a program can print its ratios against its
// peers after the run.
//
// BenchTargets: how a benchmark program declares a target. After the run, the
// program states each target once with the figure it measured, then returns
// what Finish() returns:
//
//   BenchTargets targets("tracks");
//   targets.AtLeast("memory/4800 full view, x naive scan", fullRatio, 1000);
//   targets.AtMost("memory/4800 lock, processor ms", lockCpuMs, 1.0);
//   targets.Check("memory/4800 no WAV opened zoomed out", opens == 0);
//   return targets.Finish();
//
// A target is a ratio against a peer measured in the same run, a
// processor-time figure (clock_gettime of CLOCK_PROCESS_CPUTIME_ID or
// CLOCK_THREAD_CPUTIME_ID) or a count, never a wall-clock threshold: on a
// shared machine wall time includes whatever else runs. A figure that could
// not be measured (NaN, or a benchmark that did not run) counts as missed.
//
// Each target prints one line "target <program>/<name>: <figure>: met" (or
// "MISSED"; a name holds no colon); `make bench` (scripts/run-benches.sh) gathers these lines from
// every program, ends with one line listing each target as met or missed,
// and fails when one was missed or a program failed. Finish() returns 1 when
// a target of the program was missed, else 0.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string counter) : m_counter(std::move(counter)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find(m_counter);
      if (it != r.counters.end() && r.run_type == Run::RT_Iteration) m_rates[r.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Rate(const std::string& name) const {
    auto it = m_rates.find(name);
    return it == m_rates.end() ? 0.0 : it->second;
  }

 private:
  std::string m_counter;
  std::map<std::string, double> m_rates;
};

class BenchTargets {
 public:
  explicit BenchTargets(std::string program) : m_program(std::move(program)) {}

  // figure >= bound.
  bool AtLeast(const std::string& name, double figure, double bound) {
    return Add(name, !std::isnan(figure) && figure >= bound, Describe(figure, ">=", bound));
  }
  // figure <= bound.
  bool AtMost(const std::string& name, double figure, double bound) {
    return Add(name, !std::isnan(figure) && figure <= bound, Describe(figure, "<=", bound));
  }
  // A target that is not a single figure (a count of zero, a comparison of
  // two cases of the same run).
  bool Check(const std::string& name, bool met, const std::string& detail = {}) { return Add(name, met, detail); }

  // Prints the program's verdict; the exit status of the program.
  int Finish() const {
    int missed = 0;
    for (const auto& t : m_targets) missed += t.second ? 0 : 1;
    std::printf("%s: %zu targets, %d missed\n", m_program.c_str(), m_targets.size(), missed);
    std::fflush(stdout);
    return missed ? 1 : 0;
  }

 private:
  static std::string Describe(double figure, const char* op, double bound) {
    char text[96];
    if (std::isnan(figure))
      std::snprintf(text, sizeof text, "not measured (target %s %g)", op, bound);
    else
      std::snprintf(text, sizeof text, "%.4g (target %s %g)", figure, op, bound);
    return text;
  }
  bool Add(const std::string& name, bool met, const std::string& detail) {
    m_targets.emplace_back(name, met);
    std::printf("target %s/%s: %s%s%s\n", m_program.c_str(), name.c_str(), detail.c_str(), detail.empty() ? "" : ": ",
                met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
  }

  std::string m_program;
  std::vector<std::pair<std::string, bool>> m_targets;
};

// Processor time, for the targets that are processor-time figures.
namespace benchcpu {
// Seconds of a processor clock (CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID).
inline double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// Seconds used by the program's children that it has waited for.
inline double ChildSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
}  // namespace benchcpu
