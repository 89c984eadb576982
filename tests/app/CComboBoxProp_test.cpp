/*
 * Checks the demo pane's combo-box row: when its in-place combo opens, the option list is refilled
 * from the set's refill list; a choice is applied to the row before it is reported; choosing the
 * current option again reports a selection but no change; and a disabled row opens nothing. A
 * custom-dialog row's button is also checked to ask the set for its dialog.
 */
#include "app/CComboBoxProp.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include "DemoPropertySet.h"

namespace {

const QStringList kWaves{"正弦波", "正三角波", "矩形波", "上锯齿波", "下锯齿波", "白噪声", "合成"};

TEST(ComboRow, OpensWithTheOptionsTheSetRefilled) {
  DemoPaneFixture f;
  f.Set()->refill = kWaves;
  CComboBoxProp* row = f.Set()->wave;
  // Before the combo opens, the row holds a single option; the seven waves appear only through the
  // refill.
  ASSERT_EQ(row->GetOptionCount(), 1);
  f.log->clear();
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, row->GetValueRect().center());
  // Clicking the value opens the combo, and OnComboCreate carries the row pointer in wparam and 0
  // in lparam.
  ASSERT_EQ(f.Count("OnComboCreate"), 1);
  EXPECT_EQ(f.log->front().w, reinterpret_cast<WPARAM>(row));
  EXPECT_EQ(f.log->front().l, 0);
  QComboBox* combo = f.Set()->grid->InPlaceCombo();
  ASSERT_TRUE(combo);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  EXPECT_EQ(shown, kWaves);
}

TEST(ComboRow, EachChoiceIsAppliedThenReportedOnce) {
  DemoPaneFixture f;
  f.Set()->refill = kWaves;
  CComboBoxProp* row = f.Set()->wave;
  // Opens the drop-down with the row's button, moves down from the current option the given number
  // of times, and confirms with Return.
  auto choose = [&](int downs) {
    QTest::mouseClick(f.View(), Qt::LeftButton, {}, row->GetButtonRect().center());
    QComboBox* combo = f.Set()->grid->InPlaceCombo();
    ASSERT_TRUE(combo);
    ASSERT_TRUE(combo->view()->isVisible());
    for (int i = 0; i < downs; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
  };
  f.log->clear();
  // Two steps down from index 0 reach index 2 of kWaves.
  choose(2);
  EXPECT_EQ(row->GetValue().toString(), "矩形波");
  EXPECT_EQ(f.Ops(), (std::vector<std::string>{"OnComboCreate", "OnPropertyChanged", "OnComboSelect"}));
  EXPECT_EQ(f.log->back().w, 0u);
  EXPECT_EQ(f.log->back().l, reinterpret_cast<LPARAM>(row));
  // The same option again: a choice, but no change.
  f.log->clear();
  // Zero steps confirms the option just chosen, so OnPropertyChanged is not sent.
  choose(0);
  EXPECT_EQ(f.Ops(), (std::vector<std::string>{"OnComboCreate", "OnComboSelect"}));
}

TEST(ComboRow, DisabledRowOpensNothing) {
  DemoPaneFixture f;
  f.Set()->wave->Enable(false);
  f.log->clear();
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, f.Set()->wave->GetButtonRect().center());
  EXPECT_FALSE(f.Set()->grid->IsEditing());
  // An empty log means no notice at all, not even OnComboCreate.
  EXPECT_EQ(f.log->size(), 0u);
}

TEST(CustomDlgRow, ItsButtonAsksTheSetForTheDialog) {
  DemoPaneFixture f;
  CCustomDlgProp* row = f.Set()->dialog;
  // The row is made current before its button's rectangle is checked and clicked.
  f.Set()->grid->SetCurSel(row);
  ASSERT_FALSE(row->GetButtonRect().isEmpty());
  f.log->clear();
  QTest::mouseClick(f.View(), Qt::LeftButton, {}, row->GetButtonRect().center());
  ASSERT_EQ(f.Count("OnDlgButton"), 1);
  EXPECT_EQ(f.log->front().w, 0u);
  EXPECT_EQ(f.log->front().l, reinterpret_cast<LPARAM>(row));
}

}  // namespace
