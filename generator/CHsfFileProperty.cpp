#include "generator/CHsfFileProperty.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "app/CAbsPropertyCtrl.h"
#include "app/CClassViewMenuButton.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CRegKeyClass.h"
#include "app/CTipTreeCtrl.h"
#include "app/CVelmApp.h"
#include "app/DataFolders.h"
#include "app/SettingDefaults.h"
#include "framework/CommandIcons.h"
#include "framework/DialogService.h"
#include "framework/Shell.h"
#include "framework/WinApp.h"
#include "generator/HsfFileMng.h"
#include "generator/HsfMngCenter.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"

namespace {

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

QIcon StandardIcon(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

}  // namespace

CHsfFileProperty::CHsfFileProperty(HsfFileMng* files, CRegKeyClass* settings, QWidget* parent)
    : DockPane(parent), m_files(files), m_settings(settings) {}

CHsfFileProperty::~CHsfFileProperty() {
  // The edit ends its editing while the widgets go: nothing may reach this pane then.
  if (m_folderEdit) QObject::disconnect(m_folderEdit, nullptr, this, nullptr);
  if (m_tree) m_tree->removeEventFilter(this), m_tree->viewport()->removeEventFilter(this);
}

QIcon CHsfFileProperty::GenerateImage(int command) {
  // Without the icon theme: the kind's letters.
  const char* letters = command == ID_GENERATE_HEX   ? "HEX"
                        : command == ID_GENERATE_MIF ? "MIF"
                        : command == ID_GENERATE_TXT ? "TXT"
                                                     : "WAV";
  const QColor colour = command == ID_GENERATE_HEX   ? QColor(0, 96, 192)
                        : command == ID_GENERATE_MIF ? QColor(0, 140, 0)
                        : command == ID_GENERATE_TXT ? QColor(96, 96, 96)
                                                     : QColor(192, 0, 0);
  return CommandIconOrLetters(command, QString::fromLatin1(letters), colour, 7, true);
}

int CHsfFileProperty::OnCreate() {
  if (CVelmApp* app = VelmApp()) {
    if (!m_files && app->m_pHsfMngCenter) m_files = &app->m_pHsfMngCenter->Files();
    if (!m_settings) m_settings = &app->m_regKey;
  }
  if (m_settings) ReadDataFolder(*m_settings, QString::fromLatin1(setting::HsfDir), m_folder);
  QWidget* client = Client();

  m_folderEdit = new QLineEdit(client);
  m_folderEdit->setObjectName(QStringLiteral("folder445"));
  m_folderEdit->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  m_browse = new QToolButton(client);
  m_browse->setObjectName(QStringLiteral("browse445"));
  m_browse->setText(QStringLiteral("..."));
  QObject::connect(m_browse, &QToolButton::clicked, this, [this] {
    QString folder = m_folder;
    if (!Dialogs()->ChooseFolder(this, QString(), folder)) return;
    m_folderEdit->setText(folder);
    OnFolderChanged();
  });
  QObject::connect(m_folderEdit, &QLineEdit::editingFinished, this, [this] {
    if (m_folderEdit->text() != m_folder) OnFolderChanged();
  });

  m_tree = new CTipTreeCtrl(client);
  m_tree->setObjectName(QStringLiteral("tree444"));
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->installEventFilter(this);
  // A double click on an item runs the open command (after the tree's own handling).
  QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
                   [this] { QMetaObject::invokeMethod(this, [this] { OpenSelected(); }, Qt::QueuedConnection); });
  m_tree->viewport()->installEventFilter(this);

  auto makeBar = [this, client](int id, const char* name) {
    auto* bar = new CFilePropertyToolBar(client);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->SetOwner(this);
    if (const ToolBarDef* def = FindToolBarResource(id))
      for (int cmd : def->commands) {
        if (cmd == 0) {
          bar->AddSeparator();
          continue;
        }
        const QString tip = Utf8(CommandText(cmd));
        bar->AddButton(cmd, tip);  // the command's picture
      }
    return bar;
  };
  m_reloadBar = makeBar(IDR_RELOAD_BAR, "reloadBar442");
  m_generateBar = makeBar(IDR_GENERATE_BAR, "generateBar441");

