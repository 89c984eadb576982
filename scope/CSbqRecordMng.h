#pragma once
// The oscilloscope's frame grab: while a grab runs, the frame's sink hands
// it every block, which it writes to text files in the oscilloscope's data
// folder. (Only the frame-facing part is here: no grab runs yet, so a block
// is never written.)

#include <cstdint>
#include <mutex>

class WaveUpdateMsg;

class CSbqRecordMng {
 public:
  CSbqRecordMng() = default;
  virtual ~CSbqRecordMng() = default;
  CSbqRecordMng(const CSbqRecordMng&) = delete;
  CSbqRecordMng& operator=(const CSbqRecordMng&) = delete;

  // From any source thread, for every block; nothing is kept after the call.
  void OnBlock(WaveUpdateMsg* msg);
  bool IsGrabbing() const;

 private:
  mutable std::mutex m_lock;
  bool m_bGrabbing = false;
};
