// The oscilloscope's filter-file pane in the real frame: the filter fixtures
// listed and loaded, the parameter grid of a clicked filter, and deleting
// the file of a filter that a view filters with.

#include "scope/CSbqFilterFileProperty.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <map>
#include <set>

#include "FilePaneDriver.h"
#include "ScopeFixture.h"
#include "TestEnv.h"
#include "app/CFilePropertyToolBar.h"
#include "app/DataFolders.h"
#include "dsp/CBasicFilter.h"
#include "framework/PropertyGrid.h"
#include "plot/AdvDsoPlot.h"
#include "scope/CSbqBoxingView.h"

namespace {

class FilterPaneTest : public ScopeTest {
 protected:
  void SetUp() override {
    ScopeTest::SetUp();
    pane = dynamic_cast<CSbqFilterFileProperty*>(Frame()->FilterFilePane());
    ASSERT_NE(pane, nullptr);
    Frame()->show();
    pane->show();
    pane->raise();
    pane->resize(320, 700);
    tree.SetTree(pane->Tree());
  }
  // Chooses the folder with the browse button.
  void Choose(const std::string& dir) {
    dialogs.QueueFolder(QString::fromStdString(dir));
    QTest::mouseClick(pane->BrowseButton(), Qt::LeftButton);
  }
  // The data ids of the rows shown, and the values of those rows as text.
  std::set<int> ShownRows() const {
    std::set<int> ids;
    for (int id = 1; id <= 20; ++id)
      if (PropertyGridProperty* row = pane->ParameterRow(id); row && row->IsVisible()) ids.insert(id);
    return ids;
  }
  QString Value(int id) const { return pane->ParameterRow(id)->GetValue().toString(); }

  CSbqFilterFileProperty* pane = nullptr;
  FilePaneDriver tree;
};

}  // namespace

// Every ".fdd" of the folder is listed in name order; only the good ones
// reach the filter list, and only they carry a tip; the other tag is told
// once. The folder setting reads back as the chosen folder.
TEST_F(FilterPaneTest, ListsTheFixturesInNameOrderAndLoadsOnlyTheGoodFiles) {
  const std::string dir = FilterFixtureFolder();
  QFile::copy(QString::fromStdString(dir + "/a.fdd"), QString::fromStdString(dir + "/Y.FDD"));
  Choose(dir);
  const QString name = QFileInfo(QString::fromStdString(dir)).fileName();
  EXPECT_EQ(tree.Lines(), (QStringList{name, "  fdd文件", "    a.fdd", "    b.fdd", "    c.fdd", "    d.fdd"}));
  CSbqFilterMng& list = Frame()->m_filterMng;
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.FirstName(), "a.fdd");
  EXPECT_EQ(list.NextName(), "b.fdd");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"文件格式错误！"});
  std::string tip;
  ASSERT_TRUE(list.GetFileTip(dir + "/a.fdd", tip));
  EXPECT_EQ(pane->Tree()->GetItemData(tree.Find("a.fdd"))->GetText().toStdString(), tip);
  EXPECT_EQ(pane->Tree()->GetItemData(tree.Find("c.fdd")), nullptr);
  EXPECT_EQ(pane->Tree()->GetItemData(tree.Find("d.fdd")), nullptr);
  QString readBack;
  ASSERT_TRUE(ReadDataFolder(app->m_regKey, "sbqfilterfiledirtory", readBack));
  EXPECT_EQ(readBack.toStdString(), dir);
  // A reload loads the same files again, never twice.
  QTest::mouseClick(pane->ReloadBar()->ButtonWidget(CSbqFilterFileProperty::ID_RELOAD), Qt::LeftButton);
  EXPECT_EQ(list.Count(), 2u);
}