  m_generateMenu = new QMenu(this);
  if (const MenuDef* def = FindMenuResource(IDR_GENERATE_MENU); def && !def->items.empty())
    for (const MenuItemDef& item : def->items.front().items) {
      QAction* a = m_generateMenu->addAction(GenerateImage(item.id), Utf8(item.text));
      a->setData(item.id);
      a->setCheckable(true);
    }
  QObject::connect(m_generateMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : m_generateMenu->actions()) a->setChecked(a->data().toInt() == m_generateCommand);
  });
  m_generateButton = new CClassViewMenuButton(ID_GENERATE, m_generateMenu, GenerateImage(m_generateCommand));
  m_generateButton->setObjectName(QStringLiteral("generate32909"));
  m_generateButton->setToolTip(Utf8(CommandText(ID_GENERATE)));
  m_generateBar->ReplaceButton(ID_GENERATE, m_generateButton);

  BindCommands();
  m_folderEdit->setText(m_folder);
  FillTree();
  AdjustLayout();
  return 0;
}

void CHsfFileProperty::BindCommands() {
  m_commands.OnCommand(ID_GENERATE, [this] { RunGenerateDialog(); });
  m_commands.OnCommandRange(ID_GENERATE_WAV, ID_GENERATE_TXT, [this](int id) { OnGenerateKind(id); });
  m_commands.OnUpdateCommandRange(ID_GENERATE_WAV, ID_GENERATE_TXT,
                                  [this](CCmdUI* ui) { ui->SetCheck(static_cast<int>(ui->m_nID) == m_generateCommand); });
  m_commands.OnCommand(ID_RELOAD, [this] { Reload(true); });
  m_commands.OnCommand(ID_OPEN_FILE, [this] { OpenSelected(); });
  m_commands.OnCommand(ID_DELETE_FILES, [this] { DeleteSelected(); });
}

bool CHsfFileProperty::OnWinMessage(WinMessage& message) {
  if (message.message() == TOOLBAR_COMMAND_MESSAGE) {
    m_commands.OnCmdMsg(static_cast<int>(message.wParam), nullptr);
    return true;
  }
  if (message.message() == TOOLBAR_UPDATE_MESSAGE) {
    auto* ui = reinterpret_cast<ToolBarCmdUI*>(message.wParam);
    if (ui) ui->Enable(true);  // every button of the pane is always enabled
    return true;
  }
  return false;
}

void CHsfFileProperty::OnSize(int, int) { AdjustLayout(); }

void CHsfFileProperty::AdjustLayout() {
  if (!m_tree || !m_generateBar || !m_reloadBar) return;
  const QRect rc = GetClientRect();
  const int l = rc.left(), t = rc.top(), r = rc.right() + 1, b = rc.bottom() + 1;
  const int a = m_generateBar->sizeHint().height();
  const QSize reload = m_reloadBar->sizeHint();
  m_generateBar->setGeometry(l, t, r - l, a);
  const int browseWidth = a - 5;
  const int editWidth = std::max(0, r - reload.width() - l - 2);
  m_folderEdit->setGeometry(l, t + a + 3, std::max(0, editWidth - browseWidth), std::max(1, a - 5));
  m_browse->setGeometry(l + std::max(0, editWidth - browseWidth), t + a + 3, browseWidth, std::max(1, a - 5));
  m_reloadBar->setGeometry(r - reload.width() - 2, t + a + 1, reload.width(), reload.height());
  m_tree->setGeometry(l + 1, t + 2 * a + 3, std::max(0, r - l - 2), std::max(0, b - 2 * a - t - 2));
}

void CHsfFileProperty::FillTree() {
  if (!m_tree || !m_files) return;
  const QIcon folderIcon = StandardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = StandardIcon(QStyle::SP_FileIcon);
  for (const FileTreeInfo* folder = m_files->GetFirstFolder(); folder; folder = m_files->GetNextFolder(folder)) {
    const QString path = Utf8(folder->path);
    auto* root = new QTreeWidgetItem(m_tree, QStringList(Utf8(folder->name)));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setIcon(0, folderIcon);
    m_tree->SetItemData(root, new TTipItemData(path));
    for (const FileTypeInfo* type = folder->GetFirstType(); type; type = folder->GetNextType(type)) {
      auto* group = new QTreeWidgetItem(root, QStringList(Utf8(type->label)));
      group->setIcon(0, folderIcon);
      m_tree->SetItemData(group, new TTipItemData(path));
      for (const std::string& file : type->files) {
        auto* item = new QTreeWidgetItem(group, QStringList(Utf8(file)));
        item->setIcon(0, fileIcon);
        std::string tip;
        CBasicFileMng::GetFileTipText(folder->path + "/" + file, tip);
        m_tree->SetItemData(item, new TTipItemData(Utf8(tip)));
      }
      group->setExpanded(true);
    }
    root->setExpanded(true);
  }
}

