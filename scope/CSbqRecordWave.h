#pragma once
// The text-file playback source: plays a text waveform file into the
// oscilloscope as one block through the frame's sink, on the UI thread.
// (Only the frame-facing part is here: loading a file is refused.)

#include <string>

#include "wavedata/WaveUpdateMsg.h"

class CSbqRecordWave {
 public:
  CSbqRecordWave(void* user, WaveSinkCallback sink) : m_pUser(user), m_sink(sink) {}
  virtual ~CSbqRecordWave() = default;
  CSbqRecordWave(const CSbqRecordWave&) = delete;
  CSbqRecordWave& operator=(const CSbqRecordWave&) = delete;

  // True when the file was read and delivered.
  bool LoadTxtFile(const std::string& path);

 private:
  void* m_pUser;
  WaveSinkCallback m_sink;
};
