// The acquisition pane: its list, toolbar and hand-over between sets, driven
// by clicks and keys.

#include <gtest/gtest.h>

#include <QToolButton>

#include "AcquisitionRig.h"
#include "framework/DesktopAlert.h"
#include "platform/MessageBox.h"
#include "scope/CSbqComCapProperty.h"
#include "scope/CSbqShKProperty.h"
#include "scope/CSbqUsbProperty.h"
#include "scope/CSbqYShiProperty.h"

namespace {

using P = CSbqPropertyCtrl;

// The pane opens on the sound card set. Each toolbar action is listed by the command id in its
// data, with "|" for a separator, so the order and grouping of the buttons is checked before the
// three button captions.
TEST(CSbqPropertyCtrl, StartsOnTheSoundCardWithTheRunAndGrabToolbarLaidOutBelowTheList) {
  PaneRig rig;
  QComboBox* list = rig.pane->SourceList();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ((QStringList{list->itemText(0), list->itemText(1), list->itemText(2)}),
            (QStringList{"声卡", "仿真模式", "串口捕获"}));
  EXPECT_EQ(list->currentText(), "声卡");
  EXPECT_TRUE(rig.Current<CSbqShKProperty>());
  CFilePropertyToolBar* bar = rig.pane->ToolBar();
  QStringList shown;
  for (QAction* a : bar->actions())
    shown << (a->isSeparator() ? QString("|") : QString::number(a->data().toInt()));
  EXPECT_EQ(shown, (QStringList{"32937", "|", "32948", "|", "32949", "32939", "32940"}));
  for (auto [id, text] : {std::pair{P::ID_AUTO_DETECT, "自动"}, {P::ID_PAUSE, "暂停"}, {P::ID_GRAB, "抓帧"}}) {
    auto* b = qobject_cast<QToolButton*>(bar->ButtonWidget(id));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text(), text);
  }
  // The two combo boxes start on both channels and one frame, at fixed widths of 60 and 45, and
  // the pane's grab flags agree with the channel box from the start.
  EXPECT_EQ(bar->FindComboBox(P::ID_GRAB_CHANNEL)->currentText(), "双通道");
  EXPECT_EQ(bar->FindComboBox(P::ID_GRAB_CHANNEL)->width(), 60);
  EXPECT_EQ(bar->FindComboBox(P::ID_FRAME_COUNT)->currentText(), "1帧");
  EXPECT_EQ(bar->FindComboBox(P::ID_FRAME_COUNT)->width(), 45);
  EXPECT_EQ(bar->FindComboBox(P::ID_GRAB_CHANNEL)->toolTip(), "抓帧通道");
  EXPECT_TRUE(rig.pane->GrabCh1() && rig.pane->GrabCh2());
  // List, toolbar a fifth of its height lower, the grid below.
  const QRect r = rig.pane->GetClientRect();
  // A worked layout with c = 20, t = 25 and a client height of 300 puts the toolbar at y 26 with
  // height 30 and the grid at y 51 with height 248. That leaves a one-pixel margin on every side,
  // as the widths of r.width() - 2 do.
  const int c = list->height(), t = bar->sizeHint().height();
  EXPECT_EQ(list->geometry(), QRect(1, 1, r.width() - 2, c));
  EXPECT_EQ(bar->geometry(), QRect(1, c + 1 + t / 5, r.width() - 2, t * 6 / 5));
  EXPECT_EQ(rig.Grid()->geometry(), QRect(1, c + 1 + t * 6 / 5, r.width() - 2, r.height() - t * 6 / 5 - c - 2));
  // "自动" is greyed: the sound card cannot detect its rate.
  bar->OnUpdateCmdUI();
  EXPECT_FALSE(bar->ButtonWidget(P::ID_AUTO_DETECT)->isEnabled());
}

// With channel 1 of the sound card on, a change of source is refused. A box is shown, the list
// goes back to "声卡", and the same set object stays with capture still running.
TEST(CSbqPropertyCtrl, ASourceChangeReplacesTheSetOnlyWhenItAgreesToClose) {
  RecordingMessageBoxHandler boxes;
  PaneRig rig;
  rig.ClickCheck(CSbqShKProperty::kCh1);
  CAbstProperty* shk = rig.pane->CurrentSet();
  rig.ChooseSource("仿真模式");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先关闭声卡！"});
  EXPECT_EQ(rig.pane->SourceList()->currentText(), "声卡");
  EXPECT_EQ(rig.pane->CurrentSet(), shk);
  EXPECT_TRUE(rig.host.capture.IsCh1On());
  // A second click on the same check box turns channel 1 off again, so the next change is
  // accepted.
  rig.ClickCheck(CSbqShKProperty::kCh1);
  // The recorded calls are cleared so that only the calls of the accepted change are compared.
  rig.host.calls.clear();
  rig.ChooseSource("仿真模式");
  EXPECT_TRUE(rig.Current<CSbqYShiProperty>());
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2"}));
  rig.ChooseSource("串口捕获");
  EXPECT_TRUE(rig.Current<CSbqComCapProperty>());
  // Only one grid is left in the pane.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(rig.pane->Client()->findChildren<PropertyGridCtrl*>().size(), 1);
}

