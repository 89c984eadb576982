/*
 * Runs a one-shot timer. Arm and Disarm change the due time and the armed flag under the state
 * lock. Run waits on these and calls the callback under a separate recursive lock once the due
 * time passes. The destructor sets the stop flag and joins.
 */
#include "acquisition/TimerThread.h"

#include <system_error>

#include "platform/MessageBox.h"

TimerThread::TimerThread(void* user, TimerCallback callback) : m_user(user), m_callback(callback) {
  try {
    m_thread = std::thread(&TimerThread::Run, this);
  } catch (const std::system_error&) {
    ShowMessageBox("Create thread fail!", "TimerThread", mb::OK);
  }
}

TimerThread::~TimerThread() {
  {
    std::lock_guard<std::mutex> g(m_stateLock);
    m_stop = true;
  }
  m_cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void TimerThread::Arm(int ms) {
  {
    std::lock_guard<std::mutex> g(m_stateLock);
    m_armed = true;
    // A negative delay fires at once.
    m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  }
  m_cv.notify_all();
}

void TimerThread::Disarm() {
  std::lock_guard<std::mutex> g(m_stateLock);
  m_armed = false;
}

void TimerThread::Run() {
  std::unique_lock<std::mutex> lk(m_stateLock);
  for (;;) {
    if (m_stop) return;
    if (!m_armed) {
      m_cv.wait(lk);
      continue;
    }
    // Any wake-up before the due time, such as a new Arm or the stop, goes round the loop and
    // re-reads the state.
    if (m_cv.wait_until(lk, m_due) != std::cv_status::timeout) continue;
    if (m_stop) return;
    // Arm can move the due time after the wait timed out but before the lock came back, so the
    // time is checked again.
    if (!m_armed || std::chrono::steady_clock::now() < m_due) continue;
    // Cleared before the callback runs, so an Arm made inside the callback stays in force.
    m_armed = false;  // one-shot
    lk.unlock();
    {
      std::lock_guard<std::recursive_mutex> g(m_lock);
      try {
        if (m_callback) m_callback(m_user);
      } catch (...) {
        // a failing callback never ends the timer thread
      }
    }
    lk.lock();
  }
}
