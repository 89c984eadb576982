/*
 * Runs four threads of repeated real and complex transforms, two of them at the same length.
 * Threads of equal length must agree exactly, and the 2^17 thread must match a later
 * single-threaded run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "dsp/Fft.h"

// Threads that build the same plans at once and transform with their own work
// arrays get the same results as one thread alone.
TEST(FftThreaded, ConcurrentTransformsShareOnePlanPerLength) {
  auto signal = [](int64_t n) {
    std::vector<double> x(static_cast<size_t>(n));
    // The signal is deterministic, so every run of one length starts from identical data.
    for (int64_t i = 0; i < n; ++i) x[i] = std::sin(0.37 * static_cast<double>(i)) + 0.01 * static_cast<double>(i % 7);
    return x;
  };
  auto run = [&](int log2n, std::vector<double>* outRe) {
    const int64_t n = int64_t{1} << log2n;
    std::vector<double> re = signal(n), im(static_cast<size_t>(n));
    for (int round = 0; round < 20; ++round) {
      re = signal(n);
      RealFft(re.data(), im.data(), n, log2n);
      std::vector<double> cr = signal(n), ci(static_cast<size_t>(n), 0.5);
      Fft(cr.data(), ci.data(), n, log2n, 1);
      Fft(cr.data(), ci.data(), n, log2n, -1);
    }
    *outRe = re;
  };
  std::vector<double> results[4];
  std::vector<std::thread> threads;
  const int lengths[4] = {13, 13, 11, 17};
  for (int t = 0; t < 4; ++t) threads.emplace_back(run, lengths[t], &results[t]);
  for (auto& th : threads) th.join();
  // Vector equality is exact, so the two length-2^13 results must match bit for bit.
  EXPECT_EQ(results[0], results[1]);
  std::vector<double> alone;
  run(17, &alone);
  EXPECT_EQ(results[3], alone);
}
