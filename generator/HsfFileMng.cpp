/*
 * Reads the generator's data folders from settings into the CBasicFileMng catalogue: the main
 * folder is added with flag 1, and each extra folder after it with flag 0.
 */
#include "generator/HsfFileMng.h"

#include <QStringList>

#include "app/CRegKeyClass.h"
#include "app/DataFolders.h"
#include "app/SettingDefaults.h"

HsfFileMng::HsfFileMng(const CRegKeyClass* settings)
    : CBasicFileMng(FileTypes("txt", "hex", "wav", "mif")), m_settings(settings) {
  InitRoots();
}

void HsfFileMng::InitRoots() {
  if (m_settings == nullptr) return;
  QString main;
  // If the setting cannot be read, main stays empty and the empty path is still added.
  ReadDataFolder(*m_settings, QString::fromLatin1(setting::HsfDir), main);  // unreadable: the empty path
  AddFolder(main.toStdString(), 1);
  QStringList extra;
  if (m_settings->ReadMultiString(QString::fromLatin1(setting::HsfExtraDirs), extra))
    for (const QString& folder : extra) AddFolder(folder.toStdString(), 0);
}
