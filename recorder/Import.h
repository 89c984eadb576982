#pragma once
// The WAV import of the recorder: loads a WAV file into the recorder's tracks
// with a progress dialog (CJlyLoadFilePro). Only its interface is here so
// far; an import ends at once as cancelled, with no track changed.

#include <cstdint>
#include <string>

class CJlyView;
class WaveMng;

class CJlyLoadFilePro {
 public:
  virtual ~CJlyLoadFilePro() = default;
};

class Import {
 public:
  Import() = default;
  virtual ~Import() = default;
  Import(const Import&) = delete;
  Import& operator=(const Import&) = delete;

  // Runs one import; -1 when it was cancelled, else 1.
  int8_t Start(const std::string& path, WaveMng* tracks, CJlyView* view) {
    (void)path, (void)tracks, (void)view;
    return -1;
  }
  // True while the worker loads a file.
  bool IsBusy() const { return false; }
  // The size in bytes of the file of the last import.
  uint64_t FileLength() const { return 0; }

 private:
  CJlyLoadFilePro m_dialog;
};
