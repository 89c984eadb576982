/*
 * Tests drive a PropertyGridCtrl through real mouse and key events on its viewport and in-place
 * editors, then check row values, layout rectangles, painted pixels and the change notices the
 * grid sends its owner. The fixture builds one group holding a text row, a number row, a
 * non-editable list row and a read-only row, owned by a PropertyGridTestOwner that records each
 * window message. Tests count PropertyChangedMessage notices and can run code inside a notice
 * through owner.handler. ProbeRow counts how often the grid calls its row hooks. The last test
 * deletes rows in several ways, then paints, hit-tests and walks the keys over the remaining rows.
 */
#include "framework/PropertyGrid.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "PropertyGridTestOwner.h"

namespace {

// A row that counts its hooks.
class ProbeRow : public PropertyGridProperty {
 public:
  using PropertyGridProperty::PropertyGridProperty;
  // One counter per overridden hook. Tests read them to show that the grid called each hook
  // exactly as many times as expected, and in which order relative to the change notice.
  int clicks = 0, dblclks = 0, combos = 0, selects = 0;
  bool OnClickName(const QPoint&) override {
    ++clicks;
    return true;
  }
  bool OnDblClk(const QPoint&) override {
    ++dblclks;
    return true;
  }
  // Runs each time the grid builds the drop-down for this row, so opening the list once must leave
  // combos at 1.
  void OnBeforeComboCreate() override { ++combos; }
  void OnSelectCombo() override { ++selects; }
};

// Each test gets a fresh, shown grid with the same five rows: the group plus four children, with
// data values 1 to 4.
class PropertyGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = new PropertyGridCtrl();
    grid->SetOwner(&owner);
    // This control ID comes back as the wParam of every change notice;
    // TypedTextIsAppliedOnEnterAndNotifiesOnce expects 7.
    grid->SetDlgCtrlID(7);
    grid->EnableHeaderCtrl(true, "属性", "值");
    grid->EnableDescriptionArea(true);
    grid->SetVSDotNetLook(true);
    // With this on, a value that differs from its original value is drawn bold, which
    // PaintsDisabledValuesGreyAndModifiedValuesBold measures in pixels.
    grid->MarkModifiedProperties(true);
    group = new PropertyGridProperty("通道属性");
    // The last argument is the row's data value; FindItemByData looks rows up by it, for example 3
    // finds the list row.
    text = new PropertyGridProperty("名字", QVariant(QString("abc")), "名字的说明", 1);
    number = new PropertyGridProperty("频率", QVariant(1000), "设置频率", 2);
    list = new ProbeRow("波形", QVariant(QString("正弦波")), "选择波形", 3);
    list->AddOption("正弦波");
    list->AddOption("矩形波");
    list->AddOption("白噪声");
    // With options and no free editing, clicking the value opens a combo that is not editable, as
    // ListRowOffersItsOptionsAndAppliesTheChoiceOnce checks.
    list->AllowEdit(false);
    // No options and no editing, so clicking this value opens no editor at all.
    fixed = new PropertyGridProperty("位数", QVariant(QString("16")), "位数", 4);
    fixed->AllowEdit(false);
    group->AddSubItem(text);
    group->AddSubItem(number);
    group->AddSubItem(list);
    group->AddSubItem(fixed);
    grid->AddProperty(group);
    grid->resize(400, 300);
    grid->show();
    // Row rectangles and mouse positions are only meaningful once the window is on screen, so
    // every test waits for exposure first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
  }
  // Only the grid is deleted here; the rows added to it are not deleted separately.
  void TearDown() override { delete grid; }

  // Aims 20 pixels left of the value rectangle's centre. For a value rectangle spanning x 200 to
  // 399, QRect::center gives x 299, so the click lands at x 279.
  QPoint ValuePoint(PropertyGridProperty* p) { return p->GetValueRect().center() - QPoint(20, 0); }
  void ClickValue(PropertyGridProperty* p) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, ValuePoint(p)); }

  // The grid stores a pointer to this owner in SetUp, so every notice in a test lands in
  // owner.messages.
  PropertyGridTestOwner owner;
  PropertyGridCtrl* grid = nullptr;
  PropertyGridProperty* group = nullptr;
  PropertyGridProperty* text = nullptr;
  PropertyGridProperty* number = nullptr;
  ProbeRow* list = nullptr;
  PropertyGridProperty* fixed = nullptr;
};

