// The USB settings sets in the acquisition pane, driven by clicks and keys,
// with the frame's USB source on a simulated device behind a pseudo-terminal:
// the rows the device's description gives, the commands each row sends (as
// the simulator received them), the trigger rules and the run's sequencing.

#include <gtest/gtest.h>

#include <memory>

#include "AcquisitionRig.h"
#include "acquisition/CSbqUsbWave.h"
#include "acquisition/CSbqUsbWaveOvi.h"
#include "app/CCheckBoxProp.h"
#include "dsp/SbqNeichaCalCenter.h"
#include "platform/MessageBox.h"
#include "scope/CSbqUsbProperty.h"
#include "tests/acquisition/UsbSourceRig.h"

namespace {

using K = SbqUsbSet;
using Bytes = std::vector<uint8_t>;

// Drives the USB settings set through the pane while a real USB source talks to the simulated
// device, checking rows, device commands, trigger rules and the run's sequencing. UsbHost builds a
// new source each time the pane selects a device, and UsbPaneRig builds the device, the host and
// the pane in that order, then selects the device so the set appears. Commands are compared as
// whole byte frames against the simulator's log, read from an index so a check sees only what came
// after a mark. Cmd builds the full frame: 2, 0xFF, the code, the argument in four little-endian
// bytes, then 0; for example Cmd(32, 1) is {2, 0xFF, 32, 1, 0, 0, 0, 0}.
Bytes Cmd(uint8_t code, uint32_t arg = 0) {
  Bytes b = {2, 0xFF, code};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(arg >> (8 * i)));
  b.push_back(0);
  return b;
}
// Starts from Cmd(8, 4), drops its trailing 0 and appends the rate in four little-endian bytes, so
// RateCmd(10000) ends in 0x10, 0x27, 0, 0 and is one byte longer than a plain Cmd frame.
Bytes RateCmd(uint32_t rate) {
  Bytes b = Cmd(8, 4);
  b.pop_back();
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(rate >> (8 * i)));
  return b;
}
// The small device's frame is six bytes: 0xFF, the code and four zeros, with no leading 2 and no
// argument.
Bytes SmallCmd(uint8_t code) { return {0xFF, code, 0, 0, 0, 0}; }

// The rate row's options are expected to be exactly these four rates, and the min and max rate
// rows to show the first and last of them.
devsim::Config FullDevice() {
  devsim::Config c;
  c.scope.rates = {1000, 10000, 100000, 1000000};
  c.scope.depth = 1;
  return c;
}

// The frame as the sets see it, with a real USB source on the rig's device.
class UsbHost : public TestScopeHost {
 public:
  // Keeps a reference to the rig, so the rig must outlive the host; UsbPaneRig declares its device
  // before its host, so the device is built first and destroyed last.
  explicit UsbHost(SourceRig& rig) : m_rig(rig) {}
  // Releases the source in the destructor body, before the members and the TestScopeHost base are
  // destroyed.
  ~UsbHost() override { source.reset(); }
  SbqNeichaCalCenter* Interpolation() override { return &interpolation; }
  BasicUsbWave* UsbSource() override { return source.get(); }
  // Each selection drops the old source before building another, so at most one source is bound to
  // the rig's device; an empty name leaves none, and UsbSource then returns null. A small config
  // gets CSbqUsbWaveOvi, any other config gets CSbqUsbWave, and both report to the rig's sink.
  void SelectUsbDevice(const std::string& name) override {
    TestScopeHost::SelectUsbDevice(name);
    source.reset();
    if (name.empty()) return;
    if (m_rig.config.small)
      source = std::make_unique<CSbqUsbWaveOvi>(m_rig.dev.get(), &m_rig.sink, &SinkRecorder::Sink);
    else
      source = std::make_unique<CSbqUsbWave>(m_rig.dev.get(), &m_rig.sink, &SinkRecorder::Sink);
    source->SetStatusWait(5);
  }

