// The self-drawn controls as accessibility tools see them: found by name,
// read and changed through Qt's accessibility interfaces only.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <vector>

#include "AccessibleTree.h"
#include "DemoPropertySet.h"
#include "app/CClassViewMenuButton.h"
#include "app/CFilePropertyToolBar.h"
#include "app/CTipTreeCtrl.h"
#include "framework/DockPane.h"
#include "framework/PropertyGridAccessible.h"

namespace {

using accessibletree::DoAction;
using accessibletree::FindNamed;
using Action = QAccessibleActionInterface;

TEST(Accessibility, GridRowsAreFoundByNameReadAndChanged) {
  DemoPaneFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.pane));
  DemoPropertySet* set = f.Set();
  f.log->clear();

  // A check row: a check box with its state; its toggle reaches the set as a
  // click does.
  QAccessibleInterface* ch1 = FindNamed(f.pane, QAccessible::CheckBox, "左通道(CH1)");
  ASSERT_TRUE(ch1);
  EXPECT_TRUE(ch1->state().checkable);
  EXPECT_FALSE(ch1->state().checked);
  EXPECT_EQ(ch1->text(QAccessible::Description), "控制左通道");
  ASSERT_TRUE(DoAction(ch1, Action::toggleAction()));
  ASSERT_EQ(f.log->size(), 1u);
  EXPECT_EQ(f.log->front().op, "OnCheckBoxChanged");
  EXPECT_EQ(f.log->front().w, static_cast<WPARAM>(DemoPropertySet::kCh1));
  EXPECT_EQ(f.log->front().l, reinterpret_cast<LPARAM>(set->ch1));
  EXPECT_TRUE(set->ch1->IsChecked());
  EXPECT_TRUE(ch1->state().checked);
  EXPECT_TRUE(ch1->state().selected);

  // A disabled check row offers no toggle and never changes.
  QAccessibleInterface* ch2 = FindNamed(f.pane, QAccessible::CheckBox, "右通道(CH2)");
  ASSERT_TRUE(ch2);
  EXPECT_TRUE(ch2->state().disabled);
  EXPECT_FALSE(DoAction(ch2, Action::toggleAction()));
  ch2->actionInterface()->doAction(Action::toggleAction());
  EXPECT_FALSE(set->locked->IsChecked());
  EXPECT_EQ(f.log->size(), 1u);

  // A list row: its value, and its action opens the list.
  QAccessibleInterface* rate = FindNamed(f.pane, QAccessible::ComboBox, "采样率");
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->text(QAccessible::Value), "48K");
  EXPECT_TRUE(rate->state().hasPopup);
  ASSERT_TRUE(DoAction(rate, Action::showMenuAction()));
  ASSERT_TRUE(set->grid->InPlaceCombo());
  EXPECT_TRUE(set->grid->InPlaceCombo()->view()->isVisible());
  set->grid->EndEditItem(false);

  // A number row: "Edit" opens its editor, which the tool finds as the grid's
  // child, fills in and confirms; the set hears of the new value.
  QAccessibleInterface* peak = FindNamed(f.pane, QAccessible::Cell, "峰值");
  ASSERT_TRUE(peak);
  EXPECT_EQ(peak->text(QAccessible::Value), "20");
  EXPECT_TRUE(peak->state().editable);
  ASSERT_TRUE(DoAction(peak, PropertyGridEditAction()));
  QLineEdit* edit = set->grid->InPlaceEdit();
  ASSERT_TRUE(edit);
  QAccessibleInterface* gridIface = QAccessible::queryAccessibleInterface(set->grid.data());
  QAccessibleInterface* editor = gridIface->child(gridIface->childCount() - 1);
  ASSERT_TRUE(editor && editor->editableTextInterface());
  EXPECT_EQ(gridIface->focusChild(), editor);
  editor->editableTextInterface()->replaceText(0, static_cast<int>(edit->text().size()), "30");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(set->peak->GetValue().toInt(), 30);
  EXPECT_EQ(peak->text(QAccessible::Value), "30");
  ASSERT_FALSE(f.log->empty());
  EXPECT_EQ(f.log->back().op, "OnPropertyChanged");
  EXPECT_EQ(f.log->back().l, reinterpret_cast<LPARAM>(set->peak));

  // A group folds through its action; its rows leave the tree.
  QAccessibleInterface* group = FindNamed(f.pane, QAccessible::TreeItem, "通道控制");
  ASSERT_TRUE(group);
  EXPECT_TRUE(group->state().expanded);
  ASSERT_TRUE(DoAction(group, Action::pressAction()));
  EXPECT_TRUE(group->state().collapsed);
  EXPECT_FALSE(FindNamed(f.pane, QAccessible::CheckBox, "左通道(CH1)"));

  // The grid's children are its shown rows, in order.
  QStringList names;
  for (int i = 0; i < gridIface->childCount(); ++i) names << gridIface->child(i)->text(QAccessible::Name);
  EXPECT_EQ(names, (QStringList{"通道控制", "通道属性", "波形", "峰值", "采样率", "颜色", "位数", "串口"}));
  EXPECT_EQ(gridIface->indexOfChild(peak), 3);
}

