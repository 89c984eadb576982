// The timer thread: one-shot arming, re-arming from the callback, a throwing
// callback, arming under a lock the callback takes, and a prompt stop.

#include "acquisition/TimerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

#include "tests/platform/PtyPair.h"

namespace {

// Each call counts itself and may first take an outside lock. It re-arms the timer while rearm
// stays above zero and can throw on demand.
struct Probe {
  std::atomic<int> calls{0};
  std::atomic<int> rearm{0};
  std::atomic<bool> throwIt{false};
  std::mutex* lock = nullptr;
  TimerThread* timer = nullptr;
  static void Callback(void* user) {
    auto* p = static_cast<Probe*>(user);
    std::unique_lock<std::mutex> g;
    if (p->lock) g = std::unique_lock<std::mutex>(*p->lock);
    ++p->calls;
    if (p->rearm > 0) {
      --p->rearm;
      // Arming from inside the callback must work and must schedule one more call.
      p->timer->Arm(5);
    }
    if (p->throwIt) throw std::runtime_error("callback failed");
  }
};

}  // namespace

TEST(TimerThread, FiresOnceAfterArmingAndAgainOnlyWhenReArmed) {
  Probe p;
  TimerThread t(&p, &Probe::Callback);
  p.timer = &t;
  ASSERT_TRUE(t.IsRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(p.calls, 0);  // not armed
  t.Arm(10);
  ASSERT_TRUE(WaitFor([&] { return p.calls == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(p.calls, 1);  // one-shot
  p.rearm = 2;            // the callback re-arms itself twice
  t.Arm(5);
  // One call from this Arm plus two self re-arms brings the earlier count of 1 up to 4.
  ASSERT_TRUE(WaitFor([&] { return p.calls == 4; }));
  t.Arm(20);
  // Disarm cancels the pending 20 ms arm, so the count stays at 4.
  t.Disarm();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(p.calls, 4);
}

TEST(TimerThread, AThrowingCallbackDoesNotEndTheThread) {
  Probe p;
  p.throwIt = true;
  TimerThread t(&p, &Probe::Callback);
  t.Arm(1);
  ASSERT_TRUE(WaitFor([&] { return p.calls == 1; }));
  t.Arm(1);
  // The thread must survive the throw: a second Arm still fires.
  ASSERT_TRUE(WaitFor([&] { return p.calls == 2; }));
}

TEST(TimerThread, ArmingUnderALockTheCallbackTakesDoesNotDeadlock) {
  std::mutex owner;  // as the link lock
  Probe p;
  p.lock = &owner;
  TimerThread t(&p, &Probe::Callback);
  // Arm is called while holding owner, which the callback also locks. Arm must therefore not wait
  // for a running callback, or both would block.
  for (int i = 0; i < 200; ++i) {
    std::lock_guard<std::mutex> g(owner);
    t.Arm(0);
  }
  ASSERT_TRUE(WaitFor([&] { return p.calls >= 1; }));
}

TEST(TimerThread, StopsPromptlyWhileArmedFarAhead) {
  Probe p;
  auto start = std::chrono::steady_clock::now();
  {
    TimerThread t(&p, &Probe::Callback);
    t.Arm(60000);
  }
  // Destroying the timer must not wait out the 60 s arm, and the callback must never run.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(p.calls, 0);
}
