// Time-named files made by several threads at once: no name is handed out twice.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "wavedata/TimeNamedFile.h"

// Eight threads each create 25 files from one stem. All 200 paths must differ. The set must hold
// the bare name and the suffix -199, so 200 names fit in the range from no suffix up to -199.
TEST(TimeNamedFile, CallersRacingForOneNameEachGetTheirOwnFile) {
  const std::string dir = testenv::makeTempDir("tn");
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string p;
        const int fd = timenamed::CreateUnique(dir, "9-9+9-9-9", ".wav", &p);
        if (fd >= 0) close(fd), got[t].push_back(p);
      }
    });
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_TRUE(all.count(dir + "/9-9+9-9-9.wav"));
  EXPECT_TRUE(all.count(dir + "/9-9+9-9-9-" + std::to_string(kThreads * kEach - 1) + ".wav"));
}
