#pragma once
// The generator's data-file catalogue: the catalogue of the "txt", "hex",
// "wav" and "mif" files of the generator's data folders. The folders come
// with the generator's data-file pane; until then the catalogue is empty.

#include "app/CBasicFileMng.h"

class HsfFileMng : public CBasicFileMng {
 public:
  HsfFileMng();
  void InitRoots() override {}
};