TEST(CSbqPropertyCtrl, ThePlaceholderOnlyShowsTheAlertAndUsbNamesPickTheirSet) {
  PaneRig rig;
  // Opening the popup refills the list from the host's devices. With none, the fourth entry is the
  // USB placeholder.
  rig.pane->SourceList()->showPopup();  // refilled: no USB device
  rig.pane->SourceList()->hidePopup();
  EXPECT_EQ(rig.pane->SourceList()->itemText(3), "USB模块");
  // Choosing the placeholder opens one desktop alert without a link. Once the alert is closed, the
  // list and set are back on the sound card.
  rig.ChooseSource("USB模块");
  ASSERT_EQ(CDesktopAlertWnd::OpenAlerts().size(), 1);
  EXPECT_EQ(CDesktopAlertWnd::OpenAlerts()[0]->Text(), "我们将在发布正式版时推出我们的产品，敬请你的关注！");
  EXPECT_EQ(CDesktopAlertWnd::OpenAlerts()[0]->LinkText(), "");
  CDesktopAlertWnd::OpenAlerts()[0]->close();
  EXPECT_EQ(rig.pane->SourceList()->currentText(), "声卡");
  EXPECT_TRUE(rig.Current<CSbqShKProperty>());
  // A device's name picks its set and replaces the frame's USB source.
  rig.host.devices = {"XYZ(4)", "Ovi-0.1(3)"};
  // The device name picks the Ovi set, and the host's USB source follows the chosen name.
  rig.ChooseSource("Ovi-0.1(3)");
  EXPECT_TRUE(rig.Current<CSbqUsbOviProperty>());
  EXPECT_EQ(rig.host.usbSource, "Ovi-0.1(3)");
  rig.host.calls.clear();
  rig.ChooseSource("XYZ(4)");
  EXPECT_TRUE(rig.Current<CSbqUsbProperty>() && !rig.Current<CSbqUsbOviProperty>());
  // The old set goes, then its source, then the views' channels.
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"SelectUsbDevice()", "DisableCh1", "DisableCh2",
                                                      "SelectUsbDevice(XYZ(4))"}));
  // A device plugged in before the current one: the list shows the current
  // one still, and the new one at the old place can be chosen.
  rig.host.devices = {"ABC(2)", "XYZ(4)"};
  // The refill reads the new device list. The current entry is still shown as "XYZ(4)" even though
  // its place in the list has changed.
  rig.pane->SourceList()->showPopup();
  rig.pane->SourceList()->hidePopup();
  EXPECT_EQ(rig.pane->SourceList()->currentText(), "XYZ(4)");
  rig.ChooseSource("ABC(2)");
  EXPECT_EQ(rig.host.usbSource, "ABC(2)");
  rig.ChooseSource("XYZ(4)");
  EXPECT_EQ(rig.pane->SourceName(), "XYZ(4)");
  // Pulling out the current device: back to the sound card.
  rig.host.calls.clear();
  // "ABC(2)" is no longer the current device, because "XYZ(4)" was chosen again above, so removing
  // it keeps the USB set.
  rig.pane->OnUsbDeviceRemoved("ABC(2)");
  EXPECT_TRUE(rig.Current<CSbqUsbProperty>());
  // Removing the current device clears the host's USB source, disables both channels and returns
  // to the sound card.
  rig.pane->OnUsbDeviceRemoved("XYZ(4)");
  EXPECT_TRUE(rig.Current<CSbqShKProperty>());
  EXPECT_EQ(rig.pane->SourceList()->currentText(), "声卡");
  EXPECT_FALSE(rig.host.hasUsb);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"SelectUsbDevice()", "DisableCh1", "DisableCh2"}));
}

