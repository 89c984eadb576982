// The recorder's data-file pane over the record folder of a centre that
// records from the fake sound card: what it lists, import by double click,
// the reload after a recording, and that the record file being written is
// never deleted while the others are.

#include "recorder/CJlyFileProperty.h"

#include <QDir>
#include <fstream>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "FilePaneDriver.h"
#include "RecorderRig.h"
#include "app/CBasicFileMng.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CRegKeyClass.h"
#include "framework/WinApp.h"
#include "resources/Resources.h"

namespace {

struct JlyPaneRig : RecorderRig {
  CWinApp app;
  CRegKeyClass key;
  CJlyFileProperty* filePane = nullptr;
  FilePaneDriver tree;

  // keyName: the settings the pane keeps its folder in.
  explicit JlyPaneRig(const char* keyName = "Software\\qvjlyfiles\\pane\\Settings")
      : RecorderRig(1000), key(QString::fromUtf8(keyName)) {
    app.InitContextMenuManager();
    for (int menu : {CJlyFileProperty::IDR_FILE_MENU, CJlyFileProperty::IDR_FILES_MENU})
      app.GetContextMenuManager()->AddMenu(QString::fromUtf8(FindMenuResource(menu)->name.c_str()), menu);
    QDir().mkpath(QFileInfo(key.FileName()).absolutePath());
    QFile settingsFile(key.FileName());  // the key exists
    EXPECT_TRUE(settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settingsFile.close();
    EXPECT_TRUE(key.WriteString(QString::fromStdString(testenv::makeTempDir("jlyroot")), "appdirtory"));
    EXPECT_TRUE(key.WriteString(QString::fromStdString(folder), "jlyfiledirtory"));
    filePane = new CJlyFileProperty(&centre, &key);
    filePane->Create("数据记录", nullptr, 1200);
    filePane->resize(300, 600);
    filePane->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(filePane));
    EXPECT_EQ(filePane->Folder().toStdString(), folder);
    tree.SetTree(filePane->Tree());
    centre.SetDataFilePane(filePane);
  }
  ~JlyPaneRig() {
    centre.EndForShutdown();
    delete filePane;
  }
  // A short noise file made by sox in the record folder.
  std::string Sox(const std::string& name, const std::string& format) {
    const std::string path = folder + "/" + name;
    EXPECT_EQ(testenv::runCommand("sox -D -n " + format + " '" + path + "' synth 0.05 whitenoise 2>/dev/null"), 0);
    return path;
  }
  void ClickReload() {
    QTest::mouseClick(filePane->ReloadBar()->ButtonWidget(CJlyFileProperty::ID_RELOAD), Qt::LeftButton);
  }
  std::string Tip(const std::string& name) {
    const ItemDataABSTRACT* data = filePane->Tree()->GetItemData(tree.Find(QString::fromStdString(name)));
    return data ? data->GetText().toStdString() : std::string();
  }
};

std::string FileTip(const std::string& path) {
  std::string tip;
  CBasicFileMng::GetFileTipText(path, tip);
  return tip;
}

}  // namespace

// Text files under "txt文件" without tips, WAV files under "wav文件" with
// them, each in name order; the endings compare with case and folders are
// no files. A double click on a WAV file imports it; one on a group imports
// nothing.
TEST(JlyFilePane, ListsTheFixturesInNameOrderAndADoubleClickImports) {
  JlyPaneRig r;
  const std::string b = r.Sox("b.wav", "-r 8000 -c 2 -b 16");
  r.Sox("a.wav", "-r 8000 -c 1 -b 16");
  r.Sox("C.WAV", "-r 8000 -c 1 -b 16");
  std::ofstream(r.folder + "/notes.txt") << "1\r\n";
  QDir().mkpath(QString::fromStdString(r.folder + "/d.wav"));
  r.ClickReload();
  const QString name = QFileInfo(QString::fromStdString(r.folder)).fileName();
  EXPECT_EQ(r.tree.Lines(), (QStringList{name, "  txt文件", "    notes.txt", "  wav文件", "    a.wav", "    b.wav"}));
  EXPECT_EQ(r.Tip("a.wav"), FileTip(r.folder + "/a.wav"));
  EXPECT_EQ(r.Tip("notes.txt"), "");

  r.tree.DoubleClickItem("wav文件");  // closes the group
  EXPECT_FALSE(r.tree.Find("wav文件")->isExpanded());
  r.tree.DoubleClickItem("wav文件");
  EXPECT_TRUE(r.centre.m_waveMng.TrackNames().empty());
  r.tree.DoubleClickItem("b.wav");
  EXPECT_EQ(r.centre.m_waveMng.TrackNames(), (std::vector<std::string>{b + "+chn1", b + "+chn2"}));
  EXPECT_EQ(r.view.GetViewText().rfind(b, 0), 0u);
  EXPECT_TRUE(r.boxes.Texts().empty()) << ::testing::PrintToString(r.boxes.Texts());
}

