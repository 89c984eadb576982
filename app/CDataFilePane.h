#pragma once
// The base of the instruments' data-file panes: a folder in a browse edit, a
// toolbar with the reload command, and a multi-selection tree with tool tips
// that lists the folder's files under a bold root (the folder's last name,
// its tip the folder) and group labels. It opens files with the desktop's
// program, deletes the chosen files after a question, offers a popup menu
// for one file and one for several items, stores a chosen folder so that it
// reads back as the same folder, and reloads on WM_DATA_FILE_SAVED.
//
// Only file items (the third level of the tree: root, group, file) are ever
// opened, imported or deleted; a root or a group label never names a file.
// UI thread only.

#include <QString>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/DockPane.h"

class CFilePropertyToolBar;
class CRegKeyClass;
class CTipTreeCtrl;
class QLineEdit;
class QToolButton;
class QTreeWidgetItem;

class CDataFilePane : public DockPane {
 public:
  // What differs between the panes.
  struct Ids {
    int folderEdit;         // control id of the folder edit
    int tree;               // control id of the tree
    int toolBar;            // toolbar resource
    const char* folderKey;  // the folder's setting below the data root
    // Commands (0: the pane has none): reload, open, import, delete.
    int reload, open, import, remove;
    // Popup menus (0: none): for one file, for several items.
    int fileMenu, filesMenu;
  };
  // A group of a one-folder tree: its label and the ending of its files'
  // names (compared with case); tips: its files carry the file's tip text.
  struct FileGroup {
    QString label;
    QString ending;
    bool tips = true;
  };

  // settings: not owned; null takes the application's.
  CDataFilePane(const Ids& ids, CRegKeyClass* settings, QWidget* parent);
  ~CDataFilePane() override;

  // Frees every item's data, deletes every item, then FillTree.
  void ReloadTree();
  virtual void FillTree() = 0;
  virtual void AdjustLayout();
  // The edit's text, made absolute (TypedDataFolder), becomes the folder,
  // the edit's text and the folder's setting; then a reload.
  void OnFolderChanged();
  void OpenSelected();
  void OpenItem(const QTreeWidgetItem* item);
  // Imports the first selected file (ImportFile).
  void ImportSelected();
  // Asks, then deletes the selected file items; then a reload.
  void DeleteSelected();

  QString Folder() const { return m_folder; }
  CTipTreeCtrl* Tree() const { return m_tree; }
  QLineEdit* FolderEdit() const { return m_folderEdit; }
  QToolButton* BrowseButton() const { return m_browse; }
  CFilePropertyToolBar* ReloadBar() const { return m_toolBar; }
  CCmdTarget& Commands() { return m_commands; }

  // The file an item names: the folder of its root + "/" + its text.
  QString PathOf(const QTreeWidgetItem* item) const;
  // The folder of the root an item stands under ("" for none).
  QString FolderOf(const QTreeWidgetItem* item) const;
  // A file item: the third level of the tree.
  static bool IsFileItem(const QTreeWidgetItem* item);
  // The files of a folder whose names end in ending (with case): regular
  // files only, in name order.
  static std::vector<std::string> ListFilesEndingIn(const QString& folder, const QString& ending);

 protected:
  // Reads the folder setting and makes the edit with its browse button, the
  // toolbar and the tree; false when a control cannot be made.
  bool CreateControls();
  // A toolbar of the pane from a toolbar resource, its commands sent to the pane.
  CFilePropertyToolBar* MakeToolBar(int resource, const QString& name);
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  void OnPaint(QPainter& painter, const QRect& paintBox) override;
  void OnShowControlBarMenu(const QPoint& globalPos) override;
  bool OnWinMessage(WinMessage& message) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Places the folder edit and the toolbar in a row of height h from top;
  // returns the rectangle left below them for the tree.
  QRect PlaceFolderRow(int top, int h);
  // The one-folder tree: nothing when the folder is empty; else the root and
  // the groups, every listed file under its group, all expanded.
  void FillFolderTree(const std::vector<FileGroup>& groups);
  // The tip of a listed file ("" for none): the file's tip text when the
  // group has tips.
  virtual QString FileTip(const QString& path, const FileGroup& group);
  // A double click on a file item (after the tree's own handling): import
  // when the pane imports, else open when it opens.
  virtual void OnFileActivated(QTreeWidgetItem* item);
  // The import of a file item's path.
  virtual void ImportFile(const QString& path) {}
  // The reload command.
  virtual void OnReload() { ReloadTree(); }
  // A double click or a right-click on any item, before anything else.
  virtual void OnTreeDoubleClick() {}
  virtual void OnTreeRightClick() {}
  // The popup menu for the selection (0 for none): the one-file menu for a
  // lone file item, the several-items menu for more than one item.
  virtual int ContextMenuFor(int selected, QTreeWidgetItem* first) const;
  virtual void ShowOpenFailure(const QString& path);
  // False keeps a selected file (the pane has told the user why).
  virtual bool MayDelete(const QString& path) { return true; }
  // The owner and caption of the pane's questions.
  virtual QWidget* MessageOwner() { return this; }
  virtual std::string MessageCaption() const { return {}; }
  // The pane's own controls, made after the shared ones; false fails the creation.
  virtual bool CreateMore() { return true; }
  // Binds the commands of the ids; a pane with more binds them after these.
  virtual void BindCommands();

 private:
  void OnTreeContextMenu(const QPoint& globalPos, bool fromKeyboard);

  QString m_folder;
  CRegKeyClass* m_settings;
  Ids m_ids;
  QLineEdit* m_folderEdit = nullptr;
  QToolButton* m_browse = nullptr;
  CFilePropertyToolBar* m_toolBar = nullptr;
  CTipTreeCtrl* m_tree = nullptr;
  CCmdTarget m_commands;
};
