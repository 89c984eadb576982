/*
 * Drives a check-box property row of the demo pane with clicks, double clicks and the space key.
 * For each act it checks whether the checked state flips, whether exactly one OnCheckBoxChanged
 * notice carries the row's data and pointer, that no editor opens, and that the box's pixels
 * change only when the state does. A case table pairs each act with an enabled row (ch1) or a
 * disabled one (locked). A second test checks that arrow keys still move the grid's selection past
 * such a row.
 */
#include "app/CCheckBoxProp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "DemoPropertySet.h"

namespace {

enum class Act { ClickBox, ClickName, DblClickBox, DblClickName, Space };

// The row starts unchecked, so toggles is both the expected IsChecked() afterwards and the
// expected count of change notices (1 or 0).
struct CheckCase {
  const char* label;
  Act act;
  bool enabled;
  bool toggles;
};

class CheckBoxRowTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckBoxRowTest, ChangesAndNotifiesExactlyAsTheUserActs) {
  const CheckCase& c = GetParam();
  DemoPaneFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.pane));
  CCheckBoxProp* row = c.enabled ? f.Set()->ch1 : f.Set()->locked;
  QWidget* view = f.View();
  f.Set()->grid->setFocus();
  f.Set()->grid->SetCurSel(row);  // the selection's colours stay the same below
  const QImage before = view->grab().toImage();  // paints: the box is where it was drawn
  const QRect box = row->CheckRect();
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(box.left(), row->GetNameRect().left() + 1);
  EXPECT_EQ(box.width(), box.height());
  const QPoint inBox = box.center();
  // A point near the right end of the name cell, far from the box, so a single click there lands
  // on the row but not on its box.
  const QPoint onName(row->GetNameRect().right() - 4, row->GetNameRect().center().y());
  // Only notices caused by the act below are counted, not those from setting up the selection.
  f.log->clear();
  switch (c.act) {
    case Act::ClickBox:
      QTest::mouseClick(view, Qt::LeftButton, {}, inBox);
      break;
    case Act::ClickName:
      QTest::mouseClick(view, Qt::LeftButton, {}, onName);
      break;
    case Act::DblClickBox:
      // Each double-click act is preceded by a single click at the same spot.
      QTest::mouseClick(view, Qt::LeftButton, {}, inBox);
      QTest::mouseDClick(view, Qt::LeftButton, {}, inBox);
      break;
    case Act::DblClickName:
      QTest::mouseClick(view, Qt::LeftButton, {}, onName);
      QTest::mouseDClick(view, Qt::LeftButton, {}, onName);
      break;
    case Act::Space:
      // The space key is sent to the grid and acts on its current row, so the selection and focus
      // are set again just before it.
      f.Set()->grid->SetCurSel(row);
      f.Set()->grid->setFocus();
      QTest::keyClick(f.Set()->grid, Qt::Key_Space);
      break;
  }
  EXPECT_EQ(row->IsChecked(), c.toggles);
  // An ASSERT, so front() below is never read from an empty log when a toggle was expected but
  // nothing was logged.
  ASSERT_EQ(f.Count("OnCheckBoxChanged"), c.toggles ? 1 : 0);
  if (c.toggles) {
    EXPECT_EQ(f.log->front().w, static_cast<WPARAM>(row->GetData()));
    EXPECT_EQ(f.log->front().l, reinterpret_cast<LPARAM>(row));
  }
  EXPECT_FALSE(f.Set()->grid->IsEditing()) << "a check-box row never opens an editor";
  // What is drawn in the box follows the state.
  const QImage after = view->grab().toImage();
  // The box is cropped from both grabs; for example, DisabledClickBox expects identical crops and
  // ClickBox differing ones.
  EXPECT_EQ(before.copy(box) != after.copy(box), c.toggles);
}

// A single click on the name does nothing, but a double click on it toggles the box; on the locked
// row every act leaves the state as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckBoxRowTest,
    ::testing::Values(CheckCase{"ClickBox", Act::ClickBox, true, true},
                      CheckCase{"ClickName", Act::ClickName, true, false},
                      CheckCase{"DblClickBox", Act::DblClickBox, true, true},
                      CheckCase{"DblClickName", Act::DblClickName, true, true},
                      CheckCase{"Space", Act::Space, true, true},
                      CheckCase{"DisabledClickBox", Act::ClickBox, false, false},
                      CheckCase{"DisabledDblClickBox", Act::DblClickBox, false, false},
                      CheckCase{"DisabledDblClickName", Act::DblClickName, false, false},
                      CheckCase{"DisabledSpace", Act::Space, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CheckBoxRow, ArrowKeysStillMoveTheSelection) {
  DemoPaneFixture f;
  PropertyGridCtrl* grid = f.Set()->grid;
  grid->SetCurSel(f.Set()->ch1);
  grid->setFocus();
  // Down from ch1 must land on locked, so these two rows are adjacent in the grid.
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->GetCurSel(), f.Set()->locked);
  QTest::keyClick(grid, Qt::Key_A);  // taken by the row, no editor
  EXPECT_FALSE(grid->IsEditing());
}

}  // namespace
