/*
 * Drives CSimBoundedNumberSubProp through a live PropertyGridCtrl with simulated clicks and keys.
 * When an edit ends, the typed text is parsed and range-checked. A refusal shows one message box,
 * keeps the in-place editor open and sends no change notice; an accepted value is applied with one
 * notice. Message boxes go through a replaceable handler, which lets tests record texts or run
 * code while a box is "open". This checks that nested edit endings during the box apply nothing. A
 * last test checks that a sub-row's change also reports its parent row.
 */
#include "app/CSimBoundedNumberSubProp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <functional>

#include "DemoPropertySet.h"
#include "platform/MessageBox.h"

namespace {

// Records the rows of the grid's change notices.
class PropertyGridTestOwnerLite : public QObject {
 public:
  std::vector<LPARAM> rows;

 protected:
  // Every WinMessage is consumed here, but only change notices are recorded.
  bool event(QEvent* e) override {
    if (WinMessage* m = AsWinMessage(e)) {
      if (m->message() == PropertyChangedMessage()) rows.push_back(m->lParam);
      return true;
    }
    return QObject::event(e);
  }
};

struct BoundedCase {
  const char* typed;
  bool accepted;
  int value;  // afterwards (the row starts at 20)
  bool notice;
};

class BoundedRowTest : public ::testing::TestWithParam<BoundedCase> {};

void TypeAndEnter(PropertyGridCtrl* grid, PropertyGridProperty* row, const QString& text) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row->GetValueRect().center());
  ASSERT_TRUE(grid->InPlaceEdit());
  grid->InPlaceEdit()->selectAll();
  // Clearing with Backspace makes even an empty typed text a real change to the editor.
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Backspace);  // so that an empty text is typed too
  QTest::keyClicks(grid->InPlaceEdit(), text);
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
}

TEST_P(BoundedRowTest, JudgesTheTypedTextOnce) {
  const BoundedCase& c = GetParam();
  RecordingMessageBoxHandler boxes;
  DemoPaneFixture f;
  PropertyGridCtrl* grid = f.Set()->grid;
  CSimBoundedNumberSubProp* row = f.Set()->peak;
  f.log->clear();
  TypeAndEnter(grid, row, c.typed);
  EXPECT_EQ(row->GetValue().toInt(), c.value);
  EXPECT_EQ(grid->IsEditing(), !c.accepted) << "a refused text keeps the edit open";
  if (c.accepted) {
    EXPECT_TRUE(boxes.Texts().empty());
  } else {
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Value must be between 1 and 100."});
  }
  // ASSERT rather than EXPECT, so front() below is only read when a notice exists.
  ASSERT_EQ(f.Count("OnPropertyChanged"), c.notice ? 1 : 0);
  if (c.notice) {
    EXPECT_EQ(f.log->front().l, reinterpret_cast<LPARAM>(row));
  }
}

// The range is 1 to 100 inclusive and surrounding spaces are trimmed. 4294967297 (2^32 + 1) and
// -4294967295 would both wrap to 1 in 32 bits, and 2^64 + 5 to 5, all inside the range, so
// refusing them shows that no wrapping happens.
INSTANTIATE_TEST_SUITE_P(Table, BoundedRowTest,
                         ::testing::Values(BoundedCase{"0", false, 20, false}, BoundedCase{"101", false, 20, false},
                                           BoundedCase{"100", true, 100, true}, BoundedCase{"1", true, 1, true},
                                           BoundedCase{"50abc", false, 20, false},
                                           BoundedCase{" 50 ", true, 50, true}, BoundedCase{"", false, 20, false},
                                           BoundedCase{"1e99", false, 20, false}, BoundedCase{"-", false, 20, false},
                                           BoundedCase{"4294967297", false, 20, false},
                                           BoundedCase{"-4294967295", false, 20, false},
                                           BoundedCase{"18446744073709551621", false, 20, false},  // 2^64 + 5
                                           BoundedCase{"abc", false, 20, false}));

// 500 is outside the range, yet Enter with the text untouched gives no box and no notice.
TEST(BoundedRow, UnchangedTextIsAcceptedEvenOutsideTheRange) {
  RecordingMessageBoxHandler boxes;
  DemoPaneFixture f;
  CSimBoundedNumberSubProp* row = f.Set()->peak;
  row->SetValue(500);
  f.log->clear();
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, row->GetValueRect().center());
  ASSERT_TRUE(f.Set()->grid->InPlaceEdit());
  QTest::keyClick(f.Set()->grid->InPlaceEdit(), Qt::Key_Return);
  EXPECT_FALSE(f.Set()->grid->IsEditing());
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(f.log->size(), 0u);
}

