/*
 * Checks a pane-owned toolbar that takes its buttons' enable states from an owner pane and sends
 * its commands there, not to the main window. TestPane answers TOOLBAR_UPDATE_MESSAGE by enabling
 * kRecord according to its flag and kNewView always, and records the id of each
 * TOOLBAR_COMMAND_MESSAGE. EagerFrame counts and enables every update it receives, so a nonzero
 * count shows the frame was asked. The tests cover an explicit owner, the fallback to the parent
 * widget, a drop-down menu button and combo boxes put in place of buttons, a pane using command
 * handlers, and button pictures and texts.
 */
#include "app/CFilePropertyToolBar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "ToolBarPixels.h"
#include "app/CClassViewMenuButton.h"
#include "framework/CmdTarget.h"
#include "framework/DockPane.h"

namespace {

constexpr int kRecord = 32989;
constexpr int kNewView = 32969;

// A pane with its own command and update handlers.
class TestPane : public DockPane {
 public:
  bool recordEnabled = false;
  std::vector<int> commands;

 protected:
  // Returning true marks a message as handled. Updates carry a ToolBarCmdUI pointer in wParam, and
  // ids other than these two are left as they are; commands carry their id in wParam.
  bool OnWinMessage(WinMessage& m) override {
    if (m.message() == TOOLBAR_UPDATE_MESSAGE) {
      auto* ui = reinterpret_cast<ToolBarCmdUI*>(m.wParam);
      if (ui->id == kRecord) ui->Enable(recordEnabled);
      if (ui->id == kNewView) ui->Enable(true);
      return true;
    }
    if (m.message() == TOOLBAR_COMMAND_MESSAGE) {
      commands.push_back(static_cast<int>(m.wParam));
      return true;
    }
    return false;
  }
};

// A frame that would enable every command it is asked about.
class EagerFrame : public QMainWindow {
 public:
  int asked = 0;

