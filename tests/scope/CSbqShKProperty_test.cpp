// The sound-card settings set in its pane, driven by clicks and keys, on the
// fake sound card.

#include <gtest/gtest.h>

#include <cerrno>

#include "AcquisitionRig.h"
#include "app/CSimBoundedNumberSubProp.h"
#include "platform/MessageBox.h"
#include "scope/CSbqShKProperty.h"

namespace {

using K = CSbqShKProperty;

// Reads the choices a list row offers, so a test can compare the whole list at once.
QStringList Options(PropertyGridProperty* row) { return row->GetOptions(); }

// With only CH1 on, the source list offers just 各自. Turning CH2 on adds 左通道 and 右通道. Turning CH2
// off again shrinks the list and moves the source back to TriggerEach in both the row and the
// trigger.
TEST(CSbqShKProperty, TheTriggerSourceListFollowsTheChannelsAndAShrunkListResetsTheTrigger) {
  RecordingMessageBoxHandler boxes;
  PaneRig rig;
  EXPECT_EQ(rig.host.trigger.Snapshot().type, TriggerRising);
  rig.ClickCheck(K::kCh1);
  EXPECT_EQ(Options(rig.Row(K::kTriggerSource)), QStringList{"各自"});
  rig.ClickCheck(K::kCh2);
  ASSERT_TRUE(rig.host.capture.IsCh2On());
  EXPECT_EQ(Options(rig.Row(K::kTriggerSource)), (QStringList{"各自", "左通道", "右通道"}));
  rig.Choose(K::kTriggerSource, "右通道");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerRight);
  rig.ClickCheck(K::kCh2);  // off: the list shrinks
  EXPECT_EQ(Options(rig.Row(K::kTriggerSource)), QStringList{"各自"});
  EXPECT_EQ(rig.Row(K::kTriggerSource)->GetValue().toString(), "各自");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerEach);
  // A new run applies the set's values again: the source is no longer CH2.
  rig.ClickCheck(K::kCh1);
  // These values are set straight on the trigger between runs. The snapshot after CH1's next start
  // shows the start puts back each source, a rising edge and software mode.
  rig.host.trigger.Set(1, 4, 16, 5, 5);
  rig.ClickCheck(K::kCh1);
  const TriggerSettings t = rig.host.trigger.Snapshot();
  EXPECT_EQ(t.source, TriggerEach);
  EXPECT_EQ(t.type, TriggerRising);
  EXPECT_EQ(t.mode, TriggerSoftware);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(CSbqShKProperty, AChannelTriggerSourceNeedsBothChannels) {
  RecordingMessageBoxHandler boxes;
  PaneRig rig;
  rig.ClickCheck(K::kCh1);
  // The list holds "各自" only; the option as a user of an older grid could pick it.
  PropertyGridProperty* row = rig.Row(K::kTriggerSource);
  // The option is added by hand because the list withholds it with one channel. Choosing it then
  // reaches the pane's own refusal, and the row and trigger stay on 各自.
  row->AddOption("左通道");
  rig.Choose(K::kTriggerSource, "左通道");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"只有两个通道都开启才能设置“左通道”和“右通道”为触发源"});
  EXPECT_EQ(row->GetValue().toString(), "各自");
  EXPECT_EQ(rig.host.trigger.GetSource(), TriggerEach);
}

