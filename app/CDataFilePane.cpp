/*
 * Builds and runs a data-file pane. OnCreate makes the folder edit, the browse button, the tree
 * and the toolbar, binds the commands the ids name, then fills the tree and lays it out. The
 * folder string m_folder is shared by the edit, the stored setting and the tree's root item, and
 * every change to it ends in ReloadTree, which refills through the subclass's FillTree. File
 * actions find a file by its path, the root's data text plus the item text, so a queued action can
 * find the item again after a reload. Right-clicks on the tree are caught by an event filter that
 * shows the menu for the selection.
 */
#include "app/CDataFilePane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "app/CAbsPropertyCtrl.h"
#include "app/CBasicFileMng.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CRegKeyClass.h"
#include "app/CTipTreeCtrl.h"
#include "app/CVelmApp.h"
#include "app/DataFolders.h"
#include "framework/DialogService.h"
#include "framework/Shell.h"
#include "framework/WinApp.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"

namespace {

// fromStdString reads the bytes as UTF-8, so names from the file listing and command texts keep
// non-ASCII characters.
QString Utf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDataFilePane::CDataFilePane(const Ids& ids, CRegKeyClass* settings, QWidget* parent)
    : DockPane(parent), m_settings(settings), m_ids(ids) {}

CDataFilePane::~CDataFilePane() {
  // The edit ends its editing while the widgets go: nothing may reach this pane then.
  if (m_folderEdit) QObject::disconnect(m_folderEdit, nullptr, this, nullptr);
  // The filter is installed on both the tree and its viewport in CreateControls, so both are
  // removed here.
  if (m_tree) m_tree->removeEventFilter(this), m_tree->viewport()->removeEventFilter(this);
}

bool CDataFilePane::CreateControls() {
  // Without a settings object passed in, the application's registry key is used; with none at all
  // m_folder stays empty and FillFolderTree lists nothing.
  if (!m_settings)
    if (CVelmApp* app = VelmApp()) m_settings = &app->m_regKey;
  if (m_settings) ReadDataFolder(*m_settings, QString::fromUtf8(m_ids.folderKey), m_folder);
  QWidget* client = Client();
  // With no client area there is nothing to parent the controls to, so creation fails and OnCreate
  // returns -1.
  if (!client) return false;

  m_folderEdit = new QLineEdit(client);
  // Object names carry the control id: folderEdit 1001 gives "folder1001", and the browse button
  // "browse1001" reuses the same id.
  m_folderEdit->setObjectName(QStringLiteral("folder%1").arg(m_ids.folderEdit));
  m_folderEdit->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  m_browse = new QToolButton(client);
  m_browse->setObjectName(QStringLiteral("browse%1").arg(m_ids.folderEdit));
  m_browse->setText(QStringLiteral("..."));
  QObject::connect(m_browse, &QToolButton::clicked, this, [this] {
    // The chooser starts at the current folder; cancelling changes nothing, and a chosen folder
    // goes through OnFolderChanged like a typed one.
    QString folder = m_folder;
    if (!Dialogs()->ChooseFolder(this, QString(), folder)) return;
    m_folderEdit->setText(folder);
    OnFolderChanged();
  });
  QObject::connect(m_folderEdit, &QLineEdit::editingFinished, this, [this] {
    // editingFinished fires on Enter and on focus loss; comparing with m_folder skips a reload and
    // a settings write when the text has not changed.
    if (m_folderEdit->text() != m_folder) OnFolderChanged();
  });

  m_tree = new CTipTreeCtrl(client);
  m_tree->setObjectName(QStringLiteral("tree%1").arg(m_ids.tree));
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  // A mouse right-click reaches the viewport, while the keyboard menu key reaches the tree itself,
  // so both are filtered (see eventFilter).
  m_tree->installEventFilter(this);
  m_tree->viewport()->installEventFilter(this);
  // The pane's focus is its tree's: a click on the pane (its caption, its
  // own area, a toolbar button) or a focus given to it lands in the tree.
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(m_tree);
  // A double click acts on the clicked file after the tree's own handling
  // (a folder item just opens or closes).
  QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // This hook runs for every double-clicked item, folders and group labels included, before the
    // file check.
    OnTreeDoubleClick();
    if (!IsFileItem(item)) return;
    const QString path = PathOf(item);
    // The file action is queued so the tree finishes handling the double click first; only the
    // path is captured, because the item may be deleted before the queued call runs.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
          // The item may have gone meanwhile (a reload): find it again by its path.
          for (QTreeWidgetItem* it : m_tree->findItems(QFileInfo(path).fileName(), Qt::MatchExactly | Qt::MatchRecursive))
            if (IsFileItem(it) && PathOf(it) == path) {
              OnFileActivated(it);
              return;
            }
        },
        Qt::QueuedConnection);
  });

  // The toolbar is made last; AdjustLayout returns early while it is still null.
  m_toolBar = MakeToolBar(m_ids.toolBar, QStringLiteral("reloadBar%1").arg(m_ids.toolBar));
  return true;
}

