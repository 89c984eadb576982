#pragma once
// Files the application tests make and remove: the settings folder and the
// data root of the test's own HOME.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "TestEnv.h"

inline void RemovePath(const QString& p) {
  QFileInfo fi(p);
  if (fi.isDir() && !fi.isSymLink())
    QDir(p).removeRecursively();
  else
    QFile::remove(p);
}

inline QString ConfigOrg() { return QString::fromStdString(testenv::configHome()) + "/tamsordianzi"; }
inline QString DataRoot() { return QDir::homePath() + "/Quivarel"; }
