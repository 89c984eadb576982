#pragma once
// A small one-shot timer on its own thread. Its owner arms it; when the due
// time passes, the thread calls the callback once, under the timer's lock,
// and drops whatever the callback throws. Arming never takes the lock the
// callback runs under, so the callback may re-arm, and a thread that holds a
// lock the callback needs may arm it. The destructor stops and joins.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using TimerCallback = void (*)(void* user);

class TimerThread {
 public:
  // Starts the thread; when it cannot be created a box "Create thread fail!"
  // (caption "TimerThread") shows and the timer never fires.
  TimerThread(void* user, TimerCallback callback);
  ~TimerThread();
  TimerThread(const TimerThread&) = delete;
  TimerThread& operator=(const TimerThread&) = delete;

  // Fires once after ms milliseconds (replacing an earlier arming); any thread.
  void Arm(int ms = 1000);
  void Disarm();
  bool IsRunning() const { return m_thread.joinable(); }

 private:
  void Run();

  void* m_user;
  TimerCallback m_callback;
  std::mutex m_stateLock;  // due time and stop flag
  std::condition_variable m_cv;
  bool m_stop = false;
  bool m_armed = false;
  std::chrono::steady_clock::time_point m_due;
  std::recursive_mutex m_lock;  // held around the callback
  std::thread m_thread;
};
