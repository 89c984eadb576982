// The generator's data-file pane on fixture folders: what the tree lists,
// the export dialogs' hook and the remembered kind, delete, open, reload and
// folder change, all through clicks on the real widgets.

#include "generator/CHsfFileProperty.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>

#include "FilePaneDriver.h"
#include "TestEnv.h"
#include "app/CClassViewMenuButton.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CRegKeyClass.h"
#include "app/CTipTreeCtrl.h"
#include "app/DataFolders.h"
#include "framework/DialogService.h"
#include "framework/WinApp.h"
#include "generator/HsfFileMng.h"
#include "platform/MessageBox.h"

namespace {

// Creates any missing parent folders, then writes the bytes, which are "x" by default.
void Touch(const QString& path, const char* bytes = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  std::ofstream(path.toStdString()) << bytes;
}

// Builds a settings key, a temporary data tree and a shown pane, and records every export-dialog
// request as a pair of command and folder.
struct PaneRig {
  RecordingMessageBoxHandler boxes;
  RecordingDialogService dialogs;
  CRegKeyClass key;
  QString base, main, extra;
  std::unique_ptr<HsfFileMng> files;
  CHsfFileProperty* pane = nullptr;
  std::vector<std::pair<int, QString>> exports;  // command, folder

  // The settings file is truncated first, so each named rig starts from empty settings. The data
  // root is stored under appdirtory, the main folder relative to it under hsffiledirtory, and the
  // extra folder list under addhsffiledirtorumultstr.
  explicit PaneRig(const QString& name) : key("Software\\qvhsffiles\\" + name + "\\Settings") {
    QDir().mkpath(QFileInfo(key.FileName()).absolutePath());
    QFile f(key.FileName());
    (void)f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.close();
    base = QString::fromStdString(testenv::makeTempDir("hsffiles"));
    main = base + "/Quivarel/函数发生器";
    extra = base + "/more";
    key.WriteString(base + "/Quivarel", "appdirtory");
    key.WriteString("函数发生器", "hsffiledirtory");
    {
      QSettings s(key.Organization(), key.Application());
      s.beginGroup(key.Group());
      s.setValue("addhsffiledirtorumultstr", QStringList{extra});
    }
    // notes.dat is written but never appears in the tree, as
    // ListsEachFolderInNameOrderWithTheFilesTips shows.
    for (const char* n : {"b.wav", "a.wav", "C.WAV", "sine.hex", "table.txt", "notes.dat"}) Touch(main + "/" + n);
    Touch(extra + "/z.mif");
    files = std::make_unique<HsfFileMng>(&key);
    pane = new CHsfFileProperty(files.get(), &key);
    // Each export dialog is named "export" plus its command number, which RecordingDialogService
    // reports through ModalDialogs.
    pane->SetExportDialogFactory([this](int command, const QString& folder, QWidget* parent) {
      exports.emplace_back(command, folder);
      auto* d = new QDialog(parent);
      d->setObjectName(QStringLiteral("export%1").arg(command));
      return d;
    });
    pane->Create("数据生成", nullptr, 449);
    pane->resize(300, 600);
    pane->show();
    (void)QTest::qWaitForWindowExposed(pane);
  }
  // The pane is deleted in the destructor body, before the files member is destroyed, so the pane
  // never outlives the manager it was given.
  ~PaneRig() { delete pane; }

  CTipTreeCtrl* Tree() const { return pane->Tree(); }
  QStringList Lines() const { return FilePaneDriver(Tree()).Lines(); }
  QTreeWidgetItem* Find(const QString& text) const { return FilePaneDriver(Tree()).Find(text); }
  QPoint At(QTreeWidgetItem* item) const { return FilePaneDriver(Tree()).At(item); }
  void ClickItem(const QString& text, Qt::KeyboardModifiers mods = {}) { FilePaneDriver(Tree()).ClickItem(text, mods); }
  // Returns the texts of the context menu opened on that item and triggers the entry named by
  // pick, if any.
  QStringList RightClick(const QString& text, const QString& pick = {}) {
    return FilePaneDriver(Tree()).RightClick(text, pick);
  }
};

// The application with its popup menus, as start-up registers them.
struct MenuApp {
  // Right-click menus need these popup menus registered, with IDs 443 for one file and 488 for
  // several files, which is why only the delete test builds this.
  CWinApp app;
  MenuApp() {
    app.InitContextMenuManager();
    app.GetContextMenuManager()->AddMenu("函数发生器文件菜单", 443);
    app.GetContextMenuManager()->AddMenu("函数发生器多选择文件菜单", 488);
  }
};

}  // namespace

