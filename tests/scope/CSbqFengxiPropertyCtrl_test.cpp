// The analysis pane "波形处理" in the real frame: it follows the active view
// and goes with it, its rows change the view and the view's changes come back
// to the rows, filters chosen in it leave one subscription, the Welch rows'
// checks, and the new-view button.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "ScopeFixture.h"
#include "TestEnv.h"
#include "app/CCheckBoxProp.h"
#include "app/CClassViewMenuButton.h"
#include "dsp/CBasicFilter.h"
#include "dsp/ChannelKey.h"
#include "dsp/SbqCalCenterMng.h"
#include "plot/AdvMathPlot.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqFengxiBoXingProperty.h"
#include "scope/CSbqFengxiLisaruProperty.h"
#include "scope/CSbqFengxiPinyuProperty.h"
#include "scope/CSbqFengxiPropertyCtrl.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"

namespace {

using P = CSbqFengxiPinyuProperty;

class AnalysisPaneTest : public ScopeTest {
 protected:
  void SetUp() override {
    ScopeTest::SetUp();
    ASSERT_NE(Pane(), nullptr);
    Pane()->show();
    Pane()->raise();
    Pump();
  }
  CSbqFengxiPropertyCtrl* Pane() const { return dynamic_cast<CSbqFengxiPropertyCtrl*>(Frame()->AnalysisPane()); }
  CSbqFenxiView* AnalysisView() const { return Frame()->m_viewsMng.FindAnalysisView(); }
  CSbqFengxiGridSet* Set() const { return dynamic_cast<CSbqFengxiGridSet*>(Pane()->FengxiSet()); }
  PropertyGridCtrl* Grid() const { return Set() ? Set()->Grid() : nullptr; }
  PropertyGridProperty* Row(int id) const { return Set() ? Set()->Row(id) : nullptr; }
  QString Text(int id) const { return Row(id) ? Row(id)->GetValue().toString() : QString("<none>"); }
  QStringList Options(int id) const { return Row(id) ? Row(id)->GetOptions() : QStringList(); }
  void Activate(CSbqBasicView* view) {
    ASSERT_TRUE(Frame()->MDIActivate(view->GetParentFrame()));
    Pump();
  }
  // Opens a list row with a click on its button and picks the option with the keys of the open list.
  void Choose(int id, const QString& option) {
    PropertyGridCtrl* grid = Grid();
    ASSERT_TRUE(grid);
    grid->viewport()->grab();  // lays the rows out
    PropertyGridProperty* row = Row(id);
    ASSERT_TRUE(row) << id;
    grid->SetCurSel(row);
    grid->viewport()->grab();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row->GetButtonRect().center());
    QComboBox* combo = grid->InPlaceCombo();
    ASSERT_TRUE(combo) << id;
    ASSERT_TRUE(combo->view()->isVisible());
    const int target = combo->findText(option);
    ASSERT_GE(target, 0) << option.toStdString();
    QAbstractItemView* list = combo->view();
    for (int i = 0; i < 40 && list->currentIndex().row() != target; ++i)
      QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    Pump(0);
  }
  // Types a value into a number row and ends the edit with Return.
  void Type(int id, const QString& text) {
    PropertyGridCtrl* grid = Grid();
    ASSERT_TRUE(grid);
    grid->setFocus();
    grid->SetCurSel(Row(id));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(grid->InPlaceEdit());
    grid->InPlaceEdit()->selectAll();
    QTest::keyClicks(grid->InPlaceEdit(), text);
    QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
    Pump(0);
  }
  void ClickCheck(int id) {
    Grid()->viewport()->grab();
    auto* row = dynamic_cast<CCheckBoxProp*>(Row(id));
    ASSERT_TRUE(row);
    Grid()->SetCurSel(row);
    Grid()->viewport()->grab();
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, row->CheckRect().center());
    Pump(0);
  }
  size_t GridCount() const {
    size_t n = 0;
    for (PropertyGridCtrl* g : Pane()->findChildren<PropertyGridCtrl*>())
      if (g->isVisible()) ++n;
    return n;
  }
};