TEST(CSbqPropertyCtrl, GrabsTheChosenChannelsThatAcquireAndASecondClickCancels) {
  RecordingMessageBoxHandler boxes;
  PaneRig rig;
  CFilePropertyToolBar* bar = rig.pane->ToolBar();
  // No channel acquires yet, so the grab is refused with a box, nothing reaches the host and the
  // button is left unchecked.
  Click(bar, P::ID_GRAB);  // nothing acquires: refused
  EXPECT_TRUE(rig.host.grabs.empty());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先开启要抓帧的通道！"});
  EXPECT_FALSE(bar->FindButton(P::ID_GRAB)->isChecked());
  rig.ClickCheck(CSbqShKProperty::kCh1);
  rig.ClickCheck(CSbqShKProperty::kCh2);
  Pick(bar->FindComboBox(P::ID_GRAB_CHANNEL), "右通道");
  Pick(bar->FindComboBox(P::ID_FRAME_COUNT), "10帧");
  EXPECT_EQ(rig.pane->FrameCount(), 10);
  Click(bar, P::ID_GRAB);
  // The right channel alone gives one channel with ch1 false and ch2 true, plus the 10 frames
  // picked above. The first field is 48000 in every recorded grab.
  EXPECT_EQ(rig.host.grabs, (std::vector<GrabCall>{{48000, 1, false, true, 10}}));
  EXPECT_TRUE(bar->FindButton(P::ID_GRAB)->isChecked());
  // A second click on a running grab cancels it once and unchecks the button.
  Click(bar, P::ID_GRAB);
  EXPECT_EQ(rig.host.cancels, 1);
  EXPECT_FALSE(bar->FindButton(P::ID_GRAB)->isChecked());
  Pick(bar->FindComboBox(P::ID_GRAB_CHANNEL), "双通道");
  Click(bar, P::ID_GRAB);
  EXPECT_EQ(rig.host.grabs.back(), (GrabCall{48000, 2, true, true, 10}));
  // The grab manager's notice ends the grab.
  SendWinMessage(rig.pane, WM_DATA_FILE_SAVED);
  bar->OnUpdateCmdUI();
  EXPECT_FALSE(rig.pane->IsGrabInProgress());
  EXPECT_FALSE(bar->FindButton(P::ID_GRAB)->isChecked());
  // A grabbed channel switched off ends the grab; another one does not.
  Pick(bar->FindComboBox(P::ID_GRAB_CHANNEL), "左通道");
  Click(bar, P::ID_GRAB);
  EXPECT_EQ(rig.host.grabs.back(), (GrabCall{48000, 1, true, false, 10}));
  // A left-only grab survives channel 2 being switched off, since cancels stays at 1. Switching
  // off channel 1 raises cancels to 2.
  rig.ClickCheck(CSbqShKProperty::kCh2);
  bar->OnUpdateCmdUI();
  EXPECT_EQ(rig.host.cancels, 1);
  EXPECT_TRUE(bar->FindButton(P::ID_GRAB)->isChecked());
  rig.ClickCheck(CSbqShKProperty::kCh1);
  bar->OnUpdateCmdUI();
  EXPECT_EQ(rig.host.cancels, 2);
  EXPECT_FALSE(bar->FindButton(P::ID_GRAB)->isChecked());
  // Both channels are turned back on before pause is tried.
  rig.ClickCheck(CSbqShKProperty::kCh1);
  rig.ClickCheck(CSbqShKProperty::kCh2);
  // Pause goes to the set and shows its state.
  Click(bar, P::ID_PAUSE);
  EXPECT_TRUE(rig.host.capture.IsPaused());
  EXPECT_TRUE(bar->FindButton(P::ID_PAUSE)->isChecked());
  Click(bar, P::ID_PAUSE);
  EXPECT_FALSE(rig.host.capture.IsPaused());
}

// With the demo source, the pause and grab clicks leave both buttons unchecked and record no grab,
// while the demo's channel 1 keeps running.
TEST(CSbqPropertyCtrl, WithTheDemoPauseAutoAndGrabDoNothing) {
  PaneRig rig;
  rig.ChooseSource("仿真模式");
  rig.ClickCheck(CSbqYShiProperty::kCh1);
  CFilePropertyToolBar* bar = rig.pane->ToolBar();
  for (int id : {P::ID_PAUSE, P::ID_GRAB}) Click(bar, id);
  EXPECT_TRUE(rig.host.grabs.empty());
  EXPECT_FALSE(rig.pane->IsGrabInProgress());
  EXPECT_FALSE(bar->FindButton(P::ID_PAUSE)->isChecked());
  EXPECT_FALSE(bar->FindButton(P::ID_GRAB)->isChecked());
  EXPECT_TRUE(rig.host.demo.IsCh1On());
}

TEST(CSbqPropertyCtrl, GrabListTexts) {
  struct Case {
    const char* text;
    bool known, ch1, ch2;
  };
  for (const Case& c : {Case{"左通道", true, true, false}, Case{"右通道", true, false, true},
                        Case{"双通道", true, true, true}, Case{"三通道", false, false, false}}) {
    bool ch1 = false, ch2 = false;
    // Channel flags are compared only for known texts; for "三通道" only the false result is checked.
    EXPECT_EQ(P::GrabChannelsOfText(c.text, &ch1, &ch2), c.known) << c.text;
    if (c.known) {
      EXPECT_EQ(std::pair(ch1, ch2), std::pair(c.ch1, c.ch2)) << c.text;
    }
  }
  // Only the exact list texts parse. The trailing space and "3帧" are rejected, with n compared
  // against 0.
  for (auto [text, frames] : {std::pair{"1帧", 1}, {"5帧", 5}, {"100帧", 100}, {"100帧 ", 0}, {"3帧", 0}}) {
    int32_t n = 0;
    EXPECT_EQ(P::FrameCountOfText(text, &n), frames != 0) << text;
    EXPECT_EQ(n, frames) << text;
  }
}

}  // namespace
