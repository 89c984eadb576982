#pragma once
// The recorder's data-file pane ("数据记录"): the text and WAV files of the
// recorder's data folder, where every recording writes its record file. A
// file is imported into the recorder view by "导入分析" or a double click,
// opened with the desktop's program or deleted - except the record file
// being written, which is never deleted. The control centre sends
// WM_DATA_FILE_SAVED after every finished file, and the pane reloads.

#include "app/CDataFilePane.h"

class JlyMngCenter;

class CJlyFileProperty : public CDataFilePane {
 public:
  enum Id {
    IDC_FOLDER = 493,
    IDC_TREE = 492,
    IDR_TOOLBAR = 467,
    ID_RELOAD = 32936,
    ID_IMPORT = 32997,
    ID_OPEN_FILE = 32998,
    ID_DELETE_FILES = 32999,
    IDR_FILE_MENU = 490,
    IDR_FILES_MENU = 491,
  };

  // centre: the recorder's control centre (null: the application's at the
  // time of each call); settings as for every data-file pane.
  explicit CJlyFileProperty(JlyMngCenter* centre = nullptr, CRegKeyClass* settings = nullptr,
                            QWidget* parent = nullptr);

  void FillTree() override;

 protected:
  // The centre's WAV import with its progress dialog.
  void ImportFile(const QString& path) override;
  bool MayDelete(const QString& path) override;

 private:
  JlyMngCenter* Centre() const;

  JlyMngCenter* m_centre;
};
