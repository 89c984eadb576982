#pragma once
// The oscilloscope's data-file pane of a running frame, shown, with a driver
// for its tree and fixture files.

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "FilePaneDriver.h"
#include "ScopeFixture.h"
#include "app/CFilePropertyToolBar.h"
#include "scope/CSbqFileProperty.h"

inline void Touch(const QString& path, const char* bytes = "1\r\n") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

class SbqFilePaneTest : public ScopeTest {
 protected:
  void SetUp() override {
    ScopeTest::SetUp();
    pane = dynamic_cast<CSbqFileProperty*>(Frame()->DataFilePane());
    ASSERT_NE(pane, nullptr);
    Frame()->show();
    pane->show();
    pane->raise();
    pane->resize(300, 600);
    tree.SetTree(pane->Tree());
    folder = pane->Folder();
  }
  void ClickReload() {
    QWidget* reload = pane->ReloadBar()->ButtonWidget(CSbqFileProperty::ID_RELOAD);
    ASSERT_NE(reload, nullptr);
    QTest::mouseClick(reload, Qt::LeftButton);
  }
  // Puts a folder into the edit (QTest types only ASCII) and ends the edit with Enter.
  void TypeFolder(const QString& text) {
    pane->FolderEdit()->setFocus();
    pane->FolderEdit()->setText(text);
    QTest::keyClick(pane->FolderEdit(), Qt::Key_Return);
  }

  CSbqFileProperty* pane = nullptr;
  FilePaneDriver tree;
  QString folder;
};