// A tool that holds a row's interface after the set has gone finds it
// invalid; nothing reads the freed row.
TEST(Accessibility, ARowsInterfaceOutlivesItsRowSafely) {
  DemoPaneFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.pane));
  QAccessibleInterface* ch1 = FindNamed(f.pane, QAccessible::CheckBox, "左通道(CH1)");
  ASSERT_TRUE(ch1);
  const QAccessible::Id id = QAccessible::uniqueId(ch1);
  ASSERT_TRUE(f.pane->SwitchSet(1, [&] { return new DemoPropertySet(f.log, 1); }));
  QAccessibleInterface* again = QAccessible::accessibleInterface(id);
  EXPECT_TRUE(again == nullptr || !again->isValid());
  EXPECT_TRUE(FindNamed(f.pane, QAccessible::CheckBox, "左通道(CH1)")) << "the new set's row";
}

// Pane toolbar buttons that show only pictures keep their texts as names, and
// pressing one through its action sends its command.
TEST(Accessibility, PaneToolbarButtonsKeepTheirTexts) {
  struct Pane : DockPane {
    std::vector<int> commands;
    bool OnWinMessage(WinMessage& m) override {
      if (m.message() == TOOLBAR_COMMAND_MESSAGE) commands.push_back(static_cast<int>(m.wParam));
      return m.message() == TOOLBAR_COMMAND_MESSAGE || m.message() == TOOLBAR_UPDATE_MESSAGE;
    }
  } pane;
  pane.Create("数据生成", nullptr, 1);
  auto* bar = new CFilePropertyToolBar(pane.Client());
  bar->SetOwner(&pane);
  bar->AddButton(32936, "刷新");
  bar->AddButton(32909, "生成");
  QMenu menu;
  ASSERT_TRUE(bar->ReplaceButton(32909, new CClassViewMenuButton(32909, &menu, QIcon())));
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  ASSERT_FALSE(bar->FindButton(32936)->icon().isNull());
  QAccessibleInterface* reload = FindNamed(&pane, QAccessible::Button, "刷新");
  ASSERT_TRUE(reload);
  ASSERT_TRUE(DoAction(reload, Action::pressAction()));
  EXPECT_EQ(pane.commands, std::vector<int>{32936});
  QAccessibleInterface* generate = accessibletree::Find(QAccessible::queryAccessibleInterface(&pane),
                                                        [](QAccessibleInterface* i) {
                                                          return i->text(QAccessible::Name) == "生成";
                                                        });
  ASSERT_TRUE(generate);
  EXPECT_EQ(generate->object(), bar->ButtonWidget(32909));
}

// The tip tree's items are named by their texts.
TEST(Accessibility, TipTreeItemsKeepTheirTexts) {
  CTipTreeCtrl tree;
  auto* folder = new QTreeWidgetItem(&tree, QStringList{"示波器"});
  auto* group = new QTreeWidgetItem(folder, QStringList{"wav文件"});
  auto* file = new QTreeWidgetItem(group, QStringList{"20240101-120000.wav"});
  tree.SetItemData(file, new TTipItemData("文件大小 1.00KB"));
  tree.expandAll();
  tree.resize(300, 200);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  for (const char* name : {"示波器", "wav文件", "20240101-120000.wav"})
    EXPECT_TRUE(FindNamed(&tree, QAccessible::TreeItem, name)) << name;
  tree.DeleteAllItemData();
}

}  // namespace