TEST_F(PropertyGridTest, LaysOutHeaderRowsAndDescription) {
  EXPECT_EQ(grid->HeaderTexts(), (QStringList{"属性", "值"}));
  EXPECT_FALSE(grid->HeaderRect().isEmpty());
  EXPECT_FALSE(grid->DescriptionRect().isEmpty());
  // The group plus its four children, all expanded, gives 5 rows.
  ASSERT_EQ(grid->VisibleRows().size(), 5u);
  // Rows follow each other, names left of the values.
  EXPECT_EQ(text->GetRect().top(), group->GetRect().bottom() + 1);
  EXPECT_LT(text->GetNameRect().right(), text->GetValueRect().left());
  // HitTest maps a viewport point back to the row under it.
  EXPECT_EQ(grid->HitTest(number->GetValueRect().center()), number);
  // The list row has a drop button and the plain text row has none.
  EXPECT_FALSE(list->GetButtonRect().isEmpty());
  EXPECT_TRUE(text->GetButtonRect().isEmpty());
  EXPECT_EQ(grid->FindItemByData(3), list);
}

TEST_F(PropertyGridTest, TypedTextIsAppliedOnEnterAndNotifiesOnce) {
  ClickValue(text);
  ASSERT_TRUE(grid->InPlaceEdit());
  grid->InPlaceEdit()->selectAll();
  QTest::keyClicks(grid->InPlaceEdit(), "xyz");
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(text->GetValue().toString(), "xyz");
  EXPECT_TRUE(text->IsModified());
  // Exactly one notice for one commit.
  ASSERT_EQ(owner.Count(PropertyChangedMessage()), 1);
  // wParam carries the control ID set in SetUp, and lParam carries the pointer to the changed row.
  EXPECT_EQ(owner.messages[0].wParam, 7u);
  EXPECT_EQ(owner.messages[0].lParam, reinterpret_cast<LPARAM>(text));
  // After the commit, focus is back on the grid rather than on a leftover editor.
  EXPECT_TRUE(grid->hasFocus());
}

TEST_F(PropertyGridTest, EscapeCancelsAndUnchangedTextSendsNothing) {
  ClickValue(text);
  ASSERT_TRUE(grid->InPlaceEdit());
  QTest::keyClicks(grid->InPlaceEdit(), "zzz");
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Escape);
  EXPECT_EQ(text->GetValue().toString(), "abc");
  ClickValue(text);
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  // Escape restores "abc" and sends nothing. Committing unchanged text with Return sends no
  // message of any kind either, so the whole list stays empty.
  EXPECT_EQ(owner.messages.size(), 0u);
}

TEST_F(PropertyGridTest, NumberRowRefusesWhatIsNotANumber) {
  struct Case {
    const char* typed;
    bool accepted;
    int value;
  };
  // Text is rejected, and so is 99999999999 because it exceeds int range. Both leave the editor
  // open with 1000 kept. " 42Hz" is accepted as 42, so leading space and trailing letters after
  // the digits are tolerated. A minus sign gives -5.
  const Case cases[] = {{"abc", false, 1000}, {"99999999999", false, 1000}, {" 42Hz", true, 42}, {"-5", true, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Resets the value each round, so a case that is wrongly accepted cannot affect the next case.
    number->SetValue(1000);
    ClickValue(number);
    ASSERT_TRUE(grid->InPlaceEdit());
    grid->InPlaceEdit()->setText(c.typed);
    QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
    // A rejected entry keeps the editor open, so IsEditing is the reverse of accepted.
    EXPECT_EQ(grid->IsEditing(), !c.accepted);
    EXPECT_EQ(number->GetValue().toInt(), c.value);
    // Accepted text is stored as an int, not as the typed string.
    EXPECT_EQ(number->GetValue().typeId(), QMetaType::Int);
    // Closes whatever editor is still open, which only happens after a rejected case, before the
    // next click.
    grid->EndEditItem(false);
  }
}

TEST_F(PropertyGridTest, SpinStepsInsideItsRange) {
  // Range 0 to 1001 from the value 1000: the first Up gives 1001, and the second Up stays at 1001
  // because stepping stops at the maximum.
  number->EnableSpinControl(true, 0, 1001);
  ClickValue(number);
  ASSERT_TRUE(grid->InPlaceEdit());
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Up);
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Up);
  EXPECT_EQ(grid->InPlaceEdit()->text(), "1001");
  // The spin buttons step too.
  auto* down = grid->InPlaceEdit()->findChild<QAction*>("spinDown");
  ASSERT_TRUE(down);
  down->trigger();
  EXPECT_EQ(grid->InPlaceEdit()->text(), "1000");
  down->trigger();
  // Two down steps from 1001 give 999, and Return commits that.
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  EXPECT_EQ(number->GetValue().toInt(), 999);
}