// While recording, deleting the record file together with another file
// keeps the record file (with a message) and deletes the other; the
// recording goes on whole, and its stop lists the finished file with the
// tip of its final size.
TEST(JlyFilePane, FollowsAFinishedRecordingAndNeverDeletesTheActiveRecordFile) {
  JlyPaneRig r;
  r.Sox("a.wav", "-r 8000 -c 1 -b 16");
  r.ClickReload();
  ASSERT_TRUE(r.Start(true, true));
  ASSERT_TRUE(r.Feed(0, 3000));
  const std::string path = r.centre.m_recordMng.GetPath();
  const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  r.ClickReload();
  ASSERT_NE(r.tree.Find(QString::fromStdString(name)), nullptr);

  r.tree.ClickItem("a.wav");
  r.tree.ClickItem(QString::fromStdString(name), Qt::ControlModifier);
  r.boxes.QueueAnswer(IDOK);
  EXPECT_EQ(r.tree.RightClick(QString::fromStdString(name), "删除选中文件"), QStringList{"删除选中文件"});
  EXPECT_EQ(r.boxes.Texts(), (std::vector<std::string>{"你确实要彻底删除选中文件吗?", "正在记录的文件不能删除：" + path}));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(r.folder + "/a.wav")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  EXPECT_EQ(r.tree.Find("a.wav"), nullptr);
  // The same file named through a link is the same record file.
  const QString link = QString::fromStdString(testenv::makeTempDir("jlylink")) + "/rec";
  ASSERT_TRUE(QFile::link(QString::fromStdString(r.folder), link));
  EXPECT_TRUE(r.centre.IsActiveRecordFile((link + "/" + QString::fromStdString(name)).toStdString()));

  ASSERT_TRUE(r.Feed(3000, 3000));
  r.centre.StopRecord();
  EXPECT_EQ(r.Tip(name), FileTip(path));  // reloaded by the stop, with the final size
  ExpectSignalFile(rectest::ReadWithSox(path), 2, 0, 6000);
}

// The recorder's own folder setting, as the program reads it at each
// recording's start: a folder typed into the pane receives the next
// recording, and the pane's reload after it lists the file.
TEST(JlyFilePane, AFolderChosenInThePaneReceivesTheNextRecording) {
  JlyPaneRig r("Software\\tamsordianzi\\Quivarel\\Settings");
  r.centre.m_recordMng.SetFolderSource(nullptr);  // the settings, not the rig's folder
  const std::string chosen = testenv::makeTempDir("chosen");
  QLineEdit* edit = r.filePane->FolderEdit();
  QTest::mouseClick(edit, Qt::LeftButton);
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(chosen));
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(r.filePane->Folder().toStdString(), chosen);
  EXPECT_EQ(CJlyRecordMng::SettingsFolder(), chosen);

  ASSERT_TRUE(r.Start(true, true));
  ASSERT_TRUE(r.Feed(0, 2500));
  r.centre.StopRecord();
  const std::string path = r.centre.m_recordMng.GetPath();
  EXPECT_EQ(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString(), chosen);
  const QString name = QFileInfo(QString::fromStdString(path)).fileName();
  EXPECT_EQ(r.tree.Lines(),
            (QStringList{QFileInfo(QString::fromStdString(chosen)).fileName(), "  txt文件", "  wav文件", "    " + name}));
  ExpectSignalFile(rectest::ReadWithSox(path), 2, 0, 2500);
}
