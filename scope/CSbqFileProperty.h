#pragma once
// The oscilloscope's data-file pane ("数据记录"): the text waveform files of
// the oscilloscope's data folder (where the frame grabs write) under "txt文件".
// A file is played back into the oscilloscope by "导入分析" or a double
// click, opened with the desktop's program or deleted. The pane reloads on
// WM_DATA_FILE_SAVED, which the frame grab posts after its last file.

#include "app/CDataFilePane.h"

class CSbqMainFrm;

class CSbqFileProperty : public CDataFilePane {
 public:
  enum Id {
    IDC_FOLDER = 471,
    IDC_TREE = 472,
    IDR_TOOLBAR = 467,
    ID_RELOAD = 32936,
    ID_OPEN_FILE = 32933,
    ID_IMPORT = 32988,
    ID_DELETE_FILES = 32935,
    IDR_FILE_MENU = 464,
    IDR_FILES_MENU = 489,
  };

  // frame: the oscilloscope frame whose playback source plays the files and
  // that owns the pane's messages (null: the application's); settings as
  // for every data-file pane.
  explicit CSbqFileProperty(CSbqMainFrm* frame = nullptr, CRegKeyClass* settings = nullptr,
                            QWidget* parent = nullptr);

  void FillTree() override;

 protected:
  // Plays the file back through the frame's text-file playback source
  // (refused, with the frame's message, while another source runs).
  void ImportFile(const QString& path) override;
  void ShowOpenFailure(const QString& path) override;
  QWidget* MessageOwner() override;
  std::string MessageCaption() const override;

 private:
  // The given frame, else the application's.
  CSbqMainFrm* Frame() const;

  CSbqMainFrm* m_frame;
};