TEST_F(PropertyGridTest, ASpinRowThatCannotBeTypedIntoStillSteps) {
  auto* width = new PropertyGridProperty("线宽", QVariant(1), "设置线的宽度", 6);
  width->AllowEdit(false);
  width->EnableSpinControl(true, 0, 5);
  group->AddSubItem(width);
  ClickValue(width);
  ASSERT_TRUE(grid->InPlaceEdit());
  // A spin row without editing opens a read-only line edit, so typed characters are ignored but
  // arrow keys still step.
  EXPECT_TRUE(grid->InPlaceEdit()->isReadOnly());
  QTest::keyClicks(grid->InPlaceEdit(), "9");
  EXPECT_EQ(grid->InPlaceEdit()->text(), "1");
  // Six Up presses from 1 reach the maximum 5 after four presses; the remaining two are held at 5.
  for (int i = 0; i < 6; ++i) QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Up);
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  EXPECT_EQ(width->GetValue().toInt(), 5);
  // Only the single commit notifies, not each step.
  EXPECT_EQ(owner.Count(PropertyChangedMessage()), 1);
}

TEST_F(PropertyGridTest, TabCommitsAndMovesToTheNextEditableRow) {
  ClickValue(text);
  grid->InPlaceEdit()->setText("t1");
  // Tab commits the current edit first and then opens the editor on the next editable row; Backtab
  // goes back the same way.
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Tab);
  EXPECT_EQ(text->GetValue().toString(), "t1");
  EXPECT_EQ(grid->EditingRow(), number);
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Backtab);
  EXPECT_EQ(grid->EditingRow(), text);
}

TEST_F(PropertyGridTest, KeyboardSelectsEditsAndFolds) {
  grid->setFocus();
  grid->SetCurSel(group);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->GetCurSel(), text);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->GetCurSel(), number);
  // Typing on a selected row starts its edit with that character.
  QTest::keyClick(grid, Qt::Key_5);
  ASSERT_TRUE(grid->InPlaceEdit());
  EXPECT_EQ(grid->InPlaceEdit()->text(), "5");
  QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  EXPECT_EQ(number->GetValue().toInt(), 5);
  // Left on a child row moves the selection to its group, and Left on an expanded group collapses
  // it.
  QTest::keyClick(grid, Qt::Key_Left);  // to the group
  EXPECT_EQ(grid->GetCurSel(), group);
  QTest::keyClick(grid, Qt::Key_Left);  // collapse
  EXPECT_FALSE(group->IsExpanded());
  // Collapsed children get an empty rectangle and drop out of VisibleRows, leaving only the group.
  EXPECT_TRUE(text->GetRect().isEmpty());
  EXPECT_EQ(grid->VisibleRows().size(), 1u);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_FALSE(text->GetRect().isEmpty());
}

TEST_F(PropertyGridTest, GroupFoldsByItsBoxAndByDoubleClick) {
  // A single click on the expand box toggles the group, and a double-click on the group name
  // toggles it back.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, group->GetExpandBoxRect().center());
  EXPECT_FALSE(group->IsExpanded());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, group->GetNameRect().center());
  EXPECT_TRUE(group->IsExpanded());
}