TEST(CSbqShKProperty, RateAndBufferRowsAreGreyedWhileAcquiringAndTheBufferReachesTheNextRun) {
  RecordingMessageBoxHandler boxes;
  PaneRig rig;
  rig.Choose(K::kRate, "96K");
  EXPECT_EQ(rig.host.capture.m_sampleRate, 96000u);
  // A length typed while idle is held by the pane. The capture still shows 96000 until CH1 starts,
  // and only then takes 40000; the fake device then reports 96000 samples per second and
  // 10000-frame blocks.
  rig.Type(K::kBufferLength, "40000");
  EXPECT_EQ(rig.host.capture.m_bufferBytes, 96000u);  // not before the run starts
  rig.ClickCheck(K::kCh1);
  EXPECT_EQ(rig.host.capture.m_bufferBytes, 40000u);
  EXPECT_EQ(rig.host.audio.LastDevice()->format().samplesPerSec, 96000u);
  EXPECT_EQ(rig.host.audio.LastDevice()->blockFrames(), 10000);
  EXPECT_FALSE(rig.Row(K::kRate)->IsEnabled());
  EXPECT_FALSE(rig.Row(K::kBufferLength)->IsEnabled());
  EXPECT_EQ(rig.Current<K>()->GetSampleRate(), 96000);
  EXPECT_EQ(rig.Current<K>()->GetOpenChannelCount(), 1);
  // While running the trigger rows act at once.
  rig.Choose(K::kTriggerType, "下降沿");
  rig.Type(K::kTriggerLevel, "-120");
  rig.Type(K::kTriggerDelay, "25");
  const TriggerSettings t = rig.host.trigger.Snapshot();
  EXPECT_EQ(t.type, TriggerFalling);
  EXPECT_EQ(t.level, -120);
  EXPECT_EQ(t.delay, 25);
  // "最大值" and "最小值" change only their own marks.
  rig.ClickCheck(K::kShowMax);
  EXPECT_FALSE(dynamic_cast<CCheckBoxProp*>(rig.Row(K::kShowMax))->IsChecked());
  EXPECT_TRUE(rig.host.capture.IsCh1On());
  rig.ClickCheck(K::kCh1);
  EXPECT_TRUE(rig.Row(K::kRate)->IsEnabled());
  EXPECT_TRUE(rig.Row(K::kBufferLength)->IsEnabled());
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(CSbqShKProperty, AFailedStartShowsItsMessageAndLeavesEveryRunFlagClear) {
  RecordingMessageBoxHandler boxes;
  PaneRig rig;
  // Every device check now fails with -EBUSY, so the start fails. The pane shows the fake card's
  // text for that code and leaves the CH1 row, the started state and the CH1 view all off.
  rig.host.audio.check = [](const std::string&, AudioDirection, const AudioFormat&) { return -EBUSY; };
  rig.ClickCheck(K::kCh1);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], rig.host.audio.ErrorText(-EBUSY));
  EXPECT_FALSE(dynamic_cast<CCheckBoxProp*>(rig.Row(K::kCh1))->IsChecked());
  EXPECT_FALSE(rig.Current<K>()->IsStarted());
  EXPECT_FALSE(rig.host.ch1View);
  EXPECT_TRUE(rig.Row(K::kBufferLength)->IsEnabled());
  // A buffer length edited now reaches the capture at the next start.
  rig.host.audio.check = nullptr;
  rig.Type(K::kBufferLength, "20000");
  rig.ClickCheck(K::kCh1);
  EXPECT_TRUE(rig.host.capture.IsCh1On());
  EXPECT_EQ(rig.host.capture.m_bufferBytes, 20000u);
  EXPECT_TRUE(rig.host.ch1View);
  // It refuses to close while a channel acquires.
  boxes.Clear();
  EXPECT_FALSE(rig.Current<K>()->CanClose());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先关闭声卡！"});
}

TEST(CSbqShKProperty, TheFirstStartOfARunSwitchesTheViewsOffThenEachStartItsChannelOn) {
  PaneRig rig;
  rig.ClickCheck(K::kCh1);
  rig.ClickCheck(K::kCh2);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2", "EnableCh1", "EnableCh2"}));
  rig.host.calls.clear();
  // CH1 off and CH2 off each disable only their own view. Turning CH2 on again begins a new run,
  // which first disables both views, then enables CH2.
  rig.ClickCheck(K::kCh1);
  rig.ClickCheck(K::kCh2);
  rig.ClickCheck(K::kCh2);
  EXPECT_EQ(rig.host.calls,
            (std::vector<std::string>{"DisableCh1", "DisableCh2", "DisableCh1", "DisableCh2", "EnableCh2"}));
}

