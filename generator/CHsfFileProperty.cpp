/*
 * The generator's data-file pane built on CDataFilePane. The constructor hands the base its
 * control, setting and command ids, CreateMore adds a generate toolbar whose drop-down button
 * lists the kinds of the generate menu resource, and BindCommands routes the generate commands.
 * m_generateCommand is the shared state: the menu's check marks, the command-update checks and the
 * button image all follow it, and OnGenerateKind changes it before running a dialog. FillTree
 * rebuilds the tree from the catalogue's fresh scan, and RunGenerateDialog gets an export dialog
 * from the factory, runs it modally, deletes it and reloads the tree.
 */
#include "generator/CHsfFileProperty.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStyle>

#include "app/CClassViewMenuButton.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CTipTreeCtrl.h"
#include "app/CVelmApp.h"
#include "app/SettingDefaults.h"
#include "framework/CommandIcons.h"
#include "framework/DialogService.h"
#include "generator/HsfFileMng.h"
#include "generator/HsfMngCenter.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"

namespace {

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

QIcon StandardIcon(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

}  // namespace

// m_files may stay null here; CreateMore fills it from the application's manager centre when there
// is one, and FillTree does nothing while it is null.
CHsfFileProperty::CHsfFileProperty(HsfFileMng* files, CRegKeyClass* settings, QWidget* parent)
    : CDataFilePane({IDC_FOLDER, IDC_TREE, IDR_RELOAD_BAR, setting::HsfDir, ID_RELOAD, ID_OPEN_FILE, 0,
                     ID_DELETE_FILES, IDR_FILE_MENU, IDR_FILES_MENU},
                    settings, parent),
      m_files(files) {}

CHsfFileProperty::~CHsfFileProperty() = default;

// The themed icon wins. Otherwise a 16 by 16 pixmap is drawn with the kind's letters, and any
// command other than HEX, MIF or TXT, ID_GENERATE included, gets the WAV letters and colour.
QIcon CHsfFileProperty::GenerateImage(int command) {
  const QIcon themed = CommandIcon(command);
  if (!themed.isNull()) return themed;
  // Without the icon theme: the kind's letters.
  const char* letters = command == ID_GENERATE_HEX   ? "HEX"
                        : command == ID_GENERATE_MIF ? "MIF"
                        : command == ID_GENERATE_TXT ? "TXT"
                                                     : "WAV";
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  QFont f = p.font();
  f.setPixelSize(7);
  f.setBold(true);
  p.setFont(f);
  p.setPen(command == ID_GENERATE_HEX   ? QColor(0, 96, 192)
           : command == ID_GENERATE_MIF ? QColor(0, 140, 0)
           : command == ID_GENERATE_TXT ? QColor(96, 96, 96)
                                        : QColor(192, 0, 0));
  // With the default one-pixel pen, a 15 by 15 rectangle outlines the outermost pixels of the 16
  // by 16 pixmap.
  p.drawRect(0, 0, 15, 15);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(letters));
  p.end();
  return QIcon(pixmap);
}

// Runs after the base has created its controls; the fallback to the application's catalogue
// happens only when none was passed in.
bool CHsfFileProperty::CreateMore() {
  if (CVelmApp* app = VelmApp())
    if (!m_files && app->m_pHsfMngCenter) m_files = &app->m_pHsfMngCenter->Files();
  m_generateBar = MakeToolBar(IDR_GENERATE_BAR, QStringLiteral("generateBar441"));
  m_generateMenu = new QMenu(this);
  // Only the first submenu of the resource is read. Each action's data holds its command id, which
  // the aboutToShow handler compares against the remembered kind.
  if (const MenuDef* def = FindMenuResource(IDR_GENERATE_MENU); def && !def->items.empty())
    for (const MenuItemDef& item : def->items.front().items) {
      QAction* a = m_generateMenu->addAction(GenerateImage(item.id), Utf8(item.text));
      a->setData(item.id);
      a->setCheckable(true);
    }
  // Check marks are refreshed each time the menu opens, so they also follow a kind chosen through
  // the command route rather than the menu.
  QObject::connect(m_generateMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : m_generateMenu->actions()) a->setChecked(a->data().toInt() == m_generateCommand);
  });
  m_generateButton = new CClassViewMenuButton(ID_GENERATE, m_generateMenu, GenerateImage(m_generateCommand));
  m_generateButton->setObjectName(QStringLiteral("generate32909"));
  m_generateButton->setToolTip(Utf8(CommandText(ID_GENERATE)));
  // The drop-down button takes the place of the bar's plain ID_GENERATE button.
  m_generateBar->ReplaceButton(ID_GENERATE, m_generateButton);
  return true;
}