// A click on a filter shows its parameters in the lower half; a damaged
// file, the root, a double click and a right-click hide the grid and give
// the tree its whole height back.
TEST_F(FilterPaneTest, AClickedFilterShowsItsParametersBelowTheTree) {
  Choose(FilterFixtureFolder());
  const int fullHeight = pane->Tree()->height();
  tree.ClickItem("a.fdd");
  ASSERT_TRUE(pane->ParametersShown());
  EXPECT_TRUE(pane->Parameters()->isVisible());
  EXPECT_EQ(pane->Tree()->height(), fullHeight / 2);
  EXPECT_EQ(pane->Parameters()->geometry().top(), pane->Tree()->geometry().top() + fullHeight / 2);
  EXPECT_EQ(ShownRows(), (std::set<int>{1, 2, 3, 4, 5, 8, 9}));
  EXPECT_EQ(Value(1), "a.fdd");
  EXPECT_EQ(Value(2), "高通");
  EXPECT_EQ(Value(3), "8000");
  EXPECT_EQ(Value(4), "汉宁窗");
  EXPECT_EQ(Value(5), "3");
  EXPECT_EQ(Value(8), "1000");
  EXPECT_EQ(Value(9), "0");
  tree.ClickItem("b.fdd");
  EXPECT_EQ(ShownRows(), (std::set<int>{1, 2, 3, 6, 7, 18, 19, 20}));
  EXPECT_EQ(Value(2), "低通");
  EXPECT_EQ(Value(6), "1");
  EXPECT_EQ(Value(7), "3");
  EXPECT_EQ(Value(18), "巴特沃斯");
  EXPECT_EQ(Value(19), "1");
  EXPECT_EQ(Value(20), "双线性变换法");
  for (const char* hide : {"c.fdd", "fdd文件"}) {
    tree.ClickItem("a.fdd");
    ASSERT_TRUE(pane->ParametersShown());
    tree.ClickItem(hide);
    EXPECT_FALSE(pane->ParametersShown()) << hide;
    EXPECT_FALSE(pane->Parameters()->isVisible()) << hide;
    EXPECT_EQ(pane->Tree()->height(), fullHeight) << hide;
  }
  tree.ClickItem("a.fdd");
  tree.DoubleClickItem("b.fdd");
  EXPECT_FALSE(pane->ParametersShown());
  tree.ClickItem("a.fdd");
  tree.RightClick("a.fdd");
  EXPECT_FALSE(pane->ParametersShown());
}