  // Interpolation() hands out this object, so the interpolation tests read and set its flag1 and
  // flag2 directly.
  SbqNeichaCalCenter interpolation;
  std::unique_ptr<BasicUsbWave> source;

 private:
  SourceRig& m_rig;
};

// The constructor shows the pane and then chooses the device's display name as the source, which
// goes through SelectUsbDevice and builds the USB set; ready and exposed record whether the device
// was ready and the pane was shown, and each test that uses them asserts both first.
struct UsbPaneRig : PaneDriver {
  explicit UsbPaneRig(devsim::Config c) : device(c, devsim::DataConfig()), host(device) {
    // The second test reads the first 16 samples of the third message, which these limits must
    // still hold.
    device.sink.keepMessages = 64;
    device.sink.keepSamples = 16;
    ready = device.Ready();
    name = device.dev->GetDisplayName();
    host.devices = {name};
    pane = new CSbqPropertyCtrl(&host);
    pane->Create(QStringLiteral("属性设置"), nullptr, CSbqPropertyCtrl::kPaneId);
    pane->resize(320, 1000);
    pane->show();
    exposed = QTest::qWaitForWindowExposed(pane);
    ChooseSource(QString::fromStdString(name));
  }
  // The pane, and the set it holds, is deleted before the source is released; host and device then
  // go in reverse declaration order.
  ~UsbPaneRig() {
    delete pane;
    host.source.reset();
  }
  QString Text(int id) const { return Row(id)->GetValue().toString(); }
  // Casts the row to a check-box row, so it is used only on check rows.
  bool Checked(int id) const { return dynamic_cast<CCheckBoxProp*>(Row(id))->IsChecked(); }
  // The commands the device received from the index on.
  std::vector<Bytes> CommandsFrom(size_t first) {
    // Copies the whole log on each call; a first at or past its end gives an empty list.
    const auto all = device.data.Commands();
    return first < all.size() ? std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end())
                              : std::vector<Bytes>{};
  }
  // Waits until the device received a command equal to c after index first.
  bool Received(const Bytes& c, size_t first) {
    // Polls for up to 5000 ms and compares whole frames, so a command with the right code but
    // another argument does not count.
    return WaitFor([&] {
      for (const Bytes& b : CommandsFrom(first))
        if (b == c) return true;
      return false;
    }, 5000);
  }

  SourceRig device;
  UsbHost host;
  std::string name;
  bool ready = false, exposed = false;
};