TEST_F(PropertyGridTest, ReadOnlyAndDisabledRowsOpenNoEditor) {
  // A read-only row without options opens nothing, and neither does a disabled row.
  ClickValue(fixed);
  EXPECT_FALSE(grid->IsEditing());
  number->Enable(false);
  ClickValue(number);
  EXPECT_FALSE(grid->IsEditing());
  // The list row's button opens its combo even though the row itself cannot be typed into.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, list->GetButtonRect().center());
  EXPECT_TRUE(grid->IsEditing());
}

TEST_F(PropertyGridTest, ListRowOffersItsOptionsAndAppliesTheChoiceOnce) {
  // The handler runs while the notice is being delivered, so it sees selects still at 0 only if
  // the grid sends the notice before calling OnSelectCombo.
  owner.handler = [&](WinMessage&) {
    EXPECT_EQ(list->selects, 0) << "the change notice comes before the selection hook";
    return LRESULT(0);
  };
  ClickValue(list);
  EXPECT_EQ(list->combos, 1);
  QComboBox* combo = grid->InPlaceCombo();
  ASSERT_TRUE(combo);
  EXPECT_FALSE(combo->isEditable());
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), "正弦波");
  // The list opens already dropped down, showing the current value first.
  EXPECT_TRUE(combo->view()->isVisible());
  // Choose the third entry in the open list.
  QAbstractItemView* view = combo->view();
  // From the first option, two Down presses reach the third option, and Return commits it.
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(list->GetValue().toString(), "白噪声");
  EXPECT_EQ(owner.Count(PropertyChangedMessage()), 1);
  EXPECT_EQ(list->selects, 1);
  // Choosing closes the editor, and it causes one notice and one OnSelectCombo call.
  EXPECT_FALSE(grid->IsEditing());
}

TEST_F(PropertyGridTest, ClosedListStepsWithArrowsAndAppliesOnEnter) {
  ClickValue(list);
  QComboBox* combo = grid->InPlaceCombo();
  ASSERT_TRUE(combo);
  combo->hidePopup();
  // With the popup closed, Down moves to the second option but sends nothing; only Return commits.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(owner.messages.size(), 0u) << "moving through the list is not a choice yet";
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(list->GetValue().toString(), "矩形波");
  EXPECT_EQ(owner.Count(PropertyChangedMessage()), 1);
  EXPECT_EQ(list->selects, 1);
}

TEST_F(PropertyGridTest, RowsRebuiltInsideTheirOwnNoticeAreSafe) {
  // The owner clears the grid and builds a new group inside the notice about the list row, so the
  // row that raised the notice is freed before the grid's notice call returns.
  owner.handler = [&](WinMessage&) {
    grid->RemoveAll();
    auto* g = new PropertyGridProperty("新");
    g->AddSubItem(new PropertyGridProperty("a", QVariant(1), "", 9));
    grid->AddProperty(g);
    return LRESULT(0);
  };
  ClickValue(list);
  QAbstractItemView* view = grid->InPlaceCombo()->view();
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(owner.Count(PropertyChangedMessage()), 1);
  // Only the rebuilt group remains, and its child with data 9 can be found.
  EXPECT_EQ(grid->GetPropertyCount(), 1);
  EXPECT_TRUE(grid->FindItemByData(9));
}

TEST_F(PropertyGridTest, HiddenRowsLeaveTheLayout) {
  // A hidden row gets an empty rectangle, and the next row moves up to touch the row before it.
  number->Show(false);
  EXPECT_TRUE(number->GetRect().isEmpty());
  EXPECT_EQ(list->GetRect().top(), text->GetRect().bottom() + 1);
  number->Show(true);
  EXPECT_EQ(list->GetRect().top(), number->GetRect().bottom() + 1);
}

