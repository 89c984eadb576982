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