TEST(CSbqUsbProperty, TheRowsShowWhatTheDeviceDescribesAndTheHardwareTriggerItOffers) {
  // Records every message box the test raises; the empty check at the end shows no choice was
  // refused.
  RecordingMessageBoxHandler boxes;
  UsbPaneRig rig(FullDevice());
  ASSERT_TRUE(rig.ready && rig.exposed);
  ASSERT_TRUE(rig.Current<CSbqUsbProperty>());
  EXPECT_EQ(rig.host.usbSource, rig.name);
  const struct {
    int id;
    const char* text;
  } rows[] = {{K::kVendor, "Tamsor电子"}, {K::kModel, "QV-Scope"},  {K::kChannelCount, "2"},
              {K::kMaxRate, "1000000"},  {K::kMinRate, "1000"},    {K::kBits, "8"},
              {K::kSign, "有符号"},       {K::kDepth, "1024×2"},   {K::kMinInput, "-5000"},
              {K::kMaxInput, "5000"},    {K::kRate, "1000000"},   {K::kProbe, "×1"},
              {K::kTriggerMode, "硬件触发"}, {K::kTriggerSource, "各自"}, {K::kTriggerType, "上升沿"}};
  // The row id is streamed on failure so the failing row is named.
  for (const auto& r : rows) EXPECT_EQ(rig.Text(r.id).toStdString(), r.text) << r.id;
  EXPECT_EQ(rig.Row(K::kRate)->GetOptions(), (QStringList{"1000", "10000", "100000", "1000000"}));
  EXPECT_EQ(rig.Row(K::kTriggerMode)->GetOptions(), (QStringList{"硬件触发", "软件触发"}));
  // The device's condition bits 1, 2 and 4; no hardware level or delay.
  EXPECT_EQ(rig.Row(K::kTriggerType)->GetOptions(), (QStringList{"不触发", "上升沿", "下降沿"}));
  EXPECT_FALSE(rig.Row(K::kTriggerLevel)->IsVisible());
  EXPECT_FALSE(rig.Row(K::kTriggerDelay)->IsVisible());
  EXPECT_EQ(rig.host.trigger.GetMode(), TriggerHardware);
  // Software trigger: the rows come from the pipeline's trigger, with every condition.
  rig.host.trigger.SetType(TriggerFalling);
  rig.host.trigger.SetLevel(-40);
  rig.Choose(K::kTriggerMode, "软件触发");
  EXPECT_EQ(rig.host.trigger.GetMode(), TriggerSoftware);
  EXPECT_EQ(rig.Text(K::kTriggerType), "下降沿");
  EXPECT_EQ(rig.Row(K::kTriggerType)->GetOptions().size(), 6);
  EXPECT_TRUE(rig.Row(K::kTriggerLevel)->IsVisible());
  EXPECT_EQ(rig.Row(K::kTriggerLevel)->GetValue().toInt(), -40);
  EXPECT_TRUE(rig.Row(K::kTriggerDelay)->IsVisible());
  // Under software trigger the choice goes straight to the pipeline's trigger, here as
  // TriggerSlope.
  rig.Choose(K::kTriggerType, "差分");
  EXPECT_EQ(rig.host.trigger.GetType(), TriggerSlope);
  rig.Choose(K::kTriggerMode, "硬件触发");
  EXPECT_EQ(rig.Row(K::kTriggerType)->GetOptions().size(), 3);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(CSbqUsbProperty, EachSettingReachesTheDeviceAsItsCommand) {
  RecordingMessageBoxHandler boxes;
  UsbPaneRig rig(FullDevice());
  ASSERT_TRUE(rig.ready && rig.exposed);
  // Ticking the fixed rate greys the rate row and unticking enables it again; it must be enabled
  // to take 10000 before fixed is ticked once more.
  rig.ClickCheck(K::kFixedRate);
  EXPECT_FALSE(rig.Row(K::kRate)->IsEnabled());
  rig.ClickCheck(K::kFixedRate);
  ASSERT_TRUE(rig.Row(K::kRate)->IsEnabled());
  rig.Choose(K::kRate, "10000");
  rig.ClickCheck(K::kFixedRate);
  rig.ClickCheck(K::kCalibration);  // before the run: goes out with it
  rig.Choose(K::kProbe, "×10");
  // Ticking CH1 starts the run, which sends the start sequence below.
  rig.ClickCheck(K::kCh1);
  ASSERT_TRUE(rig.host.source->IsRunning());
  // The expected order: the rate goes out first at the device's highest rate and later as the
  // chosen 10000, and Cmd(32, 1) carries the calibration ticked before the run.
  const std::vector<Bytes> start = {Cmd(18),    Cmd(1),  RateCmd(1000000), Cmd(24, 2), Cmd(2),
                                    Cmd(32, 1), RateCmd(10000), Cmd(2)};
  // Waits until at least eight commands are logged and compares only the first eight; anything
  // later is not checked here.
  ASSERT_TRUE(WaitFor([&] { return rig.CommandsFrom(0).size() >= start.size(); }));
  const auto log = rig.CommandsFrom(0);
  EXPECT_EQ(std::vector<Bytes>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(start.size())), start);
  // The probe multiplies the samples; the fixed rate holds.
  ASSERT_TRUE(WaitFor([&] { return rig.device.sink.Messages().size() >= 3; }));
  const SinkRecorder::Entry e = rig.device.sink.Messages()[2].entries.at(0);
  EXPECT_EQ(e.rate, 10000);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(e.samples[size_t(i)], ExpectedScopeMv(rig.device.waves, 0, i, 10000, true, 10));

  // While acquiring, settings go out between blocks.
  rig.ClickCheck(K::kCh2);
  rig.Choose(K::kTriggerSource, "右通道");
  // Both actions came before the mark, so the search starts one frame earlier, letting a Cmd(20,
  // 4) already logged as the latest command still count.
  size_t mark = rig.device.data.CommandCount();
  EXPECT_TRUE(rig.Received(Cmd(20, 4), mark - 1));
  // Each later mark is taken just before its action, so only commands sent after it count.
  mark = rig.device.data.CommandCount();
  rig.Choose(K::kTriggerType, "下降沿");
  EXPECT_TRUE(rig.Received(Cmd(24, 2), mark));
  mark = rig.device.data.CommandCount();
  rig.ClickCheck(K::kCalibration);
  EXPECT_TRUE(rig.Received(Cmd(32, 0), mark));
  mark = rig.device.data.CommandCount();
  rig.Choose(K::kTriggerMode, "软件触发");
  // Switching to software sends Cmd(24, 0) to the device and hands triggering to the pipeline.
  EXPECT_TRUE(rig.Received(Cmd(24, 0), mark));
  // Software trigger: the pipeline triggers, on the set's source.
  EXPECT_EQ(rig.host.trigger.GetMode(), TriggerSoftware);
  rig.Choose(K::kTriggerSource, "左通道");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerLeft);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(CSbqUsbProperty, TheRunSwitchesTheViewsOnceAndAChannelSourceNeedsBothChannels) {
  RecordingMessageBoxHandler boxes;
  UsbPaneRig rig(FullDevice());
  ASSERT_TRUE(rig.ready && rig.exposed);
  rig.Choose(K::kTriggerMode, "软件触发");
  rig.Choose(K::kTriggerType, "下降沿");
  rig.host.trigger.SetType(TriggerNone);  // the run's first start hands on the set's choice
  // Cleared so only the calls made by the run's start are compared.
  rig.host.calls.clear();
  rig.ClickCheck(K::kCh1);
  // The start disables both channel views and then enables CH1's.
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2", "EnableCh1"}));
  EXPECT_EQ(rig.host.trigger.GetType(), TriggerFalling);
  // With one channel on, the source row offers only "各自".
  EXPECT_EQ(rig.Row(K::kTriggerSource)->GetOptions(), QStringList{"各自"});
  // A channel source with one channel: refused, the row shows "各自".
  rig.Row(K::kTriggerSource)->AddOption("左通道");
  rig.Choose(K::kTriggerSource, "左通道");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"只有两个通道都开启才能设置“左通道”和“右通道”为触发源"});
  EXPECT_EQ(rig.Text(K::kTriggerSource), "各自");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerEach);
  rig.host.calls.clear();
  rig.ClickCheck(K::kCh2);
  // The second channel adds only its own enable, with no second round of disables.
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"EnableCh2"});
  EXPECT_EQ(rig.Current<K>()->GetOpenChannelCount(), 2);
  EXPECT_EQ(rig.Row(K::kTriggerSource)->GetOptions(), (QStringList{"各自", "左通道", "右通道"}));
  rig.Choose(K::kTriggerSource, "左通道");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerLeft);
  // The set keeps its channels: it refuses to close.
  boxes.Clear();
  // While channels are open, CanClose refuses and raises this exact box.
  EXPECT_FALSE(rig.pane->CurrentSet()->CanClose());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先USB模块！"});
  // CH2 off: the channel source no longer stands.
  rig.ClickCheck(K::kCh2);
  EXPECT_EQ(rig.Row(K::kTriggerSource)->GetOptions(), QStringList{"各自"});
  EXPECT_EQ(rig.Text(K::kTriggerSource), "各自");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerEach);
  // Unticking the last channel stops both the source and the set, and the set may then close.
  rig.ClickCheck(K::kCh1);
  EXPECT_FALSE(rig.host.source->IsRunning());
  EXPECT_FALSE(rig.Current<K>()->IsStarted());
  EXPECT_TRUE(rig.pane->CurrentSet()->CanClose());
  // A new run applies the set's choices again.
  rig.host.trigger.SetType(TriggerNone);
  rig.ClickCheck(K::kCh1);
  EXPECT_EQ(rig.host.trigger.GetType(), TriggerFalling);
}