CFilePropertyToolBar* CDataFilePane::MakeToolBar(int resource, const QString& name) {
  // The bar is parented to the client area, but SetOwner below sends its clicks and update
  // requests to this pane instead.
  auto* bar = new CFilePropertyToolBar(Client());
  bar->setObjectName(name);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(16, 16));
  bar->SetOwner(this);
  if (const ToolBarDef* def = FindToolBarResource(resource))
    for (int cmd : def->commands) {
      // A zero entry in the resource marks a separator; every other id becomes a button that is
      // titled with its command text and, having no icon, takes its command image in AddButton.
      if (cmd == 0) bar->AddSeparator();
      else bar->AddButton(cmd, Utf8(CommandText(cmd)));  // the command's picture
    }
  return bar;
}

int CDataFilePane::OnCreate() {
  // The order matters: shared controls, then the subclass's own, then commands, so the edit shows
  // the stored folder before FillTree lists it and AdjustLayout places everything.
  if (!CreateControls() || !CreateMore()) return -1;
  BindCommands();
  m_folderEdit->setText(m_folder);
  FillTree();
  AdjustLayout();
  return 0;
}

bool CDataFilePane::OnWinMessage(WinMessage& message) {
  switch (message.message()) {
    case TOOLBAR_COMMAND_MESSAGE:
      // Toolbar clicks arrive as this message, with the command id in wParam, and are dispatched
      // to the handlers bound in m_commands.
      m_commands.OnCmdMsg(static_cast<int>(message.wParam), nullptr);
      return true;
    case TOOLBAR_UPDATE_MESSAGE:
      // Each button that asks is enabled, and Enable marks it handled, so the toolbar applies that
      // state.
      if (auto* ui = reinterpret_cast<ToolBarCmdUI*>(message.wParam)) ui->Enable(true);  // always enabled
      return true;
    case WM_DATA_FILE_SAVED:
      // A data file was saved, so the tree is relisted to show it; a result of 0 with true marks
      // the message as processed.
      ReloadTree();
      message.result = 0;
      return true;
    default:
      return false;
  }
}

// The sizes are ignored because AdjustLayout reads the client rectangle itself.
void CDataFilePane::OnSize(int, int) { AdjustLayout(); }

void CDataFilePane::OnPaint(QPainter& painter, const QRect& paintBox) {
  CAbsPropertyCtrl::PaintPaneBackground(this, painter, paintBox);
}

void CDataFilePane::OnShowControlBarMenu(const QPoint& globalPos) { CAbsPropertyCtrl::ShowPaneMenu(this, globalPos); }

QRect CDataFilePane::PlaceFolderRow(int top, int h) {
  const QRect rc = GetClientRect();
  const int l = rc.left(), r = rc.right() + 1, b = rc.bottom() + 1;
  const QSize bar = m_toolBar->sizeHint();
  // The browse button sits at the right end of the edit's place.
  const int editWidth = std::max(0, r - l - bar.width() - 2);
  // The browse button is square, as tall as the edit, but never wider than the edit's place;
  // max(1, ...) keeps sizes positive for very small rows.
  const int browseWidth = std::min(editWidth, std::max(1, h - 5));
  m_folderEdit->setGeometry(l, top + 3, editWidth - browseWidth, std::max(1, h - 5));
  m_browse->setGeometry(l + editWidth - browseWidth, top + 3, browseWidth, std::max(1, h - 5));
  m_toolBar->setGeometry(r - bar.width() - 2, top + 1, bar.width(), bar.height());
  // Continuing the example with top 0: the tree gets x 1, y 28 and width 198.
  return QRect(l + 1, top + h + 3, std::max(0, r - l - 2), std::max(0, b - top - h - 2));
}

