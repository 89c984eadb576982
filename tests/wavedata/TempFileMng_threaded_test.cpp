/*
 * Four threads each ask for 200 names, two threads per key. Every one of the 800 names must be
 * distinct, and the two keys must get different folders.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "wavedata/TempFileMng.h"

// Data threads of two registries ask for names at the same time.
TEST(TempFileMngThreaded, ConcurrentRequestsGiveDistinctNames) {
  TempFileMng m(testenv::makeTempDir("tfm"));
  constexpr int kPerThread = 200;
  std::vector<std::vector<std::string>> names(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) names[t].push_back(m.NextSummaryFileName(t % 2 ? "odd" : "even"));
    });
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (auto& v : names) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 4u * kPerThread);
  EXPECT_NE(m.GetFolder("odd"), m.GetFolder("even"));
}
