#pragma once
// The two auto-reset events {write, quit} that a writer thread waits on.
// Wait returns the first signalled event in that order and clears it.

#include <condition_variable>
#include <mutex>

class WriterEvents {
 public:
  enum Event { kWrite = 0, kQuit = 1 };

  void Set(Event e) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_set[e] = true;
    }
    m_cv.notify_all();
  }
  // Waits without time-out; Set(kQuit) always ends the wait.
  Event Wait() {
    std::unique_lock<std::mutex> lk(m_lock);
    m_cv.wait(lk, [this] { return m_set[kWrite] || m_set[kQuit]; });
    Event e = m_set[kWrite] ? kWrite : kQuit;
    m_set[e] = false;
    return e;
  }
  void Reset() {
    std::lock_guard<std::mutex> g(m_lock);
    m_set[kWrite] = m_set[kQuit] = false;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_set[2] = {false, false};
};