 protected:
  // Every WinMessage is taken here, and updates among them are counted and enabled; all other
  // events go on to QMainWindow.
  bool event(QEvent* e) override {
    if (WinMessage* m = AsWinMessage(e)) {
      if (m->message() == TOOLBAR_UPDATE_MESSAGE) {
        ++asked;
        reinterpret_cast<ToolBarCmdUI*>(m->wParam)->Enable(true);
      }
      return true;
    }
    return QMainWindow::event(e);
  }
};

TEST(CFilePropertyToolBar, ThePanesOwnHandlerDecidesNotTheFrame) {
  EagerFrame frame;
  auto* frameBar = frame.addToolBar("标准");
  // The frame's own toolbar has an action with the same id, so an update routed to the frame would
  // enable it.
  frameBar->addAction("开始记录")->setData(kRecord);
  auto* pane = new TestPane;
  pane->Create("属性设置", &frame, 4);
  frame.addDockWidget(Qt::RightDockWidgetArea, pane);
  auto* bar = new CFilePropertyToolBar(pane->Client());
  bar->setWindowTitle("记录工具栏");
  bar->SetOwner(pane);
  bar->AddButton(kRecord, "开始记录");
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  // With recordEnabled still false, the button is disabled and asked stays 0, which shows the
  // pane's answer is the one used.
  bar->OnUpdateCmdUI();
  EXPECT_EQ(frame.asked, 0);
  ASSERT_TRUE(bar->ButtonWidget(kRecord));
  EXPECT_FALSE(bar->ButtonWidget(kRecord)->isEnabled());
  pane->recordEnabled = true;
  bar->OnUpdateCmdUI();
  EXPECT_TRUE(bar->ButtonWidget(kRecord)->isEnabled());
  // The click goes to the owner pane, which records kRecord once.
  QTest::mouseClick(bar->ButtonWidget(kRecord), Qt::LeftButton);
  EXPECT_EQ(pane->commands, std::vector<int>{kRecord});
  // Never offered among the frame's toolbars.
  std::unique_ptr<QMenu> menu(frame.createPopupMenu());
  ASSERT_TRUE(menu);
  for (QAction* a : menu->actions()) EXPECT_NE(a->text(), "记录工具栏");
  EXPECT_FALSE(bar->AllowShowOnList());
}

TEST(CFilePropertyToolBar, WithoutAnOwnerItAsksItsParent) {
  TestPane pane;
  pane.Create("p", nullptr, 1);
  // No owner is set, so updates go to the pane it is parented to, and the button follows that
  // pane's flag both ways.
  CFilePropertyToolBar bar(nullptr);
  bar.setParent(&pane);
  bar.AddButton(kRecord, "开始记录");
  pane.show();
  pane.recordEnabled = true;
  bar.OnUpdateCmdUI();
  EXPECT_TRUE(bar.FindButton(kRecord)->isEnabled());
  pane.recordEnabled = false;
  bar.OnUpdateCmdUI();
  EXPECT_FALSE(bar.FindButton(kRecord)->isEnabled());
}

TEST(CClassViewMenuButton, TurnsAButtonIntoADropDownMenu) {
  TestPane pane;
  pane.Create("p", nullptr, 1);
  auto* bar = new CFilePropertyToolBar(pane.Client());
  bar->SetOwner(&pane);
  bar->AddButton(kNewView, "新建视图");
  QMenu menu;
  // Each action carries its id as data; the third one is 32975.
  for (int id : {32973, 32974, 32975}) menu.addAction(QString::number(id))->setData(id);
  auto* button = new CClassViewMenuButton(kNewView, &menu, QIcon());
  // The menu button takes the slot of the kNewView button, and ButtonWidget returns it from then
  // on.
  ASSERT_TRUE(bar->ReplaceButton(kNewView, button));
  EXPECT_EQ(bar->ButtonWidget(kNewView), button);
  EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
  pane.show();
  bar->OnUpdateCmdUI();
  EXPECT_TRUE(button->isEnabled());
  // x = 3 lands on the main part of the split button rather than its arrow, so kNewView is sent;
  // triggering the third menu action then sends 32975.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, button->height() / 2));
  menu.actions()[2]->trigger();
  EXPECT_EQ(pane.commands, (std::vector<int>{kNewView, 32975}));
  // A default-constructed button has id -1, no menu and no icon.
  CClassViewMenuButton plain;
  EXPECT_EQ(plain.GetCommandId(), -1);
  EXPECT_EQ(plain.GetMenu(), nullptr);
  EXPECT_TRUE(plain.icon().isNull());
}

}  // namespace

TEST(CFilePropertyToolBar, APaneWithCommandHandlersGetsTheCommandThroughThem) {
  // This pane answers through registered handlers instead of TOOLBAR_* messages: the update
  // handler sets the enable state from its flag, and SendCommand runs the command handler.
  struct CmdPane : public DockPane, public CCmdTarget {
    std::vector<int> ran;
    bool enabled = false;
  } pane;
  pane.Create("p", nullptr, 1);
  pane.OnCommand(kRecord, [&] { pane.ran.push_back(kRecord); });
  pane.OnUpdateCommand(kRecord, [&](CCmdUI* ui) { ui->Enable(pane.enabled); });
  CFilePropertyToolBar bar(pane.Client());
  bar.SetOwner(&pane);
  bar.AddButton(kRecord, "开始记录");
  bar.OnUpdateCmdUI();
  EXPECT_FALSE(bar.FindButton(kRecord)->isEnabled());
  pane.enabled = true;
  bar.OnUpdateCmdUI();
  EXPECT_TRUE(bar.FindButton(kRecord)->isEnabled());
  bar.SendCommand(kRecord);
  EXPECT_EQ(pane.ran, std::vector<int>{kRecord});
}

