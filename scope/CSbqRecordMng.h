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

  // The acquisition pane's grab request: the channels and the number of
  // frames (the pane sets the rate and channel count first); CancelGrab ends
  // a grab at once. (Recorded only: the writing comes with the grab's work.)
  void StartGrab(bool ch1, bool ch2, int32_t frames);
  void CancelGrab();
  int32_t m_nSampleRate = 0;
  int32_t m_nChannelCount = 0;

 private:
  mutable std::mutex m_lock;
  bool m_bGrabbing = false;
  bool m_bGrabCh1 = false;
  bool m_bGrabCh2 = false;
  int32_t m_nFrames = 0;
};
