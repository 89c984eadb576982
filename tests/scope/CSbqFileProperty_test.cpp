// The oscilloscope's data-file pane in the real frame, on fixture folders,
// through clicks: what it lists, its menus, delete, open and the folder
// setting.

#include "scope/CSbqFileProperty.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "SbqFilePaneTest.h"
#include "TestEnv.h"
#include "app/CBasicFileMng.h"
#include "app/DataFolders.h"
#include "plot/AdvDsoPlot.h"
#include "scope/CSbqBoxingView.h"
#include "wavedata/TxtWaveFile.h"

// Names ending in "txt" (with case, regular files only) under "txt文件" in
// name order, each with its tip; the bold root is the folder's name with the
// folder as its tip. A missing folder gives the root and an empty group, an
// empty folder no tree at all.
TEST_F(SbqFilePaneTest, ListsTheFoldersTextFilesInNameOrder) {
  EXPECT_EQ(folder, QDir::homePath() + "/Quivarel/示波器");
  EXPECT_EQ(pane->FolderEdit()->text(), folder);
  for (const char* n : {"b.txt", "a.txt", "c.TXT", "notes.dat", "grab1txt"}) Touch(folder + "/" + n);
  QDir().mkpath(folder + "/dir.txt");
  ClickReload();
  EXPECT_EQ(tree.Lines(), (QStringList{"示波器", "  txt文件", "    a.txt", "    b.txt", "    grab1txt"}));
  QTreeWidgetItem* root = pane->Tree()->topLevelItem(0);
  EXPECT_TRUE(root->font(0).bold());
  EXPECT_TRUE(root->isExpanded());
  EXPECT_TRUE(tree.Find("txt文件")->isExpanded());
  EXPECT_EQ(pane->Tree()->GetItemData(root)->GetText(), folder);
  std::string tip;
  ASSERT_TRUE(CBasicFileMng::GetFileTipText((folder + "/b.txt").toStdString(), tip));
  EXPECT_EQ(pane->Tree()->GetItemData(tree.Find("b.txt"))->GetText().toStdString(), tip);

  TypeFolder(folder + "/nothere/");
  EXPECT_EQ(tree.Lines(), (QStringList{"nothere", "  txt文件"}));
  TypeFolder(QString());
  EXPECT_EQ(pane->Tree()->topLevelItemCount(), 0);
}

// Menu 464 for one file, 489 for several items, none for the root or the
// group alone. Delete asks first; it removes exactly the selected files,
// never a file named like the root or the group that the tree did not show.
TEST_F(SbqFilePaneTest, MenusOfferTheirCommandsAndDeleteRemovesOnlyTheSelectedFiles) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "示波器", "txt文件"}) Touch(folder + "/" + n);
  ClickReload();
  struct Case {
    QStringList select;
    QStringList menu;
  };
  const Case cases[] = {
      {{"a.txt"}, {"导入分析", "打开文件", "删除文件"}},
      {{"示波器"}, {}},
      {{"txt文件"}, {}},
      {{"a.txt", "b.txt"}, {"删除选中文件"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select.join(",").toStdString());
    for (int i = 0; i < c.select.size(); ++i) tree.ClickItem(c.select[i], i ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_EQ(tree.RightClick(c.select.back()), c.menu);
  }
  auto selectAll = [this] {
    tree.ClickItem("示波器");
    for (const char* n : {"txt文件", "a.txt", "b.txt"}) tree.ClickItem(n, Qt::ControlModifier);
    ASSERT_EQ(pane->Tree()->GetSelectedCount(), 4);
  };
  selectAll();
  boxes.QueueAnswer(IDCANCEL);
  tree.RightClick("b.txt", "删除选中文件");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "你确实要彻底删除选中文件吗?");
  EXPECT_EQ(boxes.Boxes()[0].title, "数字存储示波器");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name).size(), 5);
  selectAll();
  boxes.QueueAnswer(IDOK);
  tree.RightClick("b.txt", "删除选中文件");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"c.txt", "txt文件", "示波器"}));
  EXPECT_EQ(tree.Lines(), (QStringList{"示波器", "  txt文件", "    c.txt"}));
}

// "打开文件" on a file that went behind the pane's back: the path, with the
// caption "打开文件失败". A folder chosen with the browse button, outside the
// data root or inside it, is stored so that it reads back as that folder.
TEST_F(SbqFilePaneTest, OpenFailureNamesThePathAndAChosenFolderReadsBack) {
  Touch(folder + "/gone.txt");
  ClickReload();
  QFile::remove(folder + "/gone.txt");
  tree.ClickItem("gone.txt");
  tree.RightClick("gone.txt", "打开文件");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, (folder + "/gone.txt").toStdString());
  EXPECT_EQ(boxes.Boxes()[0].title, "打开文件失败");

  const QString base = QString::fromStdString(testenv::makeTempDir("sbqfolder"));
  for (const QString& chosen : {base + "/elsewhere", QDir::homePath() + "/Quivarel/grabs/today"}) {
    Touch(chosen + "/w.txt");
    dialogs.QueueFolder(chosen);
    QTest::mouseClick(pane->BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(pane->Folder(), chosen);
    QString readBack;
    ASSERT_TRUE(ReadDataFolder(app->m_regKey, "sbqfiledirtory", readBack));
    EXPECT_EQ(readBack, chosen);
    EXPECT_EQ(tree.Lines(), (QStringList{QFileInfo(chosen).fileName(), "  txt文件", "    w.txt"}));
  }
}

