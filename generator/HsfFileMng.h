#pragma once
// The generator's data-file catalogue: the "txt", "hex", "wav" and "mif"
// files of the generator's data folders. The main folder is the data root
// joined with "hsffiledirtory"; the extra folders are the strings of
// "addhsffiledirtorumultstr", in order.

#include "app/CBasicFileMng.h"

class CRegKeyClass;

class HsfFileMng : public CBasicFileMng {
 public:
  // settings: where the folders are read from (null: no folders).
  explicit HsfFileMng(const CRegKeyClass* settings = nullptr);
  // Adds the main folder (flag 1), then the extra folders (flag 0); rescans them.
  void InitRoots() override;

 private:
  const CRegKeyClass* m_settings;
};
