// The oscilloscope's filter list and data-file catalogue over real folders.

#include "scope/CSbqFilterMng.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstring>

#include "ScopeFixture.h"
#include "TestEnv.h"
#include "dsp/CBasicFilter.h"
#include "scope/CSbqBoxingView.h"
#include "scope/SbqFileMng.h"

namespace {

using FilterListTest = ScopeTest;

}  // namespace

// Listed in name order, the two good files only; names map back to paths and
// filters; the tag of another kind was told to the user.
TEST_F(FilterListTest, ListsTheGoodFilterFilesOfTheFolderInNameOrder) {
  const std::string dir = FilterFixtureFolder();
  // A well-formed IIR file one order past the largest accepted is not listed.
  CIirFilter largest;
  const size_t pairs = 3 * 128;
  ASSERT_TRUE(largest.SetDesign(1, 1, 0, 8000, {1, 2, 3, 4, 5, 6}, 1.0, 256, std::vector<double>(pairs, 0.5),
                                std::vector<double>(pairs, 1.0)));
  std::vector<uint8_t> past = largest.Serialize();
  const int32_t order = 257;
  std::memcpy(past.data() + 50, &order, sizeof order);
  past.resize(past.size() + 3 * 16);  // its 129th section
  WriteBytes(dir + "/f.fdd", past);
  CSbqFilterMng& list = Frame()->m_filterMng;
  list.LoadFolder(dir);
  EXPECT_EQ(list.FirstName(), "a.fdd");
  EXPECT_EQ(list.NextName(), "b.fdd");
  EXPECT_EQ(list.NextName(), "");
  EXPECT_EQ(list.NextName(), "");
  EXPECT_TRUE(boxes.Saw("文件格式错误！"));
  EXPECT_EQ(list.GetPathByName("b.fdd"), dir + "/b.fdd");
  EXPECT_EQ(list.GetPathByName("c.fdd"), "");
  ASSERT_NE(list.FindByPath(dir + "/a.fdd"), nullptr);
  EXPECT_NE(dynamic_cast<CFirFilter*>(list.FindByPath(dir + "/a.fdd").get()), nullptr);
  EXPECT_NE(dynamic_cast<CIirFilter*>(list.FindByPath(dir + "/b.fdd").get()), nullptr);
  EXPECT_EQ(list.FindByPath(dir + "/d.fdd"), nullptr);
  EXPECT_EQ(list.FindByPath(dir + "/f.fdd"), nullptr);
  std::string tip = "unchanged";
  EXPECT_FALSE(list.GetFileTip(dir + "/c.fdd", tip));
  EXPECT_EQ(tip, "unchanged");
  ASSERT_TRUE(list.GetFileTip(dir + "/a.fdd", tip));
  EXPECT_NE(tip.find("a.fdd"), std::string::npos);
  list.Clear();
  EXPECT_EQ(list.FirstName(), "");
}

// A view filtering through a filter keeps it across a reload of the list;
// the reloaded list holds new filters of the same files.
TEST_F(FilterListTest, AViewKeepsItsFilterWhenTheListIsReloaded) {
  const std::string dir = FilterFixtureFolder();
  CSbqFilterMng& list = Frame()->m_filterMng;
  list.LoadFolder(dir);
  CSbqBoxingView* view = WaveformView();
  std::shared_ptr<CBasicFilter> used = list.FindByPath(dir + "/a.fdd");
  view->SetFilter(1, used);
  view->EnableFiltering(true);
  view->EnableCh1();
  const CBasicFilter* raw = used.get();
  used.reset();
  list.LoadFolder(dir);
  EXPECT_EQ(view->m_pCh1Filter.get(), raw);
  EXPECT_EQ(SubscriptionsOf(Frame()->m_calCenterMng, view), (std::vector<HeldSubscription>{{1, raw}}));
  EXPECT_NE(list.FindByPath(dir + "/a.fdd").get(), raw);
  SineSource(300, 1000, 48000, 1000).Deliver(Frame());  // filters with the kept filter
}

// Both folders come from the settings through the data-folder helper and
// follow a changed setting at the next (re)load.
TEST_F(FilterListTest, FoldersFollowTheirSettings) {
  const QString root = QDir::homePath() + "/Quivarel";
  EXPECT_EQ(CSbqFilterMng::FilterFolder(), (root + "/滤波器").toStdString());
  SbqFileMng& files = Frame()->m_fileMng;
  ASSERT_EQ(files.GetFolderCount(), 1u);
  EXPECT_EQ(files.GetFirstFolder()->path, (root + "/示波器").toStdString());
  EXPECT_EQ(files.GetFirstFolder()->flag, 1);

  const std::string other = testenv::makeTempDir("sbqdata");
  WriteBytes(other + "/b.txt", {'1'});
  WriteBytes(other + "/A.TXT", {'1'});
  WriteBytes(other + "/c.wav", {'1'});
  ASSERT_TRUE(app->m_regKey.WriteString(QString::fromStdString(other), QStringLiteral("sbqfiledirtory")));
  files.Reload();
  ASSERT_EQ(files.GetFolderCount(), 1u);
  const FileTreeInfo* folder = files.GetFirstFolder();
  EXPECT_EQ(folder->path, other);
  ASSERT_NE(folder->GetFirstType(), nullptr);
  EXPECT_EQ(folder->GetFirstType()->files, (std::vector<std::string>{"A.TXT", "b.txt"}));
}