// A pane toolbar's buttons show their commands' pictures from the program's
// table, with their texts as tool tips; a command without a picture keeps its
// text on its button, and a drop-down button put in a button's place keeps
// that button's picture and text.
TEST(CFilePropertyToolBar, ButtonsShowTheirCommandsPicturesOrTheirTexts) {
  // Of the three ids, kNoPicture has no picture in the table; the other two do.
  constexpr int kReload = 32936, kGenerate = 32909, kNoPicture = 33044;
  TestPane pane;
  pane.Create("p", nullptr, 1);
  auto* bar = new CFilePropertyToolBar(pane.Client());
  bar->SetOwner(&pane);
  QAction* reload = bar->AddButton(kReload, "刷新");
  QAction* plain = bar->AddButton(kNoPicture, "使用说明书");
  bar->AddButton(kGenerate, "生成");
  QMenu menu;
  auto* generate = new CClassViewMenuButton(kGenerate, &menu, QIcon());
  ASSERT_TRUE(bar->ReplaceButton(kGenerate, generate));
  bar->resize(300, 40);
  pane.resize(320, 80);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  const QImage drawn = bar->grab().toImage();

  EXPECT_EQ(reload->toolTip(), "刷新");
  const toolbarpixels::IconMatch m = toolbarpixels::FindIcon(bar, reload, drawn);
  EXPECT_GT(m.ink, 8);
  EXPECT_GT(m.found, 0.95);

  // Without a picture the action's icon stays null, and the button must be wider than the text's
  // advance, so the text is drawn on it.
  EXPECT_TRUE(plain->icon().isNull());
  auto* plainButton = qobject_cast<QToolButton*>(bar->ButtonWidget(kNoPicture));
  ASSERT_TRUE(plainButton);
  EXPECT_GT(plainButton->width(), QFontMetrics(plainButton->font()).horizontalAdvance("使用说明书"))
      << "the text is on the button";

  // The drop-down was built with an empty QIcon, yet it ends up with the replaced button's
  // picture, text, tool tip and the bar's icon size.
  EXPECT_FALSE(generate->icon().isNull());
  EXPECT_EQ(generate->text(), "生成");
  EXPECT_EQ(generate->toolTip(), "生成");
  EXPECT_EQ(generate->iconSize(), bar->iconSize());
}

TEST(CFilePropertyToolBar, ADropDownListInPlaceOfAButtonSendsItsIdOnEveryChoice) {
  constexpr int kChannel = 32939, kGrab = 32949;
  TestPane pane;
  pane.Create("p", nullptr, 1);
  auto* bar = new CFilePropertyToolBar(pane.Client());
  bar->SetOwner(&pane);
  bar->AddButton(kGrab, "抓帧");
  bar->AddButton(kChannel, "抓帧通道");
  // An id with no button returns nullptr and replaces nothing.
  EXPECT_EQ(bar->ReplaceWithComboBox(4711, 60, {"x"}, 0), nullptr);
  // Width 60 and initial index 2, so the list shows the third entry.
  QComboBox* list = bar->ReplaceWithComboBox(kChannel, 60, {"左通道", "右通道", "双通道"}, 2);
  ASSERT_TRUE(list);
  EXPECT_EQ(bar->FindComboBox(kChannel), list);
  EXPECT_EQ(bar->FindComboBox(kGrab), nullptr);
  EXPECT_EQ(list->width(), 60);
  EXPECT_EQ(list->currentText(), "双通道");
  // The list keeps the button's place, after "抓帧".
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->data().toInt(), kChannel);
  ASSERT_TRUE(bar->SetTextButton(kGrab, "抓帧"));
  EXPECT_EQ(qobject_cast<QToolButton*>(bar->ButtonWidget(kGrab))->toolButtonStyle(), Qt::ToolButtonTextOnly);
  // SetTextButton works only on buttons, so it fails for an id that is now a list.
  EXPECT_FALSE(bar->SetTextButton(kChannel, "x"));
  pane.resize(300, 80);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  list->setFocus();
  // Up from index 2 selects index 1, and that change sends kChannel to the pane once.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->currentText(), "右通道");
  EXPECT_EQ(pane.commands, std::vector<int>{kChannel});
  // The update pass greys a list like any button; one nobody updates keeps its state.
  bar->AddButton(kRecord, "帧数");
  // TestPane's update handler covers kRecord, so this list follows recordEnabled, while the
  // kChannel list is never updated and stays enabled.
  QComboBox* frames = bar->ReplaceWithComboBox(kRecord, 45, {"1帧", "2帧"}, 0);
  bar->OnUpdateCmdUI();
  EXPECT_FALSE(frames->isEnabled());
  EXPECT_TRUE(list->isEnabled());
  pane.recordEnabled = true;
  bar->OnUpdateCmdUI();
  EXPECT_TRUE(frames->isEnabled());
}