void CDataFilePane::AdjustLayout() {
  // OnSize can run before OnCreate has made the controls, and then nothing is placed.
  if (!m_tree || !m_toolBar) return;
  // The row height is the toolbar's preferred height, so the edit lines up with the toolbar's
  // buttons.
  m_tree->setGeometry(PlaceFolderRow(GetClientRect().top(), m_toolBar->sizeHint().height()));
}

void CDataFilePane::ReloadTree() {
  if (m_tree) {
    // The item data is freed while the items it belongs to still exist, before clear() deletes
    // them.
    m_tree->DeleteAllItemData();
    m_tree->clear();
  }
  FillTree();
}

std::vector<std::string> CDataFilePane::ListFilesEndingIn(const QString& folder, const QString& ending) {
  std::vector<std::string> out;
  const std::string tail = ending.toStdString();
  for (std::string& name : filemng::ListRegularFiles(folder.toStdString()))
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(std::move(name));
  return out;
}

QString CDataFilePane::FileTip(const QString& path, const FileGroup& group) {
  std::string tip;
  // The tip stays empty when the group has no tips or when GetFileTipText leaves it empty;
  // FillFolderTree then attaches no item data.
  if (group.tips) CBasicFileMng::GetFileTipText(path.toStdString(), tip);
  return Utf8(tip);
}

void CDataFilePane::FillFolderTree(const std::vector<FileGroup>& groups) {
  // For an empty folder nothing is added, and the tree stays empty.
  if (!m_tree || m_folder.isEmpty()) return;
  QString folder = m_folder;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  auto* root = new QTreeWidgetItem(m_tree, QStringList(folder.section(QLatin1Char('/'), -1)));
  QFont bold = root->font(0);
  bold.setBold(true);
  root->setFont(0, bold);
  root->setIcon(0, folderIcon);
  // The root's item data holds the full folder; FolderOf reads it back to build every file's path,
  // and it also serves as the root's tip.
  m_tree->SetItemData(root, new TTipItemData(folder));
  std::vector<QTreeWidgetItem*> groupItems;
  // All group items are made before any file, so the groups keep the given order even when a group
  // has no files; groupItems[i] belongs to groups[i].
  for (const FileGroup& g : groups) {
    auto* item = new QTreeWidgetItem(root, QStringList(g.label));
    item->setIcon(0, folderIcon);
    groupItems.push_back(item);
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    for (const std::string& name : ListFilesEndingIn(folder, groups[i].ending)) {
      auto* item = new QTreeWidgetItem(groupItems[i], QStringList(Utf8(name)));
      item->setIcon(0, fileIcon);
      // The tip is fetched with the full path, folder + "/" + name.
      const QString tip = FileTip(folder + QLatin1Char('/') + Utf8(name), groups[i]);
      if (!tip.isEmpty()) m_tree->SetItemData(item, new TTipItemData(tip));
    }
    // Each group is expanded after its files are added, the root last.
    groupItems[i]->setExpanded(true);
  }
  root->setExpanded(true);
}

bool CDataFilePane::IsFileItem(const QTreeWidgetItem* item) {
  // There are exactly three levels: the item has a parent and a grandparent, and the grandparent
  // has no parent. A root or a group label fails the test, and so would a fourth level.
  return item && item->parent() && item->parent()->parent() && !item->parent()->parent()->parent();
}

QString CDataFilePane::FolderOf(const QTreeWidgetItem* item) const {
  while (item && item->parent()) item = item->parent();
  if (!item || !m_tree) return QString();
  const ItemDataABSTRACT* data = m_tree->GetItemData(item);
  return data ? data->GetText() : QString();
}

QString CDataFilePane::PathOf(const QTreeWidgetItem* item) const {
  // A file "a.csv" under the root "/d" gives "/d/a.csv"; a null item gives "".
  return item ? FolderOf(item) + QLatin1Char('/') + item->text(0) : QString();
}

// The path is not used; the box has no caption and a single OK button.
void CDataFilePane::ShowOpenFailure(const QString&) { ShowMessageBox("打开文件失败！", {}, mb::OK, MessageOwner()); }

void CDataFilePane::OpenItem(const QTreeWidgetItem* item) {
  // Roots and group labels are ignored.
  if (!IsFileItem(item)) return;
  const QString path = PathOf(item);
  // The file is opened with the desktop's default program, and a failed start reports through
  // ShowOpenFailure.
  if (!ShellOpenFile(path.toStdString())) ShowOpenFailure(path);
}