// Each band type shows its own edge rows with its own edges, FIR filters
// their window and length, IIR filters approximation, order and transform;
// the Kaiser window has its name and a code outside a list shows as its
// number, never the previous filter's text.
TEST_F(FilterPaneTest, EachBandAndKindShowsItsOwnRows) {
  const std::string dir = testenv::makeTempDir("bands");
  struct Case {
    bool fir;
    int band;  // 0 low-pass .. 3 band-stop
    int kind;  // window or approximation code
    std::set<int> rows;
    std::map<int, QString> values;
  };
  const std::set<int> firBase = {1, 2, 3, 4, 5}, iirBase = {1, 2, 3, 18, 19, 20};
  auto with = [](std::set<int> s, std::initializer_list<int> more) {
    s.insert(more);
    return s;
  };
  const Case cases[] = {
      {true, 0, 0, with(firBase, {6, 7}), {{2, "低通"}, {4, "矩形窗"}, {6, "11"}, {7, "13"}}},
      {true, 1, 4, with(firBase, {8, 9}), {{2, "高通"}, {4, "布莱克曼窗"}, {8, "11"}, {9, "13"}}},
      {true, 2, 5, with(firBase, {10, 11, 12, 13}),
       {{2, "带通"}, {4, "凯塞窗"}, {10, "11"}, {11, "12"}, {12, "13"}, {13, "14"}}},
      {true, 3, 9, with(firBase, {14, 15, 16, 17}), {{2, "带阻"}, {4, "9"}, {14, "11"}, {17, "14"}}},
      {false, 0, 1, with(iirBase, {6, 7}), {{2, "低通"}, {18, "切比雪夫I"}, {6, "11"}, {7, "13"}}},
      {false, 1, 2, with(iirBase, {8, 9}), {{2, "高通"}, {18, "切比雪夫II"}, {8, "11"}, {9, "13"}}},
      {false, 2, 3, with(iirBase, {10, 11, 12, 13}), {{18, " 椭圆"}, {10, "11"}, {13, "14"}}},
      {false, 3, 4, with(iirBase, {14, 15, 16, 17}), {{18, "贝塞尔"}, {20, "脉冲响应不变法"}, {14, "11"}, {17, "14"}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string path = dir + "/f" + std::to_string(i) + ".fdd";
    if (c.fir) {
      CFirFilter f;
      ASSERT_TRUE(f.SetDesign(static_cast<uint8_t>(c.band), c.kind, 48000, {11, 12, 13, 14}, {1.0, 0.5}));
      ASSERT_TRUE(f.Save(path));
    } else {
      CIirFilter f;
      int m = 0, sections = 0;
      ASSERT_TRUE(CIirFilter::SectionLayout(c.band + 1, 2, m, sections));
      const std::vector<double> b(static_cast<size_t>((m + 1) * sections), 0.5), a(b.size(), 1.0);
      ASSERT_TRUE(f.SetDesign(static_cast<uint8_t>(c.band + 1), c.band == 3 ? 0 : 1, static_cast<uint8_t>(c.kind),
                              48000, {11, 12, 13, 14, 15, 16}, 1.0, 2, b, a));
      ASSERT_TRUE(f.Save(path));
    }
  }
  Choose(dir);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    tree.ClickItem(QStringLiteral("f%1.fdd").arg(i));
    ASSERT_TRUE(pane->ParametersShown());
    EXPECT_EQ(ShownRows(), cases[i].rows);
    EXPECT_EQ(Value(3), "48000");
    for (const auto& [id, text] : cases[i].values) EXPECT_EQ(Value(id), text) << "row " << id;
  }
}

// Deleting (menu 487) the file of the filter a view filters CH1 with: the
// file leaves the disk, the tree and the list, and the view keeps its filter
// and goes on filtering with it.
TEST_F(FilterPaneTest, DeletingTheFileOfAFilterAViewUsesKeepsTheViewFiltering) {
  const std::string dir = FilterFixtureFolder();
  CFirFilter half;
  ASSERT_TRUE(half.SetDesign(0, 0, 48000, {1000, 0, 2000, 0}, {0.5}));
  ASSERT_TRUE(half.Save(dir + "/half.fdd"));
  Choose(dir);
  CSbqFilterMng& list = Frame()->m_filterMng;
  std::shared_ptr<CBasicFilter> used = list.FindByPath(dir + "/half.fdd");
  ASSERT_NE(used, nullptr);
  const CBasicFilter* raw = used.get();
  Frame()->m_calCenterMng.GetTrigger().SetType(TriggerNone);
  CSbqBoxingView* view = WaveformView();
  view->SetFilter(1, std::move(used));
  view->EnableFiltering(true);
  Frame()->m_viewsMng.EnableCh1();

  tree.ClickItem("half.fdd");
  EXPECT_EQ(tree.RightClick("half.fdd"), QStringList{"删除文件"});
  boxes.QueueAnswer(IDOK);
  tree.ClickItem("half.fdd");
  tree.RightClick("half.fdd", "删除文件");
  ASSERT_GE(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "你确实要彻底删除选中文件吗?");  // after the fixture's 文件格式错误！
  EXPECT_EQ(boxes.Boxes()[1].title, "数字存储示波器");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/half.fdd")));
  EXPECT_EQ(tree.Find("half.fdd"), nullptr);
  EXPECT_EQ(list.FindByPath(dir + "/half.fdd"), nullptr);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(view->m_pCh1Filter.get(), raw);
  EXPECT_EQ(SubscriptionsOf(Frame()->m_calCenterMng, view), (std::vector<HeldSubscription>{{1, raw}}));
  // A sine of peak 300 reaches the trace at half its size.
  SineSource(300, 1000, 48000, 10000).Deliver(Frame());
  AdvDsoPlot* plot = view->GetDsoPlot();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && plot->GetReadoutTopLeft() != "CH1: 最大值 150 mV  最小值 -150 mV 峰峰值 300 mV") Pump(10);
  EXPECT_EQ(plot->GetReadoutTopLeft(), "CH1: 最大值 150 mV  最小值 -150 mV 峰峰值 300 mV");
}