// Activating another view replaces the set with one of that view's kind,
// bound to it; the pane never holds two; closing the bound view empties it,
// closing another leaves it alone.
TEST_F(AnalysisPaneTest, SetFollowsTheActiveViewAndGoesWithIt) {
  CSbqFenxiView* analysis = AnalysisView();
  CSbqBoxingView* waveform = WaveformView();
  ASSERT_TRUE(analysis && waveform);
  struct Step {
    CSbqBasicView* view;
    bool spectrum;
  };
  for (const Step& s : {Step{analysis, true}, Step{waveform, false}, Step{analysis, true}}) {
    Activate(s.view);
    ASSERT_TRUE(Set());
    EXPECT_EQ(Set()->GetAttachedView(), s.view);
    EXPECT_EQ(dynamic_cast<CSbqFengxiPinyuProperty*>(Set()) != nullptr, s.spectrum);
    EXPECT_EQ(dynamic_cast<CSbqFengxiBoXingProperty*>(Set()) != nullptr, !s.spectrum);
    EXPECT_EQ(GridCount(), 1u);
  }
  EXPECT_EQ(Text(P::kType), "幅频");
  EXPECT_EQ(Text(P::kWindow), "矩形窗");
  EXPECT_EQ(Text(P::kFftLength), "8192");
  EXPECT_EQ(Text(P::kWelchSegmentLength), "2000");
  EXPECT_EQ(Text(P::kCh1Filter), "不滤波");
  // Closing the waveform view (not shown) leaves the spectrum set.
  waveform->GetDocument()->OnCloseDocument();
  Pump();
  ASSERT_TRUE(Set());
  EXPECT_EQ(Set()->GetAttachedView(), analysis);
  // A second analysis view copies the first one's state and takes the pane.
  ASSERT_TRUE(analysis->SetAnalysisType(AnalysisAutoPowerDb));
  CSbqFenxiView* second = Frame()->m_viewsMng.OpenAnalysisView();
  ASSERT_TRUE(second);
  Pump();
  EXPECT_EQ(Set()->GetAttachedView(), second);
  EXPECT_EQ(second->GetAnalysisType(), AnalysisAutoPowerDb);
  EXPECT_EQ(Text(P::kType), "对数自功率谱");
  // Closing it gives the pane to the view that becomes active; closing the
  // last view empties the pane.
  second->GetDocument()->OnCloseDocument();
  Pump();
  ASSERT_TRUE(Set());
  EXPECT_EQ(Set()->GetAttachedView(), analysis);
  analysis->GetDocument()->OnCloseDocument();
  Pump();
  EXPECT_EQ(Set(), nullptr);
  EXPECT_EQ(GridCount(), 0u);
}

// The lists offer what the view's channels allow; a view's own change (a
// combined source ends the cross type) comes back to the rows; a data source
// with channel bits shows its text.
TEST_F(AnalysisPaneTest, RowsShowTheViewsStateBothWays) {
  CSbqFenxiView* view = AnalysisView();
  Frame()->m_viewsMng.EnableCh1();
  Activate(view);
  EXPECT_EQ(Options(P::kSource), QStringList{"示波特性"});
  const QStringList crossTypes = {"互相关", "互功率谱", "对数互功率谱"};
  for (const QString& t : crossTypes) EXPECT_FALSE(Options(P::kType).contains(t)) << t.toStdString();
  EXPECT_EQ(Options(P::kType).size(), 8);

  Frame()->m_viewsMng.EnableCh2();
  Pump();
  EXPECT_EQ(Options(P::kSource).size(), 5);
  EXPECT_EQ(Options(P::kType).size(), 11);
  Choose(P::kType, "互相关");
  EXPECT_EQ(view->GetAnalysisType(), AnalysisCrossCorrelation);
  EXPECT_EQ(view->GetMathPlot()->ShownTitle(), "互相关");
  Choose(P::kSource, "波形相加");
  EXPECT_EQ(view->GetDataSource(), ChannelSum);
  EXPECT_EQ(view->GetAnalysisType(), AnalysisAmplitude);
  EXPECT_EQ(Text(P::kType), "幅频");
  EXPECT_FALSE(Options(P::kType).contains("互相关"));
  Choose(P::kSource, "示波特性");
  EXPECT_EQ(view->GetDataSource(), 3);
  EXPECT_TRUE(Options(P::kType).contains("互相关"));
  Choose(P::kWindow, "汉宁窗");
  Choose(P::kFftLength, "1024");
  Choose(P::kCorrelationLength, "65536");
  EXPECT_EQ(view->GetWindow(), WindowHanning);
  EXPECT_EQ(view->GetFftLength(), 1024);
  EXPECT_EQ(view->GetCorrelationLength(), 65536);

  // States the pane is given for an unbound view, with channel bits in the source.
  struct Case {
    int32_t kind, source;
    const char* text;
  };
  for (const Case& c : {Case{kViewKindAnalysis, 5, "波形相加"}, Case{kViewKindAnalysis, 34, "波形相乘"},
                        Case{kViewKindWaveform, 9, "波形相减(CH1-CH2)"}, Case{kViewKindWaveform, 3, "示波特性"},
                        Case{kViewKindWaveform, 17, "波形相减(CH2-CH1)"}}) {
    Pane()->SetCurrentSet(nullptr);
    AnalysisViewState s;
    s.active = 1;
    s.kind = c.kind;
    s.ch1On = s.ch2On = 1;
    s.dataSource = c.source;
    Pane()->OnViewState(view, &s);
    EXPECT_EQ(Text(1), c.text) << c.source;
  }
}

