#pragma once
// The text-file playback source: plays a text waveform file (a frame grab's
// or an export's) into the oscilloscope. The file's one or two channels reach
// the frame's sink once, as one block of sequence 0, and are then analysed
// and drawn like a live block; every view first shows CH1 only, or CH1 and
// CH2 for a two-channel file. Refused (with the frame's message) while
// another oscilloscope source runs. A file that does not read (missing, not
// a text waveform file, a length past the lines it holds, a sample out of
// range) is refused with a box showing its path, captioned as a file that
// cannot be opened. The file is read once, its channels growing with the
// lines present. UI thread only; nothing is kept between calls.

#include <string>

#include "wavedata/WaveUpdateMsg.h"

class CSbqMainFrm;

class CSbqRecordWave {
 public:
  // frame: the user pointer handed to the sink, and the owner of the views
  // and of the other sources (null: no refusal, no views, no delivery).
  CSbqRecordWave(CSbqMainFrm* frame, WaveSinkCallback sink) : m_pFrame(frame), m_sink(sink) {}
  virtual ~CSbqRecordWave() = default;
  CSbqRecordWave(const CSbqRecordWave&) = delete;
  CSbqRecordWave& operator=(const CSbqRecordWave&) = delete;

  // True when the file was read and delivered. False when another source
  // runs, the header does not read (the views untouched) or the samples do
  // not read (the views already switched).
  bool LoadTxtFile(const std::string& path);

  // The caption of the boxes that show the path of a file that cannot be
  // opened (the data-file pane's too).
  static constexpr const char* kOpenFailedCaption = "打开文件失败";

 private:
  CSbqMainFrm* m_pFrame;
  WaveSinkCallback m_sink;
};
