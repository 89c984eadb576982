// The serial-capture settings set in its pane, driven by clicks and keys, on
// the real serial capture source: the port list, the rows and what they
// change, the refusals with their messages, and the debugging dialog's
// ownership. Opening real ports is in SerialCapture_threaded_test.cpp.

#include "scope/CSbqComCapProperty.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "AcquisitionRig.h"
#include "platform/MessageBox.h"
#include "platform/SerialPortTable.h"
#include "scope/CSbqComCtrlDlg.h"

namespace {

using C = CSbqComCapProperty;

// The port names the fake lister reports.
std::vector<std::string> g_names;
// Hands each name in g_names to the callback in order and stops early once the callback returns 0.
// It always reports success. Duplicates go through unchanged, so any sorting or merging the tests
// see comes from the set itself.
bool FakePorts(ComPortFoundCallback callback, void* user) {
  for (const std::string& n : g_names)
    if (callback(user, n.c_str()) == 0) break;
  return true;
}

// Installs the fake lister before ChooseSource, so the serial set built there enumerates g_names.
// The default list is out of order and repeats a name. Clearing host.calls afterwards means later
// checks see only calls caused by the test's own actions. The destructor passes nullptr to remove
// the fake lister again.
struct SerialRig : PaneRig {
  explicit SerialRig(std::vector<std::string> names = {"COM12", "COM3", "COM3"}) {
    g_names = std::move(names);
    C::SetPortEnumerator(&FakePorts);
    ChooseSource("串口捕获");
    set = Current<C>();
    host.calls.clear();
  }
  ~SerialRig() { C::SetPortEnumerator(nullptr); }
  // The drop-down choices of the row with this id, in the order the row offers them.
  QStringList Options(int id) { return Row(id)->GetOptions(); }
  C* set = nullptr;
};

TEST(CSbqComCapProperty, OffersTheFoundPortsSortedOnceEachAndStartsOnTheFirst) {
  RecordingMessageBoxHandler boxes;
  SerialRig rig;
  ASSERT_TRUE(rig.set);
  // The ports are sorted by number, not as text, and the duplicate is merged. So "COM12", "COM3",
  // "COM3" becomes COM3, COM12, and the source starts on port 3, the first entry.
  EXPECT_EQ(rig.Options(C::kPort), (QStringList{"COM3", "COM12"}));
  EXPECT_EQ(rig.host.serial.GetPort(), 3);
  EXPECT_EQ(rig.Row(C::kPort)->GetValue().toString(), "COM3");
  EXPECT_TRUE(boxes.Texts().empty());

  // Eleven ports: the set keeps ten.
  std::vector<std::string> eleven;
  // Names arrive from COM11 down to COM1. After sorting, the ten kept are 2 through 11, so port 1
  // is the one left out.
  for (int i = 11; i >= 1; --i) eleven.push_back("COM" + std::to_string(i));
  SerialRig many(eleven);
  EXPECT_EQ(many.set->Ports(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(CSbqComCapProperty, NoPortFoundSaysSoAndOffersCom1ToCom10) {
  RecordingMessageBoxHandler boxes;
  // An empty lister gives exactly one message, under the application's title. The set then falls
  // back to COM1 to COM10 and starts the source on port 1.
  SerialRig rig(std::vector<std::string>{});
  ASSERT_TRUE(rig.set);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"自动检测串口失败！"});
  EXPECT_EQ(boxes.Boxes()[0].title, "数字存储示波器");
  EXPECT_EQ(rig.set->Ports(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(rig.host.serial.GetPort(), 1);
}

TEST(CSbqComCapProperty, RowsShowTheSourcesSettingsWithTheirChoices) {
  SerialRig rig;
  struct Expect {
    int id;
    const char* name;
    QVariant value;
    const char* description;
  };
  // The description is compared byte for byte, so its run of tabs and spaces must match exactly.
  const char* gapText = "设置两帧之间的最大时间间隔\t\t\t\t\t\t\t\t\t     超过该时间就表明没有数据了，串口返回";
  const std::vector<Expect> rows = {
      {C::kOpen, "打开串口", 0, "打开串口"},
      {C::kBaud, "波特率", "9600", "设置波特率"},
      {C::kDataBits, "数据位", 8, "设置数据位"},
      {C::kParity, "校验位", "无(NONE)", "设置校验位"},
      {C::kStopBits, "停止位", "1", "设置停止位"},
      {C::kRate, "采样率", 48000, "设置捕获数据的采样率"},
      {C::kReadSize, "捕获数据长度", 5000, "设置每次捕获数据长度\n"},
      {C::kSampleBits, "数据位数", "8", "设置捕获数据位数(高位先发)"},
      {C::kSign, "数据符号", "有符号", "设置捕获数据有无符号"},
      {C::kFrameGap, "帧时间间隔(ms)", 100, gapText},
      {C::kDialogButton, "串口", "调试窗口", "打开串口调试窗口"},
  };
  // Each row is checked by name, by its value as text and by its description. The id or name is
  // streamed into each check so a failure names its row.
  for (const Expect& e : rows) {
    PropertyGridProperty* row = rig.Row(e.id);
    ASSERT_TRUE(row) << e.id;
    EXPECT_EQ(row->GetName().toStdString(), e.name);
    EXPECT_EQ(row->GetValue().toString(), e.value.toString()) << e.name;
    EXPECT_EQ(row->GetDescription().toStdString(), e.description) << e.name;
  }
  EXPECT_EQ(rig.Options(C::kBaud),
            (QStringList{"2400", "4800", "9600", "19200", "38400", "43000", "56000", "57600", "115200"}));
  EXPECT_EQ(rig.Options(C::kParity), (QStringList{"无(NONE)", "奇校验(ODD)", "偶校验(EVEN)"}));
  EXPECT_EQ(rig.Options(C::kStopBits), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(rig.Options(C::kSampleBits), (QStringList{"8", "16", "32"}));
  EXPECT_EQ(rig.Options(C::kSign), (QStringList{"有符号", "无符号"}));
  EXPECT_EQ(rig.Row(C::kOpen)->GetParent()->GetName().toStdString(), "串口控制");
  EXPECT_EQ(rig.Row(C::kRate)->GetParent()->GetName().toStdString(), "数据属性");
  EXPECT_EQ(rig.Row(C::kDialogButton)->GetParent()->GetName().toStdString(), "调试窗口");
  // The grid's dialog control id is part of what the pane exposes.
  EXPECT_EQ(rig.Grid()->GetDlgCtrlID(), 2);
}

// Choose picks from a list row and Type edits a number row. Both must land in the source.
// "偶校验(EVEN)" reads back as parity 2, its index among NONE, ODD and EVEN. The sample rate is also
// read back through the set. The last choice shows a second change to the same row also takes
// effect.
TEST(CSbqComCapProperty, ChoicesAndTypedValuesGoIntoTheSource) {
  SerialRig rig;
  rig.Choose(C::kBaud, "43000");
  rig.Choose(C::kParity, "偶校验(EVEN)");
  rig.Choose(C::kStopBits, "2");
  rig.Choose(C::kSampleBits, "16");
  rig.Choose(C::kSign, "无符号");
  rig.Type(C::kRate, "2000");
  rig.Type(C::kReadSize, "64");
  rig.Type(C::kFrameGap, "7");
  CSbqComCapWave& s = rig.host.serial;
  EXPECT_EQ(s.GetBaudRate(), 43000);
  EXPECT_EQ(s.GetParity(), 2);
  EXPECT_EQ(s.GetStopBits(), 2);
  EXPECT_EQ(s.GetSampleBits(), 16);
  EXPECT_FALSE(s.IsSigned());
  EXPECT_EQ(s.GetSampleRate(), 2000);
  EXPECT_EQ(rig.set->GetSampleRate(), 2000);
  EXPECT_EQ(s.GetReadSize(), 64);
  EXPECT_EQ(s.GetFrameGap(), 7);
  rig.Choose(C::kBaud, "56000");
  EXPECT_EQ(s.GetBaudRate(), 56000);
}

// Typed names that are accepted set both the source's port and the row, which is rebuilt as "COM"
// plus the number, so "com5" shows as COM5. Refused names keep the last accepted port (5) and show
// one message. The cases cover 1024 accepted and 1025 refused, and refusals for zero, a missing
// number, letters, signs, inner or trailing spaces, and an overflowing number.
TEST(CSbqComCapProperty, APortIsTypedAsComAndANumberOfThePortTable) {
  SerialRig rig;
  struct Case {
    const char* typed;
    int32_t port;  // the source's port afterwards
    bool refused;
  };
  const std::vector<Case> cases = {
      {"COM7", 7, false},     {"COM12", 12, false},   {"com5", 5, false},     {"COM123", 123, false},
      {"COM1024", 1024, false}, {"COM5", 5, false},   {"COM1025", 5, true},   {"COM99999999999", 5, true},
      {"COM0", 5, true},      {"COM", 5, true},       {"COMA", 5, true},      {"COM#", 5, true},
      {"XYZ7", 5, true},      {"COM 7", 5, true},     {"COM7 ", 5, true},     {"COM-7", 5, true}};
  for (const Case& c : cases) {
    // A new recorder per case, so each case's messages are checked on their own.
    RecordingMessageBoxHandler boxes;
    rig.TypeInList(C::kPort, c.typed);
    EXPECT_EQ(rig.host.serial.GetPort(), c.port) << c.typed;
    EXPECT_EQ(rig.Row(C::kPort)->GetValue().toString().toStdString(), "COM" + std::to_string(c.port)) << c.typed;
    const std::vector<std::string> expected =
        c.refused ? std::vector<std::string>{"串口号的格式应该为“COMn”,其中n(1-99)为串口号，请确定格式正确！"}
                  : std::vector<std::string>{};
    EXPECT_EQ(boxes.Texts(), expected) << c.typed;
  }
  // After the typed cases, choosing from the list still moves the port.
  rig.Choose(C::kPort, "COM12");
  EXPECT_EQ(rig.host.serial.GetPort(), 12);
}

// Every port the list offers can be chosen from it, also those above 99.
TEST(CSbqComCapProperty, EveryPortOfTheListCanBeChosen) {
  // Names above 99 are kept and sorted numerically (3, 99, 120, 1024). Choosing any of them from
  // the list gives no message.
  SerialRig rig({"COM3", "COM120", "COM1024", "COM99"});
  ASSERT_EQ(rig.Options(C::kPort), (QStringList{"COM3", "COM99", "COM120", "COM1024"}));
  for (const int32_t port : {120, 1024, 99, 3}) {
    RecordingMessageBoxHandler boxes;
    const QString name = QStringLiteral("COM%1").arg(port);
    rig.Choose(C::kPort, name);
    EXPECT_EQ(rig.host.serial.GetPort(), port);
    EXPECT_EQ(rig.Row(C::kPort)->GetValue().toString(), name);
    EXPECT_TRUE(boxes.Texts().empty()) << port;
  }
}

// The steps run in order and each depends on the state left by the one before. Choosing 32 bits
// while unsigned is refused, and the row goes back to the width kept. Choosing unsigned while at
// 32 bits is refused, and the row stays signed.
TEST(CSbqComCapProperty, ThirtyTwoBitSamplesAreSignedOnly) {
  SerialRig rig;
  const std::string refused = "对不起32位只支持有符号数！";
  struct Step {
    int id;
    const char* choice;
    bool refused;
    const char* rowAfter;
    int32_t bits;
    bool isSigned;
  };
  const std::vector<Step> steps = {
      {C::kSign, "无符号", false, "无符号", 8, false},
      {C::kSampleBits, "32", true, "8", 8, false},  // refused: the row shows the width kept
      {C::kSampleBits, "16", false, "16", 16, false},
      {C::kSampleBits, "32", true, "16", 16, false},
      {C::kSign, "有符号", false, "有符号", 16, true},
      {C::kSampleBits, "32", false, "32", 32, true},
      {C::kSign, "无符号", true, "有符号", 32, true},
  };
  for (const Step& s : steps) {
    RecordingMessageBoxHandler boxes;
    rig.Choose(s.id, s.choice);
    EXPECT_EQ(boxes.Texts(), s.refused ? std::vector<std::string>{refused} : std::vector<std::string>{})
        << s.id << s.choice;
    EXPECT_EQ(rig.Row(s.id)->GetValue().toString().toStdString(), s.rowAfter) << s.id << s.choice;
    EXPECT_EQ(rig.host.serial.GetSampleBits(), s.bits) << s.id << s.choice;
    EXPECT_EQ(rig.host.serial.IsSigned(), s.isSigned) << s.id << s.choice;
  }
}

// COM1000 is within the accepted range but has no device behind it. The trigger is set away from
// its defaults first, to show that the failed open resets it. The recorded calls show both
// channels disabled, CH1 enabled, then both disabled again. Afterwards the open check is cleared,
// the settings stay editable, and the set can close with no open channel.
TEST(CSbqComCapProperty, APortThatDoesNotOpenIsReportedAndLeavesTheSetStopped) {
  RecordingMessageBoxHandler boxes;
  SerialRig rig({"COM1000"});  // no device node behind it
  rig.host.trigger.Set(TriggerSoftware, TriggerLeft, TriggerRising, 7, 7);
  rig.ClickCheck(C::kOpen);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"串口COM1000打开失败，请确定该串口是否存在！"});
  EXPECT_FALSE(rig.host.serial.IsOpen());
  EXPECT_FALSE(dynamic_cast<CCheckBoxProp*>(rig.Row(C::kOpen))->IsChecked());
  EXPECT_TRUE(rig.Row(C::kBaud)->IsEnabled());
  EXPECT_EQ(rig.host.calls,
            (std::vector<std::string>{"DisableCh1", "DisableCh2", "EnableCh1", "DisableCh1", "DisableCh2"}));
  const TriggerSettings t = rig.host.trigger.Snapshot();
  EXPECT_EQ((std::vector<int32_t>{t.mode, t.source, t.type, t.level, t.delay}),
            (std::vector<int32_t>{TriggerSoftware, TriggerEach, TriggerNone, 0, 0}));
  EXPECT_TRUE(rig.set->CanClose());
  EXPECT_EQ(rig.set->GetOpenChannelCount(), 0);
}

// Choosing 1.5 stop bits is accepted; the refusal comes only when opening. It gives a single
// message, no port, no CH1 view, and the stop-bit row stays editable.
TEST(CSbqComCapProperty, OneAndAHalfStopBitsAreRefusedWithOneMessage) {
  RecordingMessageBoxHandler boxes;
  SerialRig rig;
  rig.Choose(C::kStopBits, "1.5");
  rig.ClickCheck(C::kOpen);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"本机串口不支持1.5位停止位，请选择1位或2位停止位！"});
  EXPECT_FALSE(rig.host.serial.IsOpen());
  EXPECT_FALSE(dynamic_cast<CCheckBoxProp*>(rig.Row(C::kOpen))->IsChecked());
  EXPECT_FALSE(rig.host.ch1View);
  EXPECT_TRUE(rig.Row(C::kStopBits)->IsEnabled());
}

// Two clicks still leave one dialog, the pane's only child of that type. Closing deletes the
// dialog later, so the QPointer becomes null only after events run; QTRY waits up to 1000 ms. The
// source's dialog-display flag follows the dialog's life.
TEST(CSbqComCapProperty, TheDialogButtonOpensOneDialogThatTheSetDeletesWhenItCloses) {
  SerialRig rig;
  rig.ClickButton(C::kDialogButton);
  rig.ClickButton(C::kDialogButton);
  QPointer<CSbqComCtrlDlg> dialog = rig.set->Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(rig.pane->findChildren<CSbqComCtrlDlg*>().size(), 1);
  EXPECT_TRUE(rig.host.serial.GetDialogDisplay());

  dialog->close();
  QTRY_VERIFY_WITH_TIMEOUT(!dialog, 1000);
  EXPECT_EQ(rig.set->Dialog(), nullptr);
  EXPECT_FALSE(rig.host.serial.GetDialogDisplay());

  // A set that goes while its dialog is open takes the dialog with it.
  rig.ClickButton(C::kDialogButton);
  dialog = rig.set->Dialog();
  ASSERT_TRUE(dialog);
  // Switching away from serial capture removes the set. Its dialog is gone by the time
  // ChooseSource returns.
  rig.ChooseSource("仿真模式");
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(rig.host.serial.GetDialogDisplay());
}

}  // namespace