TEST_F(PropertyGridTest, PaintsDisabledValuesGreyAndModifiedValuesBold) {
  // Grabs the viewport and scans the value rectangle shrunk by 2 pixels on each side. It returns
  // the darkest grey level and the count of pixels darker than 128. Grey text raises the first
  // number, and bold text raises the second.
  auto inkOf = [&](PropertyGridProperty* row) {
    const QImage img = grid->viewport()->grab().toImage();
    const QRect r = row->GetValueRect().adjusted(2, 2, -2, -2);
    int darkest = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ink += qGray(img.pixel(x, y)) < 128;
    return std::pair<int, int>(darkest, ink);
  };
  const auto normal = inkOf(number);
  number->Enable(false);
  const auto disabled = inkOf(number);
  EXPECT_LT(normal.first, 64);
  // Disabled ink must be at least 40 grey levels lighter. For example, a normal darkest of 30
  // requires a disabled darkest above 70.
  EXPECT_GT(disabled.first, normal.first + 40) << "a disabled value is drawn grey";
  number->Enable(true);
  // The value equals the original here, so this grab is the unmodified baseline.
  number->SetValue(1000);
  const auto plain = inkOf(number);
  number->SetOriginalValue(1);  // now differs from the original: modified
  const auto bold = inkOf(number);
  EXPECT_GT(bold.second, plain.second) << "a modified value is drawn bold";
}

TEST_F(PropertyGridTest, ColourRowChoosesFromItsMenu) {
  auto* colour = new PropertyGridColorProperty("颜色", QColor(255, 0, 255), "选择线的颜色", 5);
  colour->EnableOtherButton("其它...");
  // The automatic entry carries its own colour, 240,240,240, which becomes the row's colour when
  // chosen.
  colour->EnableAutomaticButton("默认", QColor(240, 240, 240));
  group->AddSubItem(colour);
  grid->SetCurSel(colour);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, colour->GetButtonRect().center());
  ASSERT_TRUE(colour->Menu());
  QStringList texts;
  QAction* automatic = nullptr;
  for (QAction* a : colour->Menu()->actions()) {
    texts << a->text();
    if (a->text() == "默认") automatic = a;
  }
  EXPECT_TRUE(texts.contains("其它..."));
  ASSERT_TRUE(automatic);
  automatic->trigger();
  EXPECT_EQ(colour->GetColor(), QColor(240, 240, 240));
  // After the automatic choice, the row shows the entry's label rather than a colour value.
  EXPECT_EQ(colour->FormatProperty(), "默认");
  EXPECT_EQ(owner.Count(PropertyChangedMessage()), 1);
  // The swatch shows the colour.
  const QImage img = grid->viewport()->grab().toImage();
  const QRect v = colour->GetValueRect();
  // Eight pixels into the value rectangle at mid-height lies inside the colour swatch.
  EXPECT_EQ(QColor(img.pixel(v.left() + 8, v.center().y())), QColor(240, 240, 240));
  // "其它..." opens the colour dialog; its choice is applied and reported.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, colour->GetButtonRect().center());
  ASSERT_TRUE(colour->Menu());
  for (QAction* a : colour->Menu()->actions())
    if (a->text() == "其它...") a->trigger();
  // The dialog opened by the other-colour entry is a child of the grid, so the test finds it there
  // and accepts it directly.
  auto* dialog = grid->findChild<QColorDialog*>();
  ASSERT_TRUE(dialog);
  dialog->setCurrentColor(QColor(10, 20, 30));
  dialog->accept();
  EXPECT_EQ(colour->GetColor(), QColor(10, 20, 30));
  // The dialog choice is the second change, so the count rises to 2.
  EXPECT_EQ(owner.Count(PropertyChangedMessage()), 2);
}

TEST_F(PropertyGridTest, ClicksAndDoubleClicksReachTheRowHooks) {
  auto* probe = new ProbeRow("探针", QVariant(1), "", 8);
  group->AddSubItem(probe);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, probe->GetNameRect().center());
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_EQ(grid->GetCurSel(), probe);
  // A double-click reaches a widget as press, release, double-click, release:
  // the click before it is the first press.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, probe->GetNameRect().center());
  // The double-click reaches OnDblClk once, and its leading press does not count as a second name
  // click.
  EXPECT_EQ(probe->dblclks, 1);
  EXPECT_EQ(probe->clicks, 1);
}

}  // namespace

