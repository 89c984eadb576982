#pragma once
// The recorder's data-file catalogue: WAV files. Nothing lists files through
// it yet (the data-file pane enumerates its folder itself).

#include "app/CBasicFileMng.h"

class CJlyFileMng : public CBasicFileMng {
 public:
  CJlyFileMng() : CBasicFileMng(FileTypes("wav")) {}
  void InitRoots() override {}
};