// Fifty changes of the analysis type in a row through the open list, each
// one rebuilding the grid from the view's notice: the view and the row agree
// after every change (clean under ASan).
TEST_F(AnalysisPaneTest, FiftyTypeChangesThroughTheListAreClean) {
  CSbqFenxiView* view = AnalysisView();
  Frame()->m_viewsMng.EnableCh1();
  Frame()->m_viewsMng.EnableCh2();
  Activate(view);
  const char* const types[] = {"自相关", "幅频/相频", "互相关", "对数幅频", "自功率谱", "互功率谱", "相频"};
  for (int i = 0; i < 50; ++i) {
    const QString t = QString::fromUtf8(types[i % std::size(types)]);
    Choose(P::kType, t);
    Pump(0);
    ASSERT_EQ(Text(P::kType), t) << i;
    ASSERT_EQ(view->GetAnalysisType(), *P::TypeOfText(t)) << i;
  }
}

namespace {

std::string FilterFolderOfTwo() {
  const std::string dir = testenv::makeTempDir("filters");
  CFirFilter a;
  EXPECT_TRUE(a.SetDesign(0, 1, 48000, {1000, 2000, 0, 0}, {0.5, 0.25, 0.125}));
  EXPECT_TRUE(a.Save(dir + "/a.fdd"));
  CFirFilter b;
  EXPECT_TRUE(b.SetDesign(0, 1, 48000, {1000, 2000, 0, 0}, {1.0, 0.0, 0.0}));
  EXPECT_TRUE(b.Save(dir + "/b.fdd"));
  return dir;
}

// The spectrum stage's subscriptions of one user as (key, filter).
std::vector<HeldSubscription> SpectrumSubscriptionsOf(SbqCalCenterMng& mng, const void* user) {
  std::vector<HeldSubscription> out;
  mng.Lock();
  for (size_t i = 0; i < mng.GetPinyuCenter().ComputationCount(); ++i) {
    const PinyuInfo* info = mng.GetPinyuCenter().At(i);
    for (const pinyucallback& c : info->Consumers())
      if (c.user == user) out.push_back({info->key, info->Filter()});
  }
  mng.Unlock();
  return out;
}

}  // namespace

// The filter rows list the filter list's names, then "不滤波"; a choice
// leaves exactly one subscription of the channel, with that filter, for the
// analysis view and for the waveform view.
TEST_F(AnalysisPaneTest, ChoosingAFilterLeavesOneSubscriptionWithIt) {
  CSbqFilterMng& filters = Frame()->m_filterMng;
  filters.LoadFolder(FilterFolderOfTwo());
  const CBasicFilter* a = filters.FindByPath(filters.GetPathByName("a.fdd")).get();
  const CBasicFilter* b = filters.FindByPath(filters.GetPathByName("b.fdd")).get();
  ASSERT_TRUE(a && b);
  SbqCalCenterMng& mng = Frame()->m_calCenterMng;
  Frame()->m_viewsMng.EnableCh1();

  CSbqFenxiView* view = AnalysisView();
  Activate(view);
  ClickCheck(P::kFiltering);
  EXPECT_TRUE(view->m_bFilterOn);
  for (const auto& [name, filter] : {std::pair{"a.fdd", a}, std::pair{"b.fdd", b}, std::pair{"不滤波", static_cast<const CBasicFilter*>(nullptr)}}) {
    Choose(P::kCh1Filter, QString::fromUtf8(name));
    EXPECT_EQ(Options(P::kCh1Filter), (QStringList{"a.fdd", "b.fdd", "不滤波"}));
    EXPECT_EQ(SpectrumSubscriptionsOf(mng, view), (std::vector<HeldSubscription>{{ChannelCh1, filter}})) << name;
    EXPECT_EQ(Text(P::kCh1Filter), QString::fromUtf8(name));
  }

  CSbqBoxingView* waveform = WaveformView();
  Activate(waveform);
  using B = CSbqFengxiBoXingProperty;
  ClickCheck(B::kFiltering);
  Choose(B::kCh1Filter, "b.fdd");
  EXPECT_EQ(SubscriptionsOf(mng, waveform), (std::vector<HeldSubscription>{{ChannelCh1, b}}));
  EXPECT_EQ(Text(B::kCh1Filter), "b.fdd");
}

