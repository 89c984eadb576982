/*
 * Recorder data-file pane. It hands its control ids, menus and the JlyDir setting to
 * CDataFilePane, lists txt and wav files, imports through the recorder centre, and vetoes deleting
 * the file being recorded. Centre() resolves the centre at each call, so a pane built with no
 * centre uses the application's current one.
 */
#include "recorder/CJlyFileProperty.h"

#include "app/CVelmApp.h"
#include "app/SettingDefaults.h"
#include "platform/MessageBox.h"
#include "recorder/JlyMngCenter.h"

CJlyFileProperty::CJlyFileProperty(JlyMngCenter* centre, CRegKeyClass* settings, QWidget* parent)
    : CDataFilePane({IDC_FOLDER, IDC_TREE, IDR_TOOLBAR, setting::JlyDir, ID_RELOAD, ID_OPEN_FILE, ID_IMPORT,
                     ID_DELETE_FILES, IDR_FILE_MENU, IDR_FILES_MENU},
                    settings, parent),
      m_centre(centre) {}

JlyMngCenter* CJlyFileProperty::Centre() const {
  if (m_centre) return m_centre;
  CVelmApp* app = VelmApp();
  return app ? app->m_pJlyMngCenter : nullptr;
}

void CJlyFileProperty::FillTree() {
  FillFolderTree({{QStringLiteral("txt文件"), QStringLiteral("txt"), false},
                  {QStringLiteral("wav文件"), QStringLiteral("wav"), true}});
}

void CJlyFileProperty::ImportFile(const QString& path) {
  if (JlyMngCenter* centre = Centre()) centre->ImportFile(path.toStdString());
}

bool CJlyFileProperty::MayDelete(const QString& path) {
  JlyMngCenter* centre = Centre();
  // Without a centre, or for any file other than the active record file, deletion is allowed.
  if (!centre || !centre->IsActiveRecordFile(path.toStdString())) return true;
  ShowMessageBox("正在记录的文件不能删除：" + path.toStdString(), {}, mb::OK, this);
  return false;
}
