#pragma once
// The generator's data-file pane ("数据生成"): the data folder in a browse
// edit, the catalogue's folders with their WAV, HEX, MIF and TXT files in a
// multi-selection tree with tool tips, opening and deleting files, and the
// four export dialogs behind a drop-down toolbar button that remembers the
// last kind. The tree always shows the catalogue's last scan: at creation,
// on reload, after a folder change, a delete and an export dialog. UI thread.

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>

#include "app/CDataFilePane.h"

class CClassViewMenuButton;
class HsfFileMng;
class QMenu;

class CHsfFileProperty : public CDataFilePane {
 public:
  enum Id {
    IDC_FOLDER = 445,
    IDC_TREE = 444,
    IDR_GENERATE_BAR = 441,
    IDR_RELOAD_BAR = 442,
    IDR_GENERATE_MENU = 463,
    ID_GENERATE = 32909,
    ID_RELOAD = 32913,
    ID_GENERATE_WAV = 32924,
    ID_GENERATE_HEX = 32925,
    ID_GENERATE_MIF = 32926,
    ID_GENERATE_TXT = 32927,
    ID_OPEN_FILE = 32911,
    ID_DELETE_FILES = 32934,
    IDR_FILE_MENU = 443,
    IDR_FILES_MENU = 488,
  };
  // Builds the export dialog of a generate command (32924-32927) for the
  // folder, owned by the caller; null when there is none.
  using ExportDialogFactory = std::function<QDialog*(int command, const QString& folder, QWidget* parent)>;

  // files and settings: not owned; null takes the application's.
  explicit CHsfFileProperty(HsfFileMng* files = nullptr, CRegKeyClass* settings = nullptr, QWidget* parent = nullptr);
  ~CHsfFileProperty() override;

  void SetExportDialogFactory(ExportDialogFactory factory) { m_exportFactory = std::move(factory); }

  // Rescans the folders and refills the tree; with the message
  // "重新载入目录中文件成功！".
  void Reload(bool withMessage);
  // Empties the catalogue, rescans its folders and fills the tree.
  void FillTree() override;
  void AdjustLayout() override;
  void OnGenerateKind(int command);
  // Runs the remembered command's export dialog, then reloads.
  void RunGenerateDialog();

  int RememberedCommand() const { return m_generateCommand; }
  CFilePropertyToolBar* GenerateBar() const { return m_generateBar; }
  CClassViewMenuButton* GenerateButton() const { return m_generateButton; }
  // The image of a generate command (its file kind's letters).
  static QIcon GenerateImage(int command);

 protected:
  bool CreateMore() override;
  void BindCommands() override;
  void OnReload() override { Reload(true); }

 private:
  CFilePropertyToolBar* m_generateBar = nullptr;
  CClassViewMenuButton* m_generateButton = nullptr;
  QMenu* m_generateMenu = nullptr;
  int m_generateCommand = ID_GENERATE_WAV;
  HsfFileMng* m_files;
  ExportDialogFactory m_exportFactory;
};
