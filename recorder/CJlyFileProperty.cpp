#include "recorder/CJlyFileProperty.h"

#include "app/CTipTreeCtrl.h"
#include "app/CVelmApp.h"
#include "app/SettingDefaults.h"
#include "platform/MessageBox.h"
#include "recorder/JlyMngCenter.h"

CJlyFileProperty::CJlyFileProperty(JlyMngCenter* centre, CRegKeyClass* settings, QWidget* parent)
    : CDataFilePane({IDC_FOLDER, IDC_TREE, IDR_TOOLBAR, ID_RELOAD, setting::JlyDir}, settings, parent),
      m_centre(centre) {}

JlyMngCenter* CJlyFileProperty::Centre() const {
  if (m_centre) return m_centre;
  CVelmApp* app = VelmApp();
  return app ? app->m_pJlyMngCenter : nullptr;
}

bool CJlyFileProperty::CreateMore() {
  m_oneFileMenu = IDR_FILE_MENU;
  m_severalMenu = IDR_FILES_MENU;
  return true;
}

void CJlyFileProperty::BindCommands() {
  CCmdTarget& commands = Commands();
  commands.OnCommand(ID_RELOAD, [this] { ReloadTree(); });
  commands.OnCommand(ID_OPEN_FILE, [this] { OpenSelected(); });
  commands.OnCommand(ID_IMPORT, [this] { ImportSelected(); });
  commands.OnCommand(ID_DELETE_FILES, [this] { DeleteSelected(); });
}

void CJlyFileProperty::FillTree() {
  FillFolderTree({{QStringLiteral("txt文件"), QStringLiteral("txt"), false},
                  {QStringLiteral("wav文件"), QStringLiteral("wav"), true}});
}

void CJlyFileProperty::ImportSelected() { Import(Tree() ? Tree()->GetFirstSelectedItem() : nullptr); }

void CJlyFileProperty::Import(const QTreeWidgetItem* item) {
  JlyMngCenter* centre = Centre();
  if (!centre || !IsFileItem(item)) return;
  centre->ImportFile(PathOf(item).toStdString());
}

bool CJlyFileProperty::MayDelete(const QString& path) {
  JlyMngCenter* centre = Centre();
  if (!centre || !centre->IsActiveRecordFile(path.toStdString())) return true;
  ShowMessageBox("正在记录的文件不能删除：" + path.toStdString(), {}, mb::OK, this);
  return false;
}