namespace {

// Grabs the same description rectangle with no selection, then with two different rows, and
// compares the pictures.
TEST_F(PropertyGridTest, DescriptionAreaShowsTheSelectedRow) {
  grid->SetCurSel(nullptr);
  const QRect d = grid->DescriptionRect();
  const QImage empty = grid->grab(d).toImage();
  grid->SetCurSel(number);
  const QImage shown = grid->grab(d).toImage();
  EXPECT_NE(empty, shown);
  grid->SetCurSel(text);
  EXPECT_NE(grid->grab(d).toImage(), shown) << "another row, another description";
}

TEST_F(PropertyGridTest, TheColumnDividerCanBeDragged) {
  const int before = grid->GetLeftColumnWidth();
  const int y = number->GetRect().center().y();
  // Pressing exactly at the left column's width starts a divider drag.
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(before, y));
  // The move is built by hand so that it carries the held left button while the press is active.
  QMouseEvent move(QEvent::MouseMove, QPointF(before + 40, y), grid->viewport()->mapToGlobal(QPointF(before + 40, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &move);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(before + 40, y));
  // The divider follows the 40-pixel drag, values now start at the new width, and the press opened
  // no editor.
  EXPECT_EQ(grid->GetLeftColumnWidth(), before + 40);
  EXPECT_EQ(number->GetValueRect().left(), before + 40);
  EXPECT_FALSE(grid->IsEditing());
}

TEST_F(PropertyGridTest, AddingARowTwiceIsRefused) {
  // A row already in a group cannot be added again, and AddProperty on a group already in the grid
  // returns -1.
  EXPECT_FALSE(group->AddSubItem(text));
  EXPECT_EQ(grid->AddProperty(group), -1);
  auto* outer = new PropertyGridProperty("外");
  // A group cannot become its own child.
  EXPECT_FALSE(group->AddSubItem(group));
  EXPECT_TRUE(outer->AddSubItem(new PropertyGridProperty("x", QVariant(1))));
  // This group was never added to the grid, so the test deletes it.
  delete outer;
}

}  // namespace

