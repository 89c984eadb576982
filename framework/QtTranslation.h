#pragma once
// Qt's own texts (the standard buttons, the file and colour dialogs) in the
// program's language, Simplified Chinese, whatever the desktop's locale:
// Qt's translation "qt_zh_CN" is loaded from Qt's translation folder and
// installed on the application. UI thread, after the QApplication exists;
// once per process (later calls only report whether it is installed).

// False when the translation cannot be loaded: Qt's texts stay in English.
bool InstallQtChineseTranslation();
