/*
 * Installs Qt's Simplified Chinese translation once. A static QPointer remembers the translator,
 * which the application owns. A failed load or install deletes it, so a later call tries again.
 */
#include "framework/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool InstallQtChineseTranslation() {
  static QPointer<QTranslator> installed;  // goes with the application
  if (installed) return true;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}
