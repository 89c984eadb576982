/*
 * Tests a property pane that pairs a source drop-down list with a grid owned by a swappable
 * property set, driven through DemoPaneFixture. The fixture's log records every call the set
 * receives as an op name with its wParam and lParam, so most tests clear the log and then compare
 * the ops that follow. Cases cover the one-pixel layout, forwarding of grid notices to the current
 * set, swapping sets (including from inside the set's own notice), refusal through CanClose,
 * failed grid creation, teardown order and keyboard use. CStringToInt is checked on its own table
 * of inputs.
 */
#include "app/CAbsPropertyCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <climits>

#include "DemoPropertySet.h"
#include "app/CStringToInt.h"
#include "platform/MessageBox.h"

namespace {

// The table traces the parse: leading whitespace is skipped, then an optional sign, then digits up
// to the first non-digit. No digits gives 0, so "- 3" is 0 because a blank follows the sign.
// Values past the int range saturate, so "4294967297" (2^32 + 1, which would read as 1 if cut to
// 32 bits) still gives INT_MAX.
TEST(CStringToInt, ReadsTheLeadingNumberAndClamps) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {{"  42abc", 42},        {"abc", 0},           {"-7", -7},
                        {"+5", 5},              {"", 0},              {"2147483647", INT_MAX},
                        {"2147483648", INT_MAX}, {"99999999999", INT_MAX}, {"4294967297", INT_MAX},
                        {"-2147483649", INT_MIN}, {"\t\n 12 34", 12},   {"- 3", 0},
                        {"18446744073709551621", INT_MAX}, {"-18446744073709551621", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(CStringToInt(c.text), c.value) << c.text;
}

// The list sits at (1,1), two pixels narrower than the client, and the grid fills the rest below
// it. With a 400 by 300 client and a 20-high list, the grid is (1, 21, 398, 278).
TEST(CAbsPropertyCtrl, LaysOutTheListAndTheGridWithAOnePixelMargin) {
  DemoPaneFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.pane));
  const QRect client = f.pane->GetClientRect();
  const int h = f.pane->SourceList()->height();
  EXPECT_GT(h, 0);
  EXPECT_EQ(f.pane->SourceList()->geometry(), QRect(1, 1, client.width() - 2, h));
  EXPECT_EQ(f.Set()->grid->geometry(), QRect(1, h + 1, client.width() - 2, client.height() - h - 2));
  // After a resize the list keeps its height h and only the grid changes.
  f.pane->resize(500, 600);
  QApplication::processEvents();
  const QRect c2 = f.pane->GetClientRect();
  EXPECT_EQ(f.Set()->grid->geometry(), QRect(1, h + 1, c2.width() - 2, c2.height() - h - 2));
  // Too small for the list: nothing negative.
  f.pane->Client()->resize(10, 5);
  // A client shorter than the list would make client.height() - h - 2 negative; only a
  // non-negative grid size is asserted.
  QApplication::processEvents();
  EXPECT_GE(f.Set()->grid->width(), 0);
  EXPECT_GE(f.Set()->grid->height(), 0);
}

// Each notice, including the registered PropertyChangedMessage, reaches the current set with the
// same wParam and lParam. The set's return value comes back to the sender, and the distinct
// results 107 to 112 show which handler answered.
TEST(CAbsPropertyCtrl, ForwardsEveryNoticeUnchangedAndReturnsTheSetsResult) {
  DemoPaneFixture f;
  struct Case {
    int message;
    const char* op;
    LRESULT result;
  };
  const Case cases[] = {{PropertyChangedMessage(), "OnPropertyChanged", 107},
                        {WM_PROP_CHECK_CHANGED, "OnCheckBoxChanged", 108},
                        {WM_PROP_DLG_BUTTON, "OnDlgButton", 109},
                        {WM_COMCTRL_DLG_CLOSED, "OnComCtrlDlgClosed", 110},
                        {WM_PROP_COMBO_CREATE, "OnComboCreate", 111},
                        {WM_PROP_COMBO_SELECT, "OnComboSelect", 112}};
  for (const Case& c : cases) {
    f.log->clear();
    EXPECT_EQ(SendWinMessage(f.pane, c.message, 41, 42), c.result) << c.op;
    ASSERT_EQ(f.log->size(), 1u) << c.op;
    EXPECT_EQ(f.log->front().op, c.op);
    EXPECT_EQ(f.log->front().w, 41u);
    EXPECT_EQ(f.log->front().l, 42);
  }
  // Without a set nothing is called and the result is 0.
  f.log->clear();
  // Clearing the set destroys its grid and deletes it, which is why the log then holds only
  // DestroyWindow and "~" and no notice ops.
  f.pane->SetCurrentSet(nullptr);
  for (const Case& c : cases) EXPECT_EQ(SendWinMessage(f.pane, c.message, 41, 42), 0);
  EXPECT_EQ(f.Ops(), (std::vector<std::string>{"DestroyWindow", "~"}));
}