// A handler that runs code while its box is "open", as a real modal box lets
// focus changes run.
class ReentrantBoxes : public MessageBoxHandler {
 public:
  // Installs itself on construction and restores the previous handler on destruction, so the
  // override lasts only for the test's scope.
  ReentrantBoxes() : m_previous(SetMessageBoxHandler(this)) {}
  ~ReentrantBoxes() override { SetMessageBoxHandler(m_previous); }
  int Show(const std::string& text, const std::string&, unsigned, void*) override {
    texts.push_back(text);
    // Runs while the box counts as shown, standing in for events a modal box lets through.
    if (whileShown) whileShown();
    return IDOK;
  }
  std::vector<std::string> texts;
  std::function<void()> whileShown;

 private:
  MessageBoxHandler* m_previous;
};

TEST(BoundedRow, EndingTheEditWhileTheMessageIsUpAppliesNothing) {
  ReentrantBoxes boxes;
  DemoPaneFixture f;
  PropertyGridCtrl* grid = f.Set()->grid;
  CSimBoundedNumberSubProp* row = f.Set()->peak;
  bool nested = true;
  boxes.whileShown = [&] {
    EXPECT_TRUE(CSimBoundedNumberSubProp::IsRangeMessageShown());
    // A nested end of the edit must return false, and it must not apply the value or show a second
    // box.
    nested = grid->EndEditItem(true);  // focus leaving the editor for the box
  };
  TypeAndEnter(grid, row, "0");
  EXPECT_FALSE(nested);
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(row->GetValue().toInt(), 20);
  EXPECT_TRUE(grid->IsEditing());
  EXPECT_FALSE(CSimBoundedNumberSubProp::IsRangeMessageShown());

  // A second bounded row ending its edit while the first one's message is up
  // ends without applying and without a second box.
  PropertyGridCtrl other;
  // This row starts at 5, and the "99" typed below is refused silently by it.
  auto* second = new CSimBoundedNumberSubProp("b", 5, "", 1, 1, 10);
  other.AddProperty(second);
  other.resize(200, 100);
  other.show();
  bool secondEnded = false;
  boxes.whileShown = [&] {
    other.EditItem(second);
    other.InPlaceEdit()->setText("99");
    secondEnded = other.EndEditItem(true);
  };
  grid->InPlaceEdit()->setText("555");
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  EXPECT_TRUE(secondEnded);
  EXPECT_EQ(second->GetValue().toInt(), 5);
  // The second text is the first row's refusal of "555"; the second row added none.
  EXPECT_EQ(boxes.texts.size(), 2u);
}

// The focus-out and the following click both end the edit, yet only one box may appear and the
// edit stays on the same row.
TEST(BoundedRow, ARefusalAsTheFocusLeavesIsShownOnce) {
  RecordingMessageBoxHandler boxes;
  DemoPaneFixture f;
  PropertyGridCtrl* grid = f.Set()->grid;
  CSimBoundedNumberSubProp* row = f.Set()->peak;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row->GetValueRect().center());
  ASSERT_TRUE(grid->InPlaceEdit());
  grid->InPlaceEdit()->setText("0");
  // A click on another row first takes the focus from the editor, then arrives.
  QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(grid->InPlaceEdit(), &out);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.Set()->rate->GetNameRect().center());
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(grid->EditingRow(), row);
  EXPECT_EQ(row->GetValue().toInt(), 20);
  // Corrected, the next click goes through.
  grid->InPlaceEdit()->setText("30");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.Set()->rate->GetNameRect().center());
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(row->GetValue().toInt(), 30);
  EXPECT_EQ(grid->GetCurSel(), f.Set()->rate);
}

TEST(BoundedRow, ASubRowAlsoReportsItsParentRow) {
  PropertyGridCtrl grid;
  PropertyGridTestOwnerLite owner;
  grid.SetOwner(&owner);
  auto* parent = new PropertyGridProperty("点", QVariant(QString("1, 2")), "", 30);
  auto* x = new CSimBoundedNumberSubProp("x", 1, "", 31, 0, 10);
  parent->AddSubItem(x);
  grid.AddProperty(parent);
  grid.resize(300, 200);
  grid.show();
  grid.EditItem(x);
  grid.InPlaceEdit()->setText("7");
  ASSERT_TRUE(grid.EndEditItem(true));
  // One notice names the edited sub-row first, then another names its parent.
  ASSERT_EQ(owner.rows.size(), 2u);
  EXPECT_EQ(owner.rows[0], reinterpret_cast<LPARAM>(x));
  EXPECT_EQ(owner.rows[1], reinterpret_cast<LPARAM>(parent));
}

}  // namespace