TEST(CSbqUsbProperty, AStartTheDeviceRefusesLeavesNothingOn) {
  RecordingMessageBoxHandler boxes;
  UsbPaneRig rig(FullDevice());
  ASSERT_TRUE(rig.ready && rig.exposed);
  rig.device.data.Halt();
  rig.device.dev->RestartHandshake();  // a handshake the device no longer answers: not ready
  ASSERT_NE(rig.device.dev->GetState(), UsbStateReady);
  rig.host.calls.clear();
  rig.ClickCheck(K::kCh1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"打开失败，请确定该设备是否连接！"});
  EXPECT_EQ(boxes.Boxes().at(0).title, "数字存储示波器");
  EXPECT_FALSE(rig.Checked(K::kCh1));
  // The view is enabled as the start begins and disabled again once it fails, so CH1's view ends
  // off and its check is undone.
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2", "EnableCh1", "DisableCh1"}));
  EXPECT_FALSE(rig.host.ch1View);
  EXPECT_FALSE(rig.Current<K>()->IsStarted());
  EXPECT_TRUE(rig.pane->CurrentSet()->CanClose());
}

TEST(CSbqUsbProperty, AutomaticInterpolationGreysTheManualRow) {
  RecordingMessageBoxHandler boxes;
  UsbPaneRig rig(FullDevice());
  ASSERT_TRUE(rig.ready && rig.exposed);
  rig.ClickCheck(K::kInterpolation);
  EXPECT_TRUE(rig.host.interpolation.flag2);
  // Ticking automatic sets flag1, clears flag2 and unticks and greys the manual row.
  rig.ClickCheck(K::kAutoInterpolation);
  EXPECT_TRUE(rig.host.interpolation.flag1);
  EXPECT_FALSE(rig.host.interpolation.flag2);
  EXPECT_FALSE(rig.Row(K::kInterpolation)->IsEnabled());
  EXPECT_FALSE(rig.Checked(K::kInterpolation));
  rig.ClickCheck(K::kInterpolation);  // greyed: no change
  EXPECT_FALSE(rig.host.interpolation.flag2);
  // Unticking automatic enables the manual row again without setting flag2.
  rig.ClickCheck(K::kAutoInterpolation);
  EXPECT_FALSE(rig.host.interpolation.flag1);
  EXPECT_TRUE(rig.Row(K::kInterpolation)->IsEnabled());
}