void CHsfFileProperty::Reload(bool withMessage) {
  if (m_tree) {
    m_tree->DeleteAllItemData();
    m_tree->clear();
  }
  if (m_files) {
    m_files->ClearFolders();
    m_files->InitRoots();
  }
  FillTree();
  if (withMessage) ShowMessageBox("重新载入目录中文件成功！", {}, mb::OK, this);
}

void CHsfFileProperty::OnGenerateKind(int command) {
  if (command < ID_GENERATE_WAV || command > ID_GENERATE_TXT) return;
  if (command != m_generateCommand) {
    m_generateCommand = command;
    if (m_generateButton) {
      m_generateButton->SetImage(GenerateImage(command));
      m_generateButton->repaint();
    }
  }
  RunGenerateDialog();
}

void CHsfFileProperty::RunGenerateDialog() {
  if (m_exportFactory) {
    if (QDialog* dialog = m_exportFactory(m_generateCommand, m_folder, this)) {
      QPointer<QDialog> guard(dialog);
      Dialogs()->RunModal(dialog);
      delete guard.data();
    }
  }
  Reload(false);  // a file the dialog saved appears
}

QString CHsfFileProperty::FolderOf(QTreeWidgetItem* item) const {
  while (item && item->parent()) item = item->parent();
  if (!item || !m_tree) return QString();
  const ItemDataABSTRACT* data = m_tree->GetItemData(item);
  return data ? data->GetText() : QString();
}

bool CHsfFileProperty::IsGroupLabel(const QString& text) const {
  for (const char* label : {"txt文件", "mif文件", "wav文件", "hex文件"})
    if (text.compare(QString::fromUtf8(label), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void CHsfFileProperty::OpenSelected() {
  QTreeWidgetItem* item = m_tree ? m_tree->GetFirstSelectedItem() : nullptr;
  if (!item) return;
  const QString path = FolderOf(item) + QLatin1Char('/') + item->text(0);
  if (!ShellOpenFile(path.toStdString())) ShowMessageBox("打开文件失败！", {}, mb::OK, this);
}

void CHsfFileProperty::DeleteSelected() {
  if (!m_tree) return;
  const int n = m_tree->GetSelectedCount();
  if (n <= 0) return;
  if (ShowMessageBox("你确实要彻底删除选中文件吗?", {}, mb::OKCANCEL, this) != IDOK) return;
  QStringList paths;
  QTreeWidgetItem* item = m_tree->GetFirstSelectedItem();
  for (int i = 0; i < n && item; ++i, item = m_tree->GetNextSelectedItem(item)) {
    // Only files: folder roots and type groups are never deleted.
    if (!item->parent() || IsGroupLabel(item->text(0)) || item->childCount() > 0) continue;
    paths << FolderOf(item) + QLatin1Char('/') + item->text(0);
  }
  for (const QString& p : paths) QFile::remove(p);  // a file that cannot go stays
  Reload(false);
}

void CHsfFileProperty::OnFolderChanged() {
  if (!m_folderEdit) return;
  m_folder = m_folderEdit->text();
  if (m_settings) {
    QString root;
    ReadDataRoot(*m_settings, root);
    m_settings->WriteString(DataFolderSettingValue(root, m_folder), QString::fromLatin1(setting::HsfDir));
  }
  Reload(false);
}

bool CHsfFileProperty::eventFilter(QObject* watched, QEvent* event) {
  if (m_tree && (watched == m_tree || watched == m_tree->viewport())) {
    if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      OnTreeContextMenu(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard);
      return true;
    }
  }
  return DockPane::eventFilter(watched, event);
}

void CHsfFileProperty::OnTreeContextMenu(const QPoint& globalPos, bool fromKeyboard) {
  if (fromKeyboard) {
    m_tree->setFocus();
    return;
  }
  const int s = m_tree->GetSelectedCount();
  int menu = 0;
  if (s == 1) {
    QTreeWidgetItem* item = m_tree->GetFirstSelectedItem();
    const QString mainName = m_folder.section(QLatin1Char('/'), -1);
    if (item && item->text(0) != mainName && !IsGroupLabel(item->text(0))) menu = IDR_FILE_MENU;
  } else if (s >= 2) {
    menu = IDR_FILES_MENU;
  }
  CWinApp* app = AfxGetApp();
  if (menu != 0 && app && app->GetContextMenuManager())
    app->GetContextMenuManager()->ShowPopupMenu(menu, globalPos, this, &m_commands);
  if (m_tree) m_tree->setFocus();
}