TEST(HsfFilePane, ListsEachFolderInNameOrderWithTheFilesTips) {
  PaneRig rig("List");
  EXPECT_EQ(rig.pane->FolderEdit()->text(), rig.main);
  // Each folder lists txt, hex, wav and mif categories in that order, with files sorted without
  // regard to case: a, b, C. The main folder comes first.
  EXPECT_EQ(rig.Lines(), (QStringList{"函数发生器", "  txt文件", "    table.txt", "  hex文件", "    sine.hex",
                                      "  wav文件", "    a.wav", "    b.wav", "    C.WAV", "  mif文件", "more",
                                      "  txt文件", "  hex文件", "  wav文件", "  mif文件", "    z.mif"}));
  std::string tip;
  // A file item's tip text is the same text GetFileTipText gives for that file.
  ASSERT_TRUE(CBasicFileMng::GetFileTipText((rig.main + "/b.wav").toStdString(), tip));
  EXPECT_EQ(rig.Tree()->GetItemData(rig.Find("b.wav"))->GetText().toStdString(), tip);
  EXPECT_EQ(rig.Tree()->GetItemData(rig.Tree()->topLevelItem(1))->GetText(), rig.extra);
  EXPECT_TRUE(rig.Tree()->topLevelItem(0)->font(0).bold());
}

TEST(HsfFilePane, ExportDialogsRunForTheRememberedKindAndTheTreeFollowsThem) {
  PaneRig rig("Export");
  // The queued modal answer stands for the dialog saving a file and being accepted, after which
  // the tree must show new.wav under its category.
  rig.dialogs.QueueModal([&rig](QDialog*) {
    Touch(rig.main + "/new.wav");  // what the dialog saved
    return int(QDialog::Accepted);
  });
  CClassViewMenuButton* button = rig.pane->GenerateButton();
  // Clicks 4 pixels from the button's left edge, at mid-height.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  ASSERT_EQ(rig.exports.size(), 1u);
  // With nothing remembered yet, the button runs the WAV export for the current folder.
  EXPECT_EQ(rig.exports[0], std::make_pair(int(CHsfFileProperty::ID_GENERATE_WAV), rig.main));
  EXPECT_TRUE(rig.Find("new.wav"));
  EXPECT_EQ(rig.Find("new.wav")->parent()->text(0), "wav文件");

  // "生成mif文件" from the drop-down: the button shows its image and runs it again later.
  const QImage wavImage = button->icon().pixmap(16).toImage();
  QAction* mif = nullptr;
  for (QAction* a : button->menu()->actions())
    if (a->text() == "生成mif文件") mif = a;
  ASSERT_TRUE(mif);
  // Picking MIF from the drop-down runs it, changes the button image to the MIF image, and makes a
  // later plain click run MIF again.
  mif->trigger();
  ASSERT_EQ(rig.exports.size(), 2u);
  EXPECT_EQ(rig.exports[1].first, CHsfFileProperty::ID_GENERATE_MIF);
  EXPECT_NE(button->icon().pixmap(16).toImage(), wavImage);
  EXPECT_EQ(button->icon().pixmap(16).toImage(),
            CHsfFileProperty::GenerateImage(CHsfFileProperty::ID_GENERATE_MIF).pixmap(16).toImage());
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  ASSERT_EQ(rig.exports.size(), 3u);
  EXPECT_EQ(rig.exports[2].first, CHsfFileProperty::ID_GENERATE_MIF);
  // The remembered kind carries the check mark.
  emit button->menu()->aboutToShow();
  for (QAction* a : button->menu()->actions()) EXPECT_EQ(a->isChecked(), a == mif) << a->text().toStdString();
  // One WAV dialog followed by two MIF dialogs, named by the factory as "export" plus each
  // command.
  EXPECT_EQ(rig.dialogs.ModalDialogs(), (std::vector<QString>{"export32924", "export32926", "export32926"}));
}

TEST(HsfFilePane, DeleteRemovesExactlyTheChosenFilesAfterConfirmation) {
  MenuApp app;
  PaneRig rig("Delete");
  rig.ClickItem("a.wav");
  // Ctrl-clicks add the wav category node and table.txt, so three items are selected.
  rig.ClickItem("wav文件", Qt::ControlModifier);
  rig.ClickItem("table.txt", Qt::ControlModifier);
  ASSERT_EQ(rig.Tree()->GetSelectedCount(), 3);
  // Cancel keeps everything.
  rig.boxes.QueueAnswer(IDCANCEL);
  // Cancelling the confirmation deletes nothing. The selection is then rebuilt, because the test
  // clicks the same three items again before confirming.
  EXPECT_EQ(rig.RightClick("table.txt", "删除选中文件"), QStringList{"删除选中文件"});
  EXPECT_TRUE(QFile::exists(rig.main + "/a.wav"));
  rig.ClickItem("a.wav");
  rig.ClickItem("wav文件", Qt::ControlModifier);
  rig.ClickItem("table.txt", Qt::ControlModifier);
  rig.boxes.QueueAnswer(IDOK);
  rig.RightClick("table.txt", "删除选中文件");
  EXPECT_EQ(rig.boxes.Texts().back(), "你确实要彻底删除选中文件吗?");
  QStringList left = QDir(rig.main).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  // Only a.wav and table.txt are gone. The selected category node did not delete b.wav or C.WAV,
  // and notes.dat is never touched.
  EXPECT_EQ(left, (QStringList{"b.wav", "C.WAV", "notes.dat", "sine.hex"}));
  EXPECT_FALSE(rig.Find("a.wav"));
  EXPECT_TRUE(rig.Find("b.wav"));
  // The main folder's root alone offers no menu; a file does.
  rig.ClickItem("函数发生器");
  // The main folder's root gives an empty menu, while a single file offers open and delete.
  EXPECT_TRUE(rig.RightClick("函数发生器").isEmpty());
  rig.ClickItem("b.wav");
  EXPECT_EQ(rig.RightClick("b.wav"), (QStringList{"打开文件", "删除文件"}));
}

