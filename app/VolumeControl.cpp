#include "app/VolumeControl.h"

#include <QStandardPaths>
#include <QString>

#include "app/CVelmApp.h"
#include "framework/Shell.h"
#include "framework/WinApp.h"

bool StartVolumeControl() {
  QString program;
  if (CVelmApp* app = VelmApp()) app->m_regKey.ReadString(QString::fromUtf8(kVolumeControlSetting), program);
  program = program.trimmed();
  if (program.isEmpty()) program = QString::fromUtf8(kVolumeControlDefault);
  // A bare name is looked up on PATH; a path is taken as it is.
  if (!program.contains(QLatin1Char('/'))) {
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty()) program = found;
  }
  if (ShellStartProgram(program.toStdString(), {}) == 0) return true;
  AfxMessageBox("启动Windows录音控制台失败！", mb::OK);
  return false;
}