TEST(CAbsPropertyCtrl, ACheckBoxClickReachesTheSetWithItsDataId) {
  DemoPaneFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.pane));
  // The view is rendered first; the click point then comes from the row's CheckRect.
  f.View()->grab();
  CCheckBoxProp* row = f.Set()->ch1;
  f.log->clear();
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, row->CheckRect().center());
  ASSERT_EQ(f.log->size(), 1u);
  EXPECT_EQ(f.log->front().op, "OnCheckBoxChanged");
  EXPECT_EQ(f.log->front().w, static_cast<WPARAM>(DemoPropertySet::kCh1));
  EXPECT_EQ(f.log->front().l, reinterpret_cast<LPARAM>(row));
}

// The set switches the pane from inside its own OnCheckBoxChanged. The pane takes the new set at
// once, but the old set's "~" appears only after processEvents, because the old set is still on
// the call stack when the switch happens.
TEST(CAbsPropertyCtrl, ASetSwappedWhileItsOwnNoticeRunsGoesAfterwards) {
  DemoPaneFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.pane));
  f.View()->grab();
  DemoPropertySet* old = f.Set();
  DemoPropertySet* fresh = nullptr;
  old->onCall = [&](const DemoCall& c) {
    if (c.op != "OnCheckBoxChanged") return;
    f.pane->SwitchSet(1, [&] { return fresh = new DemoPropertySet(f.log, 1); });
  };
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, old->ch1->CheckRect().center());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(f.pane->CurrentSet(), fresh);
  EXPECT_EQ(f.pane->SourceIndex(), 1);
  EXPECT_EQ(f.Count("~"), 0) << "the old set is still on the call stack";
  QApplication::processEvents();
  EXPECT_EQ(f.Count("~"), 1);
  EXPECT_EQ(f.Count("DestroyWindow"), 1);
  // The new set works.
  f.View()->grab();
  f.log->clear();
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, fresh->ch1->CheckRect().center());
  EXPECT_EQ(f.Count("OnCheckBoxChanged"), 1);
}

// The list is moved to entry 1 before SwitchSet, as a user pick would. Because CanClose refuses,
// both the set and the selection stay as they were, and only CanClose is logged.
TEST(CAbsPropertyCtrl, ReplacementAsksTheSetAndKeepsItOnRefusal) {
  DemoPaneFixture f;
  DemoPropertySet* old = f.Set();
  old->canClose = false;
  f.log->clear();
  f.pane->SourceList()->setCurrentIndex(1);
  EXPECT_FALSE(f.pane->SwitchSet(1, [&] { return new DemoPropertySet(f.log, 1); }));
  EXPECT_EQ(f.pane->CurrentSet(), old);
  EXPECT_EQ(f.pane->SourceList()->currentIndex(), 0) << "the old entry is selected again";
  EXPECT_EQ(f.Ops(), std::vector<std::string>{"CanClose"});
  // The same index changes nothing.
  f.log->clear();
  // Switching to the index already shown returns true without asking, destroying or creating
  // anything.
  EXPECT_TRUE(f.pane->SwitchSet(0, [&] { return new DemoPropertySet(f.log, 1); }));
  EXPECT_TRUE(f.log->empty());
  // Accepted: old grid destroyed, old set deleted, then the new one is created and placed.
  old->canClose = true;
  f.log->clear();
  EXPECT_TRUE(f.pane->SwitchSet(1, [&] { return new DemoPropertySet(f.log, 1); }));
  // On acceptance the old grid goes before the old set, and only then is the new set created and
  // placed at GridRect.
  EXPECT_EQ(f.Ops(), (std::vector<std::string>{"CanClose", "DestroyWindow", "~", "Create", "SetWindowPos"}));
  EXPECT_EQ(f.Set()->grid->geometry(), f.pane->GridRect());
}

TEST(CAbsPropertyCtrl, ASetThatCannotCreateItsGridIsNotKept) {
  DemoPaneFixture f;
  f.log->clear();
  // A createResult of -1 makes the set's Create fail. SwitchSet still reports true but keeps no
  // set, so notices return 0 and layout runs without a grid.
  EXPECT_TRUE(f.pane->SwitchSet(1, [&] {
    auto* s = new DemoPropertySet(f.log, 1);
    s->createResult = -1;
    return s;
  }));
  EXPECT_EQ(f.pane->CurrentSet(), nullptr);
  EXPECT_EQ(SendWinMessage(f.pane, WM_PROP_CHECK_CHANGED, 1, 2), 0);
  f.pane->resize(200, 200);  // lays out without a set
}

