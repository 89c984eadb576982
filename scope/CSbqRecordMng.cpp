#include "scope/CSbqRecordMng.h"

void CSbqRecordMng::OnBlock(WaveUpdateMsg* msg) {
  if (!msg) return;
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_bGrabbing) return;
}

bool CSbqRecordMng::IsGrabbing() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_bGrabbing;
}

void CSbqRecordMng::StartGrab(bool ch1, bool ch2, int32_t frames) {
  std::lock_guard<std::mutex> g(m_lock);
  m_bGrabCh1 = ch1;
  m_bGrabCh2 = ch2;
  m_nFrames = frames;
}

void CSbqRecordMng::CancelGrab() {
  std::lock_guard<std::mutex> g(m_lock);
  m_bGrabbing = false;
}