namespace {

// After a row goes, whatever way it goes, the grid paints, hit-tests and walks
// with the keys only over rows that exist (run under AddressSanitizer, a freed
// row read by any of them fails the test).
TEST_F(PropertyGridTest, DeletedRowsLeaveNothingBehindInEveryMode) {
  // Delete goes through the grid with the case's redraw and layout flags. RemoveSubItem with true
  // has the parent delete the row. Detach unlinks the row and leaves deleting it to the caller.
  enum class Way { Delete, RemoveSubItem, Detach };
  struct Case {
    const char* what;
    Way way;
    bool subRow;
    bool redraw, adjust;
    // When set, the row is deleted from inside the owner's handler while the grid is delivering a
    // change notice about another row.
    bool inNotice;
  };
  const Case cases[] = {
      {"top-level group, layout and redraw", Way::Delete, false, true, true, false},
      {"top-level group, no layout", Way::Delete, false, true, false, false},
      {"top-level group, neither", Way::Delete, false, false, false, false},
      {"top-level group, redraw only later", Way::Delete, false, false, true, false},
      {"sub-row, layout and redraw", Way::Delete, true, true, true, false},
      {"sub-row, no layout", Way::Delete, true, true, false, false},
      {"sub-row, neither", Way::Delete, true, false, false, false},
      {"sub-row through its parent", Way::RemoveSubItem, true, true, true, false},
      {"sub-row detached and freed by its caller", Way::Detach, true, true, true, false},
      {"sub-row inside the grid's own notice, no layout", Way::Delete, true, false, false, true},
      {"top-level group inside the grid's own notice, no layout", Way::Delete, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty grid and a clean owner, then builds two groups giving 6
    // visible rows: g with three children, and tail with one.
    grid->RemoveAll();
    owner.messages.clear();
    owner.handler = nullptr;
    auto* g = new PropertyGridProperty("通道属性");
    auto* a = new PropertyGridProperty("名字", QVariant(QString("abc")), "", 1);
    auto* b = new PropertyGridProperty("频率", QVariant(1000), "", 2);
    auto* c2 = new PropertyGridProperty("相位", QVariant(0), "", 3);
    g->AddSubItem(a);
    g->AddSubItem(b);
    g->AddSubItem(c2);
    auto* tail = new PropertyGridProperty("其它");
    auto* d = new PropertyGridProperty("线宽", QVariant(1), "", 4);
    tail->AddSubItem(d);
    grid->AddProperty(g);
    grid->AddProperty(tail);
    ASSERT_EQ(grid->VisibleRows().size(), 6u);

    // Deleting the group also removes its three children, so all four belong in the gone list.
    PropertyGridProperty* victim = c.subRow ? b : g;
    std::vector<const PropertyGridProperty*> gone = {victim};
    if (!c.subRow) gone = {g, a, b, c2};
    // Taken before removal, so the later click hits where the row used to be.
    const QPoint oldSpot = victim->GetNameRect().center();
    grid->SetCurSel(victim);  // the selected row goes
    // For a sub-row, the victim is both selected and being edited when it goes.
    if (c.subRow) {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, b->GetValueRect().center());
      ASSERT_TRUE(grid->IsEditing());  // and it is being edited
    }

    auto remove = [&] {
      PropertyGridProperty* p = victim;
      switch (c.way) {
        case Way::Delete:
          EXPECT_TRUE(grid->DeleteProperty(p, c.redraw, c.adjust));
          break;
        case Way::RemoveSubItem:
          EXPECT_TRUE(g->RemoveSubItem(p, true));
          break;
        case Way::Detach:
          EXPECT_TRUE(g->RemoveSubItem(p, false));
          // Once detached, the row no longer refers to the grid, so deleting it afterwards is the
          // caller's job.
          EXPECT_EQ(p->GetGrid(), nullptr);
          delete p;
          break;
      }
    };
    // Editing d and pressing Return raises one notice, and the handler removes the victim during
    // it.
    if (c.inNotice) {
      // The owner deletes the row while the grid tells it about a change of d.
      owner.handler = [&](WinMessage&) {
        remove();
        return LRESULT(0);
      };
      grid->SetCurSel(d);
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, d->GetValueRect().center());
      ASSERT_TRUE(grid->InPlaceEdit());
      grid->InPlaceEdit()->setText("3");
      QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
      ASSERT_EQ(owner.Count(PropertyChangedMessage()), 1);
    } else {
      remove();
    }

    // No removed row may appear in VisibleRows or still be found by Contains.
    for (const PropertyGridProperty* p : gone) {
      const auto rows = grid->VisibleRows();
      EXPECT_EQ(std::count(rows.begin(), rows.end(), p), 0);
      EXPECT_FALSE(grid->Contains(p));
    }
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_NE(grid->GetCurSel(), victim);

    // Paint, click where the row was and on every row left, walk with the keys.
    EXPECT_FALSE(grid->viewport()->grab().toImage().isNull());
    // Any editor these clicks open is closed at once, so the next click starts from a plain
    // selection.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, oldSpot);
    if (grid->IsEditing()) grid->EndEditItem(false);
    for (PropertyGridProperty* p : grid->VisibleRows()) {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p->GetNameRect().center());
      if (grid->IsEditing()) grid->EndEditItem(false);
    }
    grid->setFocus();
    // Home, Down past the end, Up, End, PageUp, PageDown and Left walk the selection over every
    // remaining row.
    for (Qt::Key k : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                      Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left})
      QTest::keyClick(grid, k);
    grid->AdjustLayout();
    const auto rows = grid->VisibleRows();
    // 6 rows minus the one sub-row leaves 5. 6 minus the group and its three children leaves 2:
    // tail and d.
    EXPECT_EQ(rows.size(), c.subRow ? 5u : 2u);
    QTest::keyClick(grid, Qt::Key_Home);
    ASSERT_FALSE(rows.empty());
    // Home always selects the first remaining row.
    EXPECT_EQ(grid->GetCurSel(), rows.front());
    EXPECT_FALSE(grid->viewport()->grab().toImage().isNull());
  }
}

}  // namespace
