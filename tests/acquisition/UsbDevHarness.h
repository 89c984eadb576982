#pragma once
// A UsbDev on a pseudo-terminal with a simulated device on the far end, and
// a recorder of the device's events; shared by the handshake and the device
// manager tests.

#include <dirent.h>

#include <mutex>
#include <thread>
#include <vector>

#include "UsbDevSim.h"
#include "acquisition/UsbDev.h"
#include "tests/platform/PtyPair.h"

// Short timings so that refusals end quickly.
constexpr int kTestFrameGapMs = 25;
constexpr int kTestWatchMs = 300;
// The frame gap of the links that carry data frames: far above the delays a
// loaded machine gives the simulator's writes, so that a frame ends early
// only where a test makes the device stop in the middle of it (and below the
// watch interval, since the handshake's identity ends at a gap).
constexpr int kTestDataFrameGapMs = 200;

struct DevEvents {
  std::mutex lock;
  std::vector<int> states;
  static void Callback(void* owner, UsbDev*, int state) {
    auto* self = static_cast<DevEvents*>(owner);
    std::lock_guard<std::mutex> g(self->lock);
    self->states.push_back(state);
  }
  std::vector<int> Get() {
    std::lock_guard<std::mutex> g(lock);
    return states;
  }
};

// A simulator configuration changed by change(config).
template <class Change>
devsim::Config SimConfig(Change change) {
  devsim::Config c;
  change(c);
  return c;
}

// The number of threads of this process.
inline int ThreadCount();

// The number of threads before a test starts its own: one thread is started
// and joined first, so that helper threads a runtime starts with the first
// thread (a sanitizer's) are counted too.
inline int BaselineThreadCount() {
  std::thread([] {}).join();
  return ThreadCount();
}

inline int ThreadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}