// A set built anew shows the automatic flag in both rows, whatever the manual
// flag holds; the manual row is greyed while the automatic one is ticked.
TEST(CSbqUsbProperty, TheInterpolationRowsStartFromTheAutomaticFlag) {
  UsbPaneRig rig(FullDevice());
  ASSERT_TRUE(rig.ready && rig.exposed);
  struct Case {
    bool automatic, manual;
  };
  // The case with automatic false and manual true expects the manual row unticked, showing the
  // manual flag is not read when the set is built.
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    // Switching to the demo source drops the USB set, so the flags set next are read by a new set
    // once the device is chosen again.
    rig.ChooseSource("仿真模式");
    rig.host.interpolation.flag1 = c.automatic;
    rig.host.interpolation.flag2 = c.manual;
    rig.ChooseSource(QString::fromStdString(rig.name));
    ASSERT_TRUE(rig.Row(K::kInterpolation)) << c.automatic << c.manual;
    EXPECT_EQ(rig.Checked(K::kAutoInterpolation), c.automatic) << c.automatic << c.manual;
    EXPECT_EQ(rig.Checked(K::kInterpolation), c.automatic) << c.automatic << c.manual;
    EXPECT_EQ(rig.Row(K::kInterpolation)->IsEnabled(), !c.automatic) << c.automatic << c.manual;
  }
}

