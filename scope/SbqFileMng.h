#pragma once
// The oscilloscope's catalogue of text waveform files: one folder, the data
// root joined with the setting "sbqfiledirtory", read afresh at every
// (re)build, so a changed folder setting applies to the next listing.

#include <string>

#include "app/CBasicFileMng.h"

class SbqFileMng : public CBasicFileMng {
 public:
  SbqFileMng();  // the type "txt", then InitRoots
  ~SbqFileMng() override;

  void InitRoots() override;
  // Drops the folder records and adds the folder of the current setting.
  void Reload();
  // The folder of the current setting ("" when the settings cannot be read).
  static std::string DataFolder();
};
