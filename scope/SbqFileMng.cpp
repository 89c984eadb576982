/*
 * Lists txt files from one folder read from the application's settings. InitRoots adds that folder
 * only when it is found, and Reload drops all folders first, so a changed setting takes effect.
 */
#include "scope/SbqFileMng.h"

#include "app/CVelmApp.h"
#include "app/DataFolders.h"
#include "app/SettingDefaults.h"

SbqFileMng::SbqFileMng() : CBasicFileMng(FileTypes("txt")) { SbqFileMng::InitRoots(); }

SbqFileMng::~SbqFileMng() = default;

std::string SbqFileMng::DataFolder() {
  CVelmApp* app = VelmApp();
  QString folder;
  if (!app || !ReadDataFolder(app->m_regKey, QString::fromUtf8(setting::SbqDir), folder)) return {};
  return folder.toStdString();
}

void SbqFileMng::InitRoots() {
  const std::string folder = DataFolder();
  if (!folder.empty()) AddFolder(folder, 1);
}

void SbqFileMng::Reload() {
  ClearFolders();
  InitRoots();
}
