#pragma once
// Drives a property grid row and a pane's source list as a user does: the
// row is brought into view, then clicked, typed into or picked from with
// real mouse and key events.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "app/CCheckBoxProp.h"
#include "framework/PropertyGrid.h"

namespace griddriver {

// Lays the rows out (their rectangles are set while painting) and scrolls
// the row into view.
inline void Show(PropertyGridCtrl* grid, PropertyGridProperty* row) {
  (void)grid->viewport()->grab();
  grid->SetCurSel(row);
  (void)grid->viewport()->grab();
}

// Clicks a check row's box.
inline void ClickCheck(PropertyGridCtrl* grid, PropertyGridProperty* row) {
  auto* box = dynamic_cast<CCheckBoxProp*>(row);
  ASSERT_TRUE(box);
  Show(grid, row);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box->CheckRect().center());
}

// Clicks the row's value, types the text over it and presses Enter.
inline void Type(PropertyGridCtrl* grid, PropertyGridProperty* row, const QString& text) {
  ASSERT_TRUE(row && row->IsVisible());
  Show(grid, row);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row->GetValueRect().center());
  QLineEdit* edit = grid->InPlaceEdit();
  ASSERT_TRUE(edit) << row->GetName().toStdString();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);  // so that an empty text is typed too
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
  if (grid->IsEditing()) QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Escape);
}

// Opens the row's list with its button and picks the option with the arrow
// keys and Enter.
inline void Choose(PropertyGridCtrl* grid, PropertyGridProperty* row, const QString& option) {
  ASSERT_TRUE(row && row->IsVisible());
  Show(grid, row);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row->GetButtonRect().center());
  QComboBox* combo = grid->InPlaceCombo();
  ASSERT_TRUE(combo) << row->GetName().toStdString();
  const int to = combo->findText(option);
  ASSERT_GE(to, 0) << option.toStdString();
  if (!combo->view()->isVisible()) combo->showPopup();
  for (int i = 0; i < 64 && combo->view()->currentIndex().row() != to; ++i)
    QTest::keyClick(combo->view(), combo->view()->currentIndex().row() < to ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(combo->view(), Qt::Key_Return);
}

// Drops a pane's source list down and picks the entry with the keys.
inline void ChooseInList(QComboBox* list, const QString& name) {
  list->setFocus();
  list->showPopup();
  QAbstractItemView* view = list->view();
  const int target = list->findText(name);
  ASSERT_GE(target, 0) << name.toStdString();
  for (int i = 0; i < 64 && view->currentIndex().row() != target; ++i)
    QTest::keyClick(view, view->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Return);
  QApplication::processEvents();
}

// A text typed into a bounded number row of range [min, max], and whether the
// row takes it (then as `value`).
struct TypedNumber {
  std::string text;
  bool taken;
  int value;
};
// The texts a bounded number row is tried with: what is not one whole number
// within the range is refused; a number in range with spaces around it and
// each bound are taken (`inside` lies strictly within the range).
inline std::vector<TypedNumber> BoundedRowTexts(int min, int max, int inside) {
  auto number = [](int64_t v) { return std::to_string(v); };
  return {{"abc", false, 0},
          {"", false, 0},
          {"1e99", false, 0},
          {"12abc", false, 0},
          {"-", false, 0},
          {"+", false, 0},
          {number(int64_t{min} - 1), false, 0},
          {number(int64_t{max} + 1), false, 0},
          {" " + number(inside) + " ", true, inside},
          {number(min), true, min},
          {number(max), true, max}};
}
// The range message of a bounded number row.
inline std::string RangeMessage(int min, int max) {
  return "Value must be between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}

}  // namespace griddriver
