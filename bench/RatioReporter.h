#pragma once
// A console reporter that also keeps one rate counter of every benchmark
// ("bytes_per_second" or "items_per_second"), so that a benchmark program can
// print its ratios against its peers after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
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