TEST(CSbqUsbOviProperty, TheSmallDeviceHasItsOwnRowsAndSixByteCommands) {
  RecordingMessageBoxHandler boxes;
  // small makes UsbHost build a CSbqUsbWaveOvi and the pane show the small device's set; the rate
  // and sign fields become the device rate and "有符号" rows.
  devsim::Config c;
  c.small = true;
  c.rate = 200000;
  c.depth = 1;
  c.isSigned = 1;
  UsbPaneRig rig(c);
  ASSERT_TRUE(rig.ready && rig.exposed);
  ASSERT_TRUE(rig.Current<CSbqUsbOviProperty>());
  const struct {
    int id;
    const char* text;
  } rows[] = {{K::kVendor, "Tamsor电子"}, {K::kModel, "Ovi-0.1"}, {K::kChannelCount, "2"},
              {K::kDeviceRate, "200000"}, {K::kBits, "8"},      {K::kSign, "有符号"},
              {K::kDepth, "1024"},        {K::kTriggerMode, "软件触发"}, {K::kTriggerSource, "各自"},
              {K::kTriggerType, "上升沿"}};
  for (const auto& r : rows) EXPECT_EQ(rig.Text(r.id).toStdString(), r.text) << r.id;
  // Rows the small set lacks are looked up as null.
  for (int absent : {K::kRate, K::kProbe, K::kCalibration, K::kAutoInterpolation, K::kMaxRate})
    EXPECT_EQ(rig.Row(absent), nullptr) << absent;
  // Six types with "不触发" last, where the full device's hardware list has it first.
  EXPECT_EQ(rig.Row(K::kTriggerType)->GetOptions(),
            (QStringList{"上升沿", "下降沿", "上升/下降沿", "差分", "上/下+差分", "不触发"}));
  // Set before the run, kept by its first start.
  rig.Choose(K::kTriggerType, "下降沿");
  rig.Type(K::kTriggerLevel, "-30");
  rig.Type(K::kTriggerDelay, "20");
  rig.ClickCheck(K::kCh1);
  ASSERT_TRUE(rig.host.source->IsRunning());
  // The run's start keeps the type, level and delay given before it, under software mode.
  const TriggerSettings t = rig.host.trigger.Snapshot();
  EXPECT_EQ(t.mode, TriggerSoftware);
  EXPECT_EQ(t.type, TriggerFalling);
  EXPECT_EQ(t.level, -30);
  EXPECT_EQ(t.delay, 20);
  // Waits for 0x14 anywhere in the log, so the slice read next holds the whole start sequence.
  ASSERT_TRUE(rig.Received(SmallCmd(0x14), 0));
  const auto log = rig.CommandsFrom(0);
  const std::vector<Bytes> start = {SmallCmd(0x80), SmallCmd(0x01), SmallCmd(0x14)};
  // (the handshake's parameter queries come before the run)
  auto first = std::find(log.begin(), log.end(), SmallCmd(0x80));
  ASSERT_NE(first, log.end());
  // At least three frames from the first 0x80 are needed for the three-frame slice below.
  ASSERT_GE(log.end() - first, 3);
  EXPECT_EQ(std::vector<Bytes>(first, first + 3), start);
  rig.ClickCheck(K::kCh2);
  rig.Choose(K::kTriggerSource, "右通道");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerRight);
  // Turning CH1 off leaves one channel, so the channel source falls back to "各自" in both the row
  // and the pipeline.
  rig.ClickCheck(K::kCh1);
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerEach);
  EXPECT_EQ(rig.Text(K::kTriggerSource), "各自");
  // With both channels off, the device is expected to have received SmallCmd(0x10).
  rig.ClickCheck(K::kCh2);
  ASSERT_TRUE(rig.Received(SmallCmd(0x10), 0));
  EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
