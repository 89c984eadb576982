/*
 * Maps data-folder setting values to paths and back, and creates the data folders. JoinDataFolder
 * resolves a sub-folder value against the root read from AppDir, and DataFolderSettingValue makes
 * the value to store for a chosen folder. CreateDefaultFolders reads the root and the four folder
 * settings and makes each missing folder. Backslashes become slashes throughout.
 */
#include "app/DataFolders.h"

#include <QDir>
#include <QFileInfo>

#include "app/CRegKeyClass.h"
#include "app/SettingDefaults.h"

QString JoinDataFolder(const QString& root, const QString& value) {
  // CreateDefaultFolders skips a folder whose value is empty.
  if (value.isEmpty()) return QString();  // no folder
  QString v = value;
  v.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // For example, root "C:\Data" with value "\Hsf" gives "C:/Data/Hsf", while "/a/b" stays absolute
  // as "/a/b".
  if (v.startsWith(QLatin1Char('/'))) {
    QString rest = v.mid(1);
    // "/name": the Windows version's sub-folder form, relative to the root.
    if (!rest.isEmpty() && !rest.contains(QLatin1Char('/'))) v = rest;
    else return QDir::cleanPath(v);
  }
  QString r = root;
  r.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (r.size() > 1 && r.endsWith(QLatin1Char('/'))) r.chop(1);
  return QDir::cleanPath(r + QLatin1Char('/') + v);
}

QString DataFolderSettingValue(const QString& root, const QString& folder) {
  QString f = folder, r = root;
  f.replace(QLatin1Char('\\'), QLatin1Char('/'));
  r.replace(QLatin1Char('\\'), QLatin1Char('/'));
  f = QDir::cleanPath(f);
  r = QDir::cleanPath(r);
  if (!QDir::isAbsolutePath(f)) return f;
  const QString rel = QDir(r).relativeFilePath(f);
  // A folder inside the root is stored relative, so root "/data" with folder "/data/hsf" gives
  // "hsf".
  if (!r.isEmpty() && QDir::isAbsolutePath(r) && rel != QLatin1String("..") &&
      !rel.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(rel))
    return rel;  // "." for the root itself
  // "/hsf" would be read back as a sub-folder of the root. Storing "/hsf/." keeps it absolute,
  // because JoinDataFolder cleans that back to "/hsf".
  if (f.count(QLatin1Char('/')) == 1 && f.size() > 1) return f + QStringLiteral("/.");
  return f;
}

QString TypedDataFolder(const QString& text) {
  if (text.isEmpty()) return QString();
  QString t = text;
  t.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Relative text is resolved against the process's current directory.
  return QDir::cleanPath(QDir::current().absoluteFilePath(t));
}

bool ReadDataRoot(const CRegKeyClass& key, QString& folder) {
  QString root;
  if (!key.ReadString(setting::AppDir, root)) return false;
  root.replace(QLatin1Char('\\'), QLatin1Char('/'));
  folder = QDir::cleanPath(root);
  return true;
}

bool ReadDataFolder(const CRegKeyClass& key, const QString& settingName, QString& folder) {
  QString root, sub;
  if (!ReadDataRoot(key, root) || !key.ReadString(settingName, sub)) return false;
  folder = JoinDataFolder(root, sub);
  return true;
}

namespace {
// Creates one folder level when it is missing; false when it stays missing.
bool MakeFolder(const QString& path) {
  QFileInfo fi(path);
  if (fi.isDir()) return true;
  // mkdir creates one level only, so the parent must already exist; the root is therefore made
  // before its sub-folders.
  return QDir().mkdir(path);
}
}  // namespace

bool CreateDefaultFolders(const CRegKeyClass& key) {
  bool ok = true;
  QString root;
  if (ReadDataRoot(key, root)) {
    // MakeFolder runs before ok is tested, so every folder is tried even after a failure.
    ok = MakeFolder(root) && ok;
  } else {
    ok = false;
  }
  for (const char* name : {setting::HsfDir, setting::SbqDir, setting::SbqFilterDir, setting::JlyDir}) {
    QString folder;
    if (!ReadDataFolder(key, QString::fromUtf8(name), folder)) {
      ok = false;
      continue;
    }
    if (!folder.isEmpty()) ok = MakeFolder(folder) && ok;
  }
  return ok;
}