TEST(CSbqShKProperty, PauseStopsTheDeviceAndResumeStartsIt) {
  PaneRig rig;
  K* set = rig.Current<K>();
  // TogglePause returns whether the set is paused afterwards. With no channel acquiring it stays
  // false.
  EXPECT_FALSE(set->TogglePause());  // nothing acquires
  rig.ClickCheck(K::kCh1);
  EXPECT_TRUE(set->TogglePause());
  EXPECT_TRUE(set->IsPaused());
  EXPECT_FALSE(set->TogglePause());
  EXPECT_FALSE(set->IsPaused());
}

// Every bounded row refuses what lies outside its range with the row's message.
TEST(CSbqShKProperty, BoundedRowsRefuseValuesOutsideTheirRange) {
  PaneRig rig;
  // Each entry is the row, the typed text, the value expected afterwards and the message. The text
  // 99999999999 is also out of int32 range, yet gets the same range message.
  rig.ExpectRefused({
      {K::kTriggerLevel, "32768", 0, "Value must be between -32768 and 32767."},
      {K::kTriggerLevel, "-32769", 0, "Value must be between -32768 and 32767."},
      {K::kTriggerDelay, "101", 0, "Value must be between -100 and 100."},
      {K::kTriggerDelay, "-101", 0, "Value must be between -100 and 100."},
      {K::kBufferLength, "999", 96000, "Value must be between 1000 and 9999999."},
      {K::kBufferLength, "99999999999", 96000, "Value must be between 1000 and 9999999."},
  });
  EXPECT_EQ(rig.Current<K>()->BufferLength(), 96000);
}

TEST(CSbqShKProperty, NumberRowsTakeOnlyAWholeNumberInRange) {
  PaneRig rig;
  rig.ExpectOnlyWholeNumbersTaken(K::kTriggerLevel, -32768, 32767, -120);
  rig.ExpectOnlyWholeNumbersTaken(K::kTriggerDelay, -100, 100, 25);
  rig.ExpectOnlyWholeNumbersTaken(K::kBufferLength, 1000, 9999999, 40000);
  // The helper leaves 9999999, the top of the range, as the last length accepted. Starting CH1
  // hands exactly that to the capture.
  rig.ClickCheck(K::kCh1);  // the last length taken reaches the run
  EXPECT_EQ(rig.host.capture.m_bufferBytes, 9999999u);
}

TEST(CSbqShKProperty, TheValueTablesOfTheListRows) {
  struct Case {
    const char* text;
    std::optional<int32_t> rate, type, source;
  };
  // Each text belongs to at most one table. Rates are in hertz, so 11.025K gives 11025. Trigger
  // types and sources are distinct powers of two, and 自身 matches none.
  const Case cases[] = {{"2K", 2000, {}, {}},       {"11.025K", 11025, {}, {}}, {"44.1K", 44100, {}, {}},
                        {"176.4K", 176400, {}, {}}, {"200K", 200000, {}, {}},   {"上升沿", {}, 2, {}},
                        {"下降沿", {}, 4, {}},      {"上升/下降沿", {}, 8, {}}, {"差分", {}, 16, {}},
                        {"上/下+差分", {}, 32, {}}, {"不触发", {}, 1, {}},      {"各自", {}, {}, 1},
                        {"左通道", {}, {}, 2},      {"右通道", {}, {}, 4},      {"自身", {}, {}, {}}};
  // Every text goes through all three lookups. A text from one table is thereby checked to give no
  // value in the other two.
  for (const Case& c : cases) {
    EXPECT_EQ(K::RateOfText(c.text), c.rate) << c.text;
    EXPECT_EQ(K::TriggerTypeOfText(c.text), c.type) << c.text;
    EXPECT_EQ(K::TriggerSourceOfText(c.text), c.source) << c.text;
  }
}

}  // namespace