// The Welch segment may not exceed the Welch FFT length, nor that length
// fall below the segment: each refusal shows its message and the row shows
// the view's value again; the segment row takes 10 but not 9.
TEST_F(AnalysisPaneTest, WelchRowsRefuseASegmentLongerThanTheFft) {
  CSbqFenxiView* view = AnalysisView();
  Activate(view);
  Type(P::kWelchSegmentLength, "9000");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"分段的长度应该小于FFT的长度！"});
  EXPECT_EQ(Row(P::kWelchSegmentLength)->GetValue().toInt(), 2000);
  EXPECT_EQ(view->GetWelchSegmentLength(), 2000);
  boxes.Clear();
  Choose(P::kWelchFftLength, "1024");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"FFT的长度应该大于分段的长度！"});
  EXPECT_EQ(Text(P::kWelchFftLength), "8192");
  EXPECT_EQ(view->GetWelchFftLength(), 8192);
  boxes.Clear();
  Type(P::kWelchSegmentLength, "10");
  EXPECT_EQ(view->GetWelchSegmentLength(), 10);
  Choose(P::kWelchFftLength, "16");
  EXPECT_EQ(view->GetWelchFftLength(), 16);
  EXPECT_TRUE(boxes.Texts().empty());
  // 9 is outside the row's bounds: the row's own message, nothing reaches the view.
  Grid()->setFocus();
  Grid()->SetCurSel(Row(P::kWelchSegmentLength));
  QTest::keyClick(Grid(), Qt::Key_Return);
  ASSERT_TRUE(Grid()->InPlaceEdit());
  Grid()->InPlaceEdit()->selectAll();
  QTest::keyClicks(Grid()->InPlaceEdit(), "9");
  QTest::keyClick(Grid()->InPlaceEdit(), Qt::Key_Return);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Value must be between 10 and 999999."});
  EXPECT_EQ(view->GetWelchSegmentLength(), 10);
}

// "李萨茹视图" from the button's menu opens a Lissajous view (which follows the
// running channels) and the button takes that kind's picture; the button's
// face opens another; the Lissajous set sets the view's digits.
TEST_F(AnalysisPaneTest, NewViewButtonOpensLissajousViews) {
  Frame()->m_viewsMng.EnableCh1();
  Frame()->m_viewsMng.EnableCh2();
  CClassViewMenuButton* button = Pane()->NewViewButton();
  QMenu* menu = Pane()->NewViewMenu();
  ASSERT_TRUE(button && menu);
  EXPECT_EQ(Pane()->NewViewKind(), CSbqFengxiPropertyCtrl::ID_NEW_WAVEFORM_VIEW);
  auto lissajousViews = [&] {
    size_t n = 0;
    for (CSbqBasicView* v : Frame()->m_viewsMng.AllViews()) n += dynamic_cast<CSbqLisaruView*>(v) != nullptr;
    return n;
  };
  ASSERT_EQ(lissajousViews(), 0u);
  // The menu opens on the button's arrow; the second item is chosen with the keys.
  bool shown = false;
  QTimer::singleShot(200, menu, [&] {
    shown = menu->isVisible();
    QList<QAction*> items = menu->actions();
    EXPECT_TRUE(items[0]->isChecked());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
  Pump();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Pane()->NewViewKind(), CSbqFengxiPropertyCtrl::ID_NEW_LISSAJOUS_VIEW);
  EXPECT_EQ(lissajousViews(), 1u);
  EXPECT_EQ(button->icon().pixmap(16).toImage(),
            CSbqFengxiPropertyCtrl::KindImage(CSbqFengxiPropertyCtrl::ID_NEW_LISSAJOUS_VIEW).pixmap(16).toImage());
  CSbqLisaruView* first = Frame()->m_viewsMng.FindLissajousView();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->Ch1Subscription().Active());
  EXPECT_TRUE(first->Ch2Subscription().Active());

  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  Pump();
  EXPECT_EQ(lissajousViews(), 2u);
  CSbqLisaruView* second = dynamic_cast<CSbqLisaruView*>(Frame()->GetActiveView());
  ASSERT_TRUE(second);
  ASSERT_TRUE(dynamic_cast<CSbqFengxiLisaruProperty*>(Set()));
  EXPECT_EQ(Set()->GetAttachedView(), second);
  EXPECT_EQ(Text(CSbqFengxiLisaruProperty::kDigits), "2");
  Choose(CSbqFengxiLisaruProperty::kDigits, "1");
  EXPECT_EQ(second->m_nDigits.load(), 1);
  EXPECT_EQ(first->m_nDigits.load(), 2);
}

}  // namespace