void CHsfFileProperty::BindCommands() {
  CDataFilePane::BindCommands();
  CCmdTarget& commands = Commands();
  commands.OnCommand(ID_GENERATE, [this] { RunGenerateDialog(); });
  // The range 32924 to 32927 spans the four kinds; the update handler checks only the one equal to
  // m_generateCommand.
  commands.OnCommandRange(ID_GENERATE_WAV, ID_GENERATE_TXT, [this](int id) { OnGenerateKind(id); });
  commands.OnUpdateCommandRange(ID_GENERATE_WAV, ID_GENERATE_TXT,
                                  [this](CCmdUI* ui) { ui->SetCheck(static_cast<int>(ui->m_nID) == m_generateCommand); });
}

void CHsfFileProperty::AdjustLayout() {
  // Nothing is placed until the tree and both bars exist, that is, before CreateMore has run.
  if (!Tree() || !m_generateBar || !ReloadBar()) return;
  const QRect rc = GetClientRect();
  // The generate bar's height a is used for the bar at the top and again for the folder row below
  // it; the tree gets the rectangle PlaceFolderRow returns.
  const int a = m_generateBar->sizeHint().height();
  m_generateBar->setGeometry(rc.left(), rc.top(), rc.width(), a);
  Tree()->setGeometry(PlaceFolderRow(rc.top() + a, a));
}

void CHsfFileProperty::FillTree() {
  CTipTreeCtrl* tree = Tree();
  if (!tree || !m_files) return;
  // The folders are cleared before InitRoots so that a reload replaces the catalogue instead of
  // adding to it.
  m_files->ClearFolders();
  m_files->InitRoots();
  const QIcon folderIcon = StandardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = StandardIcon(QStyle::SP_FileIcon);
  // Three levels are built: a bold root per folder, a group per file type and an item per file.
  // Roots and groups carry the folder path as tip data.
  for (const FileTreeInfo* folder = m_files->GetFirstFolder(); folder; folder = m_files->GetNextFolder(folder)) {
    const QString path = Utf8(folder->path);
    auto* root = new QTreeWidgetItem(tree, QStringList(Utf8(folder->name)));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setIcon(0, folderIcon);
    tree->SetItemData(root, new TTipItemData(path));
    for (const FileTypeInfo* type = folder->GetFirstType(); type; type = folder->GetNextType(type)) {
      auto* group = new QTreeWidgetItem(root, QStringList(Utf8(type->label)));
      group->setIcon(0, folderIcon);
      tree->SetItemData(group, new TTipItemData(path));
      for (const std::string& file : type->files) {
        auto* item = new QTreeWidgetItem(group, QStringList(Utf8(file)));
        item->setIcon(0, fileIcon);
        std::string tip;
        // A file's tip comes from its full path, the folder path plus "/" plus the file name.
        CBasicFileMng::GetFileTipText(folder->path + "/" + file, tip);
        tree->SetItemData(item, new TTipItemData(Utf8(tip)));
      }
      group->setExpanded(true);
    }
    root->setExpanded(true);
  }
}

void CHsfFileProperty::Reload(bool withMessage) {
  ReloadTree();
  if (withMessage) ShowMessageBox("重新载入目录中文件成功！", {}, mb::OK, this);
}

void CHsfFileProperty::OnGenerateKind(int command) {
  // Ids outside the four kinds are ignored, and no dialog runs for them.
  if (command < ID_GENERATE_WAV || command > ID_GENERATE_TXT) return;
  // Choosing the kind already remembered skips the image update but still runs the dialog.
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
  // With no factory set, only the tree reload below happens.
  if (m_exportFactory) {
    if (QDialog* dialog = m_exportFactory(m_generateCommand, Folder(), this)) {
      // If the dialog is destroyed while RunModal runs, the guard turns null and the delete does
      // nothing. Otherwise the pane deletes the dialog the factory left to it.
      QPointer<QDialog> guard(dialog);
      Dialogs()->RunModal(dialog);
      delete guard.data();
    }
  }
  // The reload runs whether the dialog was accepted or cancelled.
  ReloadTree();  // a file the dialog saved appears
}