// A folder typed into the edit (relative, empty or absolute) is the folder
// listed, shown and stored: a pane made again from the settings, as at the
// next start, reads back that folder and lists the same tree.
TEST_F(SbqFilePaneTest, ATypedFolderIsListedAndReadBackAsItself) {
  const QString work = QString::fromStdString(testenv::makeTempDir("typed"));
  const QString elsewhere = QString::fromStdString(testenv::makeTempDir("typedabs")) + "/abs";
  Touch(work + "/x/w.txt");
  Touch(elsewhere + "/v.txt");
  testenv::WorkingFolder inWork(work.toStdString());
  struct Case {
    QString typed, folder;
    QStringList lines;
  };
  const Case cases[] = {
      {"x", work + "/x", {"x", "  txt文件", "    w.txt"}},
      {"", "", {}},
      {elsewhere, elsewhere, {"abs", "  txt文件", "    v.txt"}},
      {"x/../x/", work + "/x", {"x", "  txt文件", "    w.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    TypeFolder(c.typed);
    EXPECT_EQ(pane->Folder(), c.folder);
    EXPECT_EQ(pane->FolderEdit()->text(), c.folder);
    EXPECT_EQ(tree.Lines(), c.lines);
    CSbqFileProperty again(Frame(), &app->m_regKey);
    ASSERT_TRUE(again.Create("数据记录", nullptr, 1));
    EXPECT_EQ(again.Folder(), c.folder);
    EXPECT_EQ(again.FolderEdit()->text(), c.folder);
    EXPECT_EQ(FilePaneDriver(again.Tree()).Lines(), c.lines);
  }
}

// The pane's focus goes to its tree: a click on the pane's own area or its
// caption, or the focus given to the pane, and the keys then move the tree's
// current item. The folder edit takes a click itself.
TEST_F(SbqFilePaneTest, TheFocusOfThePaneGoesToItsTree) {
  for (const char* n : {"a.txt", "b.txt"}) Touch(folder + "/" + n);
  ClickReload();
  pane->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pane->window()));
  const QPoint caption(pane->width() / 2, pane->Client()->geometry().top() / 2);
  struct Case {
    const char* name;
    std::function<void()> give;
  };
  const Case cases[] = {
      {"the pane's own area", [&] { QTest::mouseClick(pane->Client(), Qt::LeftButton, {}, QPoint(0, 1)); }},
      {"the caption", [&] { QTest::mouseClick(pane, Qt::LeftButton, {}, caption); }},
      {"the focus given to the pane", [&] { pane->setFocus(Qt::OtherFocusReason); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mouseClick(pane->FolderEdit(), Qt::LeftButton);
    ASSERT_TRUE(pane->FolderEdit()->hasFocus());
    c.give();
    EXPECT_TRUE(pane->Tree()->hasFocus());
    pane->Tree()->setCurrentItem(tree.Find("a.txt"));
    QTest::keyClick(pane->window()->windowHandle(), Qt::Key_Down);  // to whatever has the focus
    EXPECT_EQ(pane->Tree()->currentItem(), tree.Find("b.txt"));
  }
}

// A double click on a text file plays it back into the views (both
// channels of a two-channel file, as one block); "导入分析" does the same
// for a one-channel file, which leaves CH2 off; a double click on the group
// plays nothing.
TEST_F(SbqFilePaneTest, ADoubleClickPlaysTheFileBackIntoTheViews) {
  Frame()->m_calCenterMng.GetTrigger().SetType(TriggerNone);
  const std::vector<int32_t> ch1 = SineSource(300, 1000, 48000, 4800).Samples();
  std::vector<int32_t> ch2(ch1.size());
  for (size_t i = 0; i < ch1.size(); ++i) ch2[i] = ch1[i] / 2;
  ASSERT_TRUE(WriteTxtWave2(4800, ch1.data(), TxtWaveHeader{2, 48000}, (folder + "/two.txt").toStdString(), ch2.data()));
  ASSERT_TRUE(WriteTxtWave1((folder + "/one.txt").toStdString(), TxtWaveHeader{1, 48000}, ch2.data(), 4800));
  ClickReload();
  AdvDsoPlot* plot = WaveformView()->GetDsoPlot();
  auto waitFor = [plot](const std::string& left, const std::string& right) {
    for (int i = 0; i < 500 && (plot->GetReadoutTopLeft() != left || plot->GetReadoutTopRight() != right); ++i) Pump(10);
    EXPECT_EQ(plot->GetReadoutTopLeft(), left);
    EXPECT_EQ(plot->GetReadoutTopRight(), right);
  };

  tree.DoubleClickItem("txt文件");
  EXPECT_FALSE(Frame()->m_viewsMng.IsCh1On());
  tree.DoubleClickItem("txt文件");  // open again
  tree.DoubleClickItem("two.txt");
  EXPECT_TRUE(Frame()->m_viewsMng.IsCh1On());
  EXPECT_TRUE(Frame()->m_viewsMng.IsCh2On());
  waitFor("CH1: 最大值 300 mV  最小值 -300 mV 峰峰值 600 mV", "CH2: 最大值 150 mV  最小值 -150 mV 峰峰值 300 mV");

  tree.ClickItem("one.txt");
  tree.RightClick("one.txt", "导入分析");
  EXPECT_TRUE(Frame()->m_viewsMng.IsCh1On());
  EXPECT_FALSE(Frame()->m_viewsMng.IsCh2On());
  // CH2 off: its read-out is the idle one again.
  waitFor("CH1: 最大值 150 mV  最小值 -150 mV 峰峰值 300 mV", "CH2: 最大值 0 mV 最小值 0 mV 峰峰值 0 mV");
  EXPECT_TRUE(boxes.Texts().empty());
}
