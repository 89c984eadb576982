#pragma once
// The recorder's data-file pane ("数据记录"): the text and WAV files of the
// recorder's data folder, where every recording writes its record file. A
// WAV file is imported into the recorder view by "导入分析" or a double
// click, any file opened with the desktop's program or deleted - except the
// record file being written, which is never deleted. The control centre
// sends WM_DATA_FILE_SAVED after every finished file, and the pane reloads.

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

  // centre: the recorder's control centre (null: the application's);
  // settings as for every data-file pane.
  explicit CJlyFileProperty(JlyMngCenter* centre = nullptr, CRegKeyClass* settings = nullptr,
                            QWidget* parent = nullptr);

  void FillTree() override;
  // Imports the first selected file into the recorder view.
  void ImportSelected();

 protected:
  bool CreateMore() override;
  void BindCommands() override;
  void OnFileActivated(QTreeWidgetItem* item) override { Import(item); }
  bool MayDelete(const QString& path) override;

 private:
  void Import(const QTreeWidgetItem* item);
  // The given centre, else the application's at the time of the call (the
  // main frame's panes are made before the centre).
  JlyMngCenter* Centre() const;

  JlyMngCenter* m_centre;
};