TEST(HsfFilePane, OpensWithTheDesktopsProgramAndReportsAFileThatIsGone) {
  PaneRig rig("Open");
  // A stand-in for the desktop's opener that notes what it was given.
  const QString bin = QString::fromStdString(testenv::makeTempDir("bin"));
  const QString log = bin + "/opened";
  // A script named xdg-open appends its argument to a log; it is placed first on PATH below.
  Touch(bin + "/xdg-open", ("#!/bin/sh\necho \"$1\" >> '" + log.toStdString() + "'\n").c_str());
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ":" + path);
  QTreeWidgetItem* b = rig.Find("b.wav");
  QTest::mouseClick(rig.Tree()->viewport(), Qt::LeftButton, {}, rig.At(b));
  QTest::mouseDClick(rig.Tree()->viewport(), Qt::LeftButton, {}, rig.At(b));
  QApplication::processEvents();
  // The stand-in has written its line (not only made the file).
  for (int i = 0; i < 500 && QFileInfo(log).size() == 0; ++i) QTest::qWait(10);
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), rig.main + "/b.wav");
  EXPECT_TRUE(rig.boxes.Texts().empty());
  // Removed behind the pane's back: the message.
  QFile::remove(rig.main + "/a.wav");
  QTest::mouseClick(rig.Tree()->viewport(), Qt::LeftButton, {}, rig.At(rig.Find("a.wav")));
  QTest::mouseDClick(rig.Tree()->viewport(), Qt::LeftButton, {}, rig.At(rig.Find("a.wav")));
  QApplication::processEvents();
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"打开文件失败！"});
  qputenv("PATH", path);
}

TEST(HsfFilePane, ReloadAndAFolderChosenWithTheBrowseButtonRescan) {
  PaneRig rig("Folder");
  Touch(rig.main + "/later.hex");
  QWidget* reload = rig.pane->ReloadBar()->ButtonWidget(CHsfFileProperty::ID_RELOAD);
  ASSERT_TRUE(reload);
  QTest::mouseClick(reload, Qt::LeftButton);
  // Reload rescans the folder and reports success once, and the file added before the click now
  // appears.
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"重新载入目录中文件成功！"});
  EXPECT_TRUE(rig.Find("later.hex"));
  // A folder outside the data root, and one inside it.
  for (const QString& chosen : {rig.base + "/elsewhere/data", rig.base + "/Quivarel/sub/x"}) {
    Touch(chosen + "/w.wav");
    rig.dialogs.QueueFolder(chosen);
    QTest::mouseClick(rig.pane->BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(rig.pane->Folder(), chosen);
    QString readBack;
    ASSERT_TRUE(ReadDataFolder(rig.key, "hsffiledirtory", readBack));
    EXPECT_EQ(readBack, chosen);
    EXPECT_EQ(rig.Tree()->topLevelItem(0)->text(0), QFileInfo(chosen).fileName());
    EXPECT_TRUE(rig.Find("w.wav"));
  }
  // Outside the root, the absolute path is stored with "/." appended, and JoinDataFolder turns it
  // back into "/data". Inside, the relative part is stored, and the root itself becomes ".". A
  // sibling folder that only shares the name prefix is kept as its full path.
  EXPECT_EQ(DataFolderSettingValue("/home/u/Quivarel", "/data"), "/data/.");
  EXPECT_EQ(JoinDataFolder("/home/u/Quivarel", DataFolderSettingValue("/home/u/Quivarel", "/data")), "/data");
  EXPECT_EQ(DataFolderSettingValue("/home/u/Quivarel", "/home/u/Quivarel/函数发生器"), "函数发生器");
  EXPECT_EQ(DataFolderSettingValue("/home/u/Quivarel", "/home/u/Quivarel"), ".");
  EXPECT_EQ(DataFolderSettingValue("/home/u/Quivarel", "/home/u/Quivarel2/x"), "/home/u/Quivarel2/x");
}