// The client accepts the event itself, and no menu window becomes visible.
TEST(CAbsPropertyCtrl, ShowsNoContextMenuOfItsOwnInTheClientArea) {
  DemoPaneFixture f;
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), f.pane->Client()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(f.pane->Client(), &ev);
  EXPECT_TRUE(ev.isAccepted());
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QMenu*>(w) && w->isVisible());
}

TEST(CAbsPropertyCtrl, DestroyingThePaneDestroysTheGridThenTheSet) {
  auto log = std::make_shared<DemoLog>();
  {
    CAbsPropertyCtrl pane;
    pane.Create("属性设置", nullptr, 2);
    pane.SwitchSet(0, [&] { return new DemoPropertySet(log); });
    log->clear();
    // While the set still lives, destroying the window logs one call. The set's "~" comes last,
    // when the pane leaves scope.
    pane.DestroyWindow();
    EXPECT_EQ(log->size(), 1u);
  }
  ASSERT_GE(log->size(), 2u);
  EXPECT_EQ(log->back().op, "~");
}

// Every row kind of the demonstration set through the real pane, by keyboard.
TEST(CAbsPropertyCtrl, TheDemonstrationSetIsUsableFromTheKeyboard) {
  // The handler records any message box text, and the final check shows that no row raised one.
  RecordingMessageBoxHandler boxes;
  DemoPaneFixture f;
  DemoPropertySet* s = f.Set();
  PropertyGridCtrl* grid = s->grid;
  grid->setFocus();
  grid->SetCurSel(s->ch1);
  f.log->clear();
  QTest::keyClick(grid, Qt::Key_Space);  // check box
  EXPECT_TRUE(s->ch1->IsChecked());
  grid->SetCurSel(s->peak);
  QTest::keyClick(grid, Qt::Key_Return);  // bounded number
  ASSERT_TRUE(grid->InPlaceEdit());
  grid->InPlaceEdit()->setText("77");
  // Tab commits the value 77 and moves editing to the rate row, whose combo opens with its list
  // closed. Down then Return picks the next entry.
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Tab);  // to the rate list, opened closed
  EXPECT_EQ(s->peak->GetValue().toInt(), 77);
  ASSERT_TRUE(grid->InPlaceCombo());
  EXPECT_EQ(grid->EditingRow(), s->rate);
  QTest::keyClick(grid->InPlaceCombo(), Qt::Key_Down);
  QTest::keyClick(grid->InPlaceCombo(), Qt::Key_Return);
  EXPECT_EQ(s->rate->GetValue().toString(), "96K");
  EXPECT_EQ(f.Ops(), (std::vector<std::string>{"OnCheckBoxChanged", "OnPropertyChanged", "OnPropertyChanged"}));
  // With the properties disabled, both a check row and a list row report disabled.
  s->EnableProperties(false);
  EXPECT_FALSE(s->ch1->IsEnabled());
  EXPECT_FALSE(s->rate->IsEnabled());
  EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace

namespace {

// The pane counts OnSourceDropDown calls and refills the list there. This shows that the hook runs
// before the popup opens and that the popup shows its items.
class DropDownPane : public CAbsPropertyCtrl {
 public:
  int dropDowns = 0;
  void OnSourceDropDown() override {
    ++dropDowns;
    SourceList()->clear();
    SourceList()->addItems({"声卡", "设备A"});
  }
};

TEST(CAbsPropertyCtrl, TheListAsksThePaneBeforeItDropsDown) {
  DropDownPane pane;
  pane.Create("属性设置", nullptr, 1);
  pane.show();
  pane.SourceList()->showPopup();
  EXPECT_EQ(pane.dropDowns, 1);
  EXPECT_EQ(pane.SourceList()->count(), 2);
  pane.SourceList()->hidePopup();
}

TEST(CAbsPropertyCtrl, EnterOnADialogRowPressesItsButton) {
  DemoPaneFixture f;
  f.Set()->grid->setFocus();
  f.Set()->grid->SetCurSel(f.Set()->dialog);
  f.log->clear();
  QTest::keyClick(f.Set()->grid, Qt::Key_Return);
  EXPECT_EQ(f.Count("OnDlgButton"), 1);
}

// The set destroys its own grid while the grid's notice is running. The grid pointer reads null
// afterwards, and the posted deferred deletes are flushed while the fixture still exists.
TEST(CAbsPropertyCtrl, ASetMayDestroyItsGridInsideTheGridsNotice) {
  DemoPaneFixture f;
  f.View()->grab();
  DemoPropertySet* s = f.Set();
  s->onCall = [&](const DemoCall& c) {
    if (c.op == "OnCheckBoxChanged") CAbstProperty::DestroyGrid(s->grid);
  };
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, s->ch1->CheckRect().center());
  EXPECT_FALSE(s->grid);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
