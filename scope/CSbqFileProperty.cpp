#include "scope/CSbqFileProperty.h"

#include "app/CTipTreeCtrl.h"
#include "app/CVelmApp.h"
#include "app/SettingDefaults.h"
#include "platform/MessageBox.h"
#include "scope/CSbqMainFrm.h"

CSbqFileProperty::CSbqFileProperty(CSbqMainFrm* frame, CRegKeyClass* settings, QWidget* parent)
    : CDataFilePane({IDC_FOLDER, IDC_TREE, IDR_TOOLBAR, ID_RELOAD, setting::SbqDir}, settings, parent),
      m_frame(frame) {}

bool CSbqFileProperty::CreateMore() {
  if (!m_frame)
    if (CVelmApp* app = VelmApp()) m_frame = app->m_pSbqMainFrm;
  m_oneFileMenu = IDR_FILE_MENU;
  m_severalMenu = IDR_FILES_MENU;
  return true;
}

void CSbqFileProperty::BindCommands() {
  CCmdTarget& commands = Commands();
  commands.OnCommand(ID_RELOAD, [this] { ReloadTree(); });
  commands.OnCommand(ID_OPEN_FILE, [this] { OpenSelected(); });
  commands.OnCommand(ID_IMPORT, [this] { ImportSelected(); });
  commands.OnCommand(ID_DELETE_FILES, [this] { DeleteSelected(); });
}

void CSbqFileProperty::FillTree() { FillFolderTree({{QStringLiteral("txt文件"), QStringLiteral("txt")}}); }

void CSbqFileProperty::ImportSelected() { Import(Tree() ? Tree()->GetFirstSelectedItem() : nullptr); }

void CSbqFileProperty::Import(const QTreeWidgetItem* item) {
  if (!m_frame || !IsFileItem(item)) return;
  m_frame->m_recordWave.LoadTxtFile(PathOf(item).toStdString());
}

void CSbqFileProperty::ShowOpenFailure(const QString& path) {
  ShowMessageBox(path.toStdString(), "打开文件失败", mb::OK, MessageOwner());
}

QWidget* CSbqFileProperty::MessageOwner() { return m_frame ? static_cast<QWidget*>(m_frame) : this; }

std::string CSbqFileProperty::MessageCaption() const { return CSbqMainFrm::kCaption; }