void CDataFilePane::BindCommands() {
  // Each handler captures this and lives in m_commands, a member, so it goes away together with
  // the pane.
  if (m_ids.reload) m_commands.OnCommand(m_ids.reload, [this] { OnReload(); });
  if (m_ids.open) m_commands.OnCommand(m_ids.open, [this] { OpenSelected(); });
  if (m_ids.import) m_commands.OnCommand(m_ids.import, [this] { ImportSelected(); });
  if (m_ids.remove) m_commands.OnCommand(m_ids.remove, [this] { DeleteSelected(); });
}

void CDataFilePane::OnFileActivated(QTreeWidgetItem* item) {
  // Import wins when both ids are set; with neither, a double click on a file does nothing.
  if (m_ids.import) ImportFile(PathOf(item));
  else if (m_ids.open) OpenItem(item);
}

void CDataFilePane::ImportSelected() {
  QTreeWidgetItem* item = m_tree ? m_tree->GetFirstSelectedItem() : nullptr;
  // Only the first selected item counts, and nothing happens when it is not a file.
  if (IsFileItem(item)) ImportFile(PathOf(item));
}

void CDataFilePane::OpenSelected() { OpenItem(m_tree ? m_tree->GetFirstSelectedItem() : nullptr); }

void CDataFilePane::DeleteSelected() {
  if (!m_tree) return;
  const int n = m_tree->GetSelectedCount();
  // With nothing selected, no question is asked.
  if (n <= 0) return;
  // Any answer but OK, closing the box included, leaves every file.
  if (ShowMessageBox("你确实要彻底删除选中文件吗?", MessageCaption(), mb::OKCANCEL, MessageOwner()) != IDOK) return;
  QStringList paths;
  QTreeWidgetItem* item = m_tree->GetFirstSelectedItem();
  // All paths are collected before any deletion; the walk stops after n items or when the
  // selection runs out.
  for (int i = 0; i < n && item; ++i, item = m_tree->GetNextSelectedItem(item))
    if (IsFileItem(item)) paths << PathOf(item);  // roots and group labels are never files
  for (const QString& p : paths)
    if (MayDelete(p)) QFile::remove(p);  // a file that cannot go stays
  // The tree is reloaded even when nothing was removed, so it matches the disk.
  ReloadTree();
}

void CDataFilePane::OnFolderChanged() {
  if (!m_folderEdit) return;
  // What is listed is what is stored and read back: a relative name as the
  // folder it names here, shown as that.
  m_folder = TypedDataFolder(m_folderEdit->text());
  // Writing the normalised text back also makes the next editingFinished see no change.
  m_folderEdit->setText(m_folder);
  if (m_settings) {
    QString root;
    // The data root is read anew on every change, and the folder is stored relative to it under
    // folderKey through DataFolderSettingValue.
    ReadDataRoot(*m_settings, root);
    m_settings->WriteString(DataFolderSettingValue(root, m_folder), QString::fromUtf8(m_ids.folderKey));
  }
  ReloadTree();
}

bool CDataFilePane::eventFilter(QObject* watched, QEvent* event) {
  if (m_tree && (watched == m_tree || watched == m_tree->viewport())) {
    // Both mouse and keyboard menu requests are consumed here, and only mouse ones call
    // OnTreeRightClick first; other events and widgets go to DockPane.
    if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      const bool keyboard = e->reason() == QContextMenuEvent::Keyboard;
      if (!keyboard) OnTreeRightClick();
      OnTreeContextMenu(e->globalPos(), keyboard);
      return true;
    }
  }
  return DockPane::eventFilter(watched, event);
}

int CDataFilePane::ContextMenuFor(int selected, QTreeWidgetItem* first) const {
  // Examples: one selected file gives fileMenu, one group label gives 0 (no menu), any two items
  // give filesMenu, and none gives 0.
  if (selected == 1) return IsFileItem(first) ? m_ids.fileMenu : 0;
  return selected >= 2 ? m_ids.filesMenu : 0;
}

void CDataFilePane::OnTreeContextMenu(const QPoint& globalPos, bool fromKeyboard) {
  if (!fromKeyboard) {
    const int menu = ContextMenuFor(m_tree->GetSelectedCount(), m_tree->GetFirstSelectedItem());
    CWinApp* app = AfxGetApp();
    // No menu is shown when the id is 0 or when the application or its menu manager is missing.
    if (menu != 0 && app && app->GetContextMenuManager())
      app->GetContextMenuManager()->ShowPopupMenu(menu, globalPos, this, &m_commands);
  }
  // Whatever happened, the focus goes back to the tree.
  if (m_tree) m_tree->setFocus();
}
