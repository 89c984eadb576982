// The demo settings set in its pane, driven by clicks and keys, on the real
// demo source.

#include <gtest/gtest.h>

#include <cmath>

#include "AcquisitionRig.h"
#include "platform/MessageBox.h"
#include "scope/CSbqYShiProperty.h"
#include "scope/CYsWaveDialog.h"

namespace {

using Y = CSbqYShiProperty;

// Works the demo settings set through the pane's rows with the demo source behind it, and checks
// the result in the synthesisers' waves, the source's period and block size, the blocks the host
// receives and the message boxes shown. Waves reads a synthesiser's list into Wave records of
// kind, peak, frequency and attenuation, so whole lists compare with ==. DemoRig switches the pane
// to "仿真模式" and keeps the set it then shows; each test builds its own rig, so no state carries
// between tests.
struct Wave {
  WaveKind kind;
  int32_t peak;
  uint32_t frequency;
  int32_t attenuation;
  bool operator==(const Wave&) const = default;
};

// One Wave is filled on each step and a copy pushed; the walk ends at the first negative id, so an
// empty synthesiser gives an empty list. Phase, combine mode and duty are passed null and are not
// read.
std::vector<Wave> Waves(CBasicCreatWave& s) {
  std::vector<Wave> out;
  Wave w{};
  for (int32_t id = s.GetFirstWave(&w.kind, &w.peak, &w.frequency, nullptr, &w.attenuation, nullptr, nullptr);
       id >= 0; id = s.GetNextWave(id, &w.kind, &w.peak, &w.frequency, nullptr, &w.attenuation, nullptr))
    out.push_back(w);
  return out;
}

struct DemoRig : PaneRig {
  DemoRig() {
    ChooseSource("仿真模式");
    // The set the pane shows after choosing the demo source.
    set = Current<Y>();
  }
  Y* set = nullptr;
};

TEST(CSbqYShiProperty, CH1WithTheDefaultsIsASineOfPeak300At1000HzWithTheTriggerOff) {
  RecordingMessageBoxHandler boxes;
  DemoRig rig;
  ASSERT_TRUE(rig.set);
  // The trigger is loaded with other values first, so the run's start is seen to reset it to
  // software, each, none, level 0 and delay 0.
  rig.host.trigger.Set(TriggerSoftware, TriggerLeft, TriggerRising, 7, 7);
  rig.ClickCheck(Y::kCh1);
  ASSERT_TRUE(rig.host.demo.IsCh1On());
  // The defaults: one sine of peak 300 at 1000 Hz with no attenuation, generated at 48000 Hz.
  EXPECT_EQ(Waves(rig.host.demo.Synth(1)), (std::vector<Wave>{{wavekind::Sine, 300, 1000, 0}}));
  EXPECT_EQ(rig.host.demo.Synth(1).GetSampleRate(), 48000);
  EXPECT_EQ(rig.host.demo.m_periodMs.load(), 1000);
  EXPECT_EQ(rig.host.demo.m_samplesPerBlock.load(), 10000);
  EXPECT_EQ(rig.Row(Y::kBlockLength)->GetValue().toInt(), 10000);  // the row shows what the source makes
  const TriggerSettings t = rig.host.trigger.Snapshot();
  EXPECT_EQ((std::vector<int32_t>{t.mode, t.source, t.type, t.level, t.delay}),
            (std::vector<int32_t>{TriggerSoftware, TriggerEach, TriggerNone, 0, 0}));
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"DisableCh1", "DisableCh2", "DisableCh1", "DisableCh2",
                                                      "EnableCh1"}));  // source change, then the run
  // Waits up to 3000 ms for the first block, so the source is really running when the rows are
  // checked.
  QTRY_VERIFY_WITH_TIMEOUT(rig.host.blocks > 0, 3000);
  // Rate and block length are greyed while the source runs.
  EXPECT_FALSE(rig.Row(Y::kRate)->IsEnabled());
  EXPECT_FALSE(rig.Row(Y::kBlockLength)->IsEnabled());
  // It refuses to close, and the pane stays on it.
  rig.ChooseSource("声卡");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请先关闭仿真模式！"});
  EXPECT_EQ(rig.pane->SourceList()->currentText(), "仿真模式");
  EXPECT_EQ(rig.pane->CurrentSet(), rig.set);
}

TEST(CSbqYShiProperty, FrequencyChangesReachTheRunningWaveAndHalfTheRateIsRefused) {
  RecordingMessageBoxHandler boxes;
  DemoRig rig;
  rig.Type(Y::kFrequency, "2000");  // stopped: kept for the next start
  EXPECT_EQ(Waves(rig.host.demo.Synth(1))[0].frequency, 1000u);
  rig.ClickCheck(Y::kCh1);
  EXPECT_EQ(Waves(rig.host.demo.Synth(1))[0].frequency, 2000u);
  rig.Type(Y::kFrequency, "3000");
  rig.Type(Y::kPeak, "450");
  rig.Type(Y::kAttenuation, "6");
  EXPECT_EQ(Waves(rig.host.demo.Synth(1)), (std::vector<Wave>{{wavekind::Sine, 450, 3000, 6}}));
  // 24000 is exactly half of 48000 and is refused like 30000, with the row going back to 3000;
  // 23999, just below half, is taken.
  for (const char* refused : {"24000", "30000"}) {
    boxes.Clear();
    rig.Type(Y::kFrequency, refused);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"频率应小于采样率的1/2！"}) << refused;
    EXPECT_EQ(rig.Row(Y::kFrequency)->GetValue().toInt(), 3000);
  }
  boxes.Clear();
  rig.Type(Y::kFrequency, "23999");
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(Waves(rig.host.demo.Synth(1))[0].frequency, 23999u);
  rig.Type(Y::kOffset, "40");
  // The refresh row sets the source's period directly: 50 gives m_periodMs 50, from the default
  // 1000.
  rig.Type(Y::kRefresh, "50");
  EXPECT_EQ(rig.host.demo.m_periodMs.load(), 50);
}

// Each row's effect on what the demo makes: the blocks after the change hold
// the sine the rows describe (peak 300, 1000 Hz) at the row's rate, with
// CH2's phase difference, the selected channel's offset and, when the length
// was typed while stopped, that many samples.
TEST(CSbqYShiProperty, RowsChangeTheBlocksTheDemoMakes) {
  struct Case {
    const char* what;
    const char* selected;  // the channel chosen in the grid
    int row;
    const char* typed;
    bool running;  // typed while both channels run
    int32_t rate, ch2Phase, ch1Offset, ch2Offset, length;
  };
  const Case cases[] = {
      {"rate", "CH1", Y::kRate, "20000", false, 20000, 0, 0, 0, 10000},
      {"phase difference, stopped", "CH1", Y::kPhase, "90", false, 48000, 90, 0, 0, 10000},
      {"phase difference, running", "CH1", Y::kPhase, "-45", true, 48000, -45, 0, 0, 10000},
      {"CH1 offset", "CH1", Y::kOffset, "40", true, 48000, 0, 40, 0, 10000},
      {"CH2 offset", "CH2", Y::kOffset, "25", true, 48000, 0, 0, 25, 10000},
      {"offset, stopped", "CH1", Y::kOffset, "70", false, 48000, 0, 70, 0, 10000},
      {"block length, stopped", "CH1", Y::kBlockLength, "4096", false, 48000, 0, 0, 0, 4096},
  };
  // pi computed as 4·atan(1).
  const double pi = 4 * std::atan(1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoRig rig;
    // A 20 ms period brings blocks quickly, so the wait below does not run long.
    rig.Type(Y::kRefresh, "20");
    // Choosing CH2 first makes the offset row edit CH2.
    if (QString::fromUtf8(c.selected) != "CH1") rig.Choose(Y::kChannel, c.selected);
    // Stopped cases type before the start, running ones after both channels are on.
    if (!c.running) rig.Type(c.row, c.typed);
    rig.ClickCheck(Y::kCh1);
    rig.ClickCheck(Y::kCh2);
    ASSERT_TRUE(rig.host.demo.IsCh1On() && rig.host.demo.IsCh2On());
    if (c.running) rig.Type(c.row, c.typed);
    // A block begun before the change may still arrive: wait for the one after it.
    const int seen = rig.host.blocks.load();
    QTRY_VERIFY_WITH_TIMEOUT(rig.host.blocks.load() >= seen + 2, 5000);
    for (int channel : {1, 2}) {
      // The latest block the host received for that channel.
      const TestScopeHost::Block b = rig.host.LastBlock(channel);
      const double phase = channel == 2 ? c.ch2Phase * pi / 180 : 0;
      const int32_t offset = channel == 2 ? c.ch2Offset : c.ch1Offset;
      EXPECT_EQ(b.rate, c.rate) << channel;
      ASSERT_EQ(static_cast<int32_t>(b.samples.size()), c.length) << channel;
      int wrong = 0;
      for (size_t i = 0; i < b.samples.size(); ++i) {
        // The expected sample is 300·sin(2π·1000·i/rate + phase) + offset; at rate 48000 and i =
        // 12 the angle is π/2, so CH1 with no offset expects 300.
        const double want = 300 * std::sin(2 * pi * 1000.0 * static_cast<double>(i) / c.rate + phase) + offset;
        // A sample may differ by up to 1.5, and only the first three misses per channel are
        // reported.
        if (std::fabs(b.samples[i] - want) > 1.5 && ++wrong <= 3)
          ADD_FAILURE() << "CH" << channel << " sample " << i << ": " << b.samples[i] << ", want " << want;
      }
    }
  }
}

TEST(CSbqYShiProperty, TheWaveRowShowsTheDutyRowForARectangleAndOpensTheDialogForAComposite) {
  DemoRig rig;
  std::vector<int> dialogs;
  // Stands in for showing the dialog: it counts each call and edits CH1's synthesiser as a user
  // confirming two waves would.
  Y::SetDialogRunner([&](QDialog&) {
    dialogs.push_back(1);
    // The user builds two waves for CH1 and confirms.
    rig.host.demo.EditSynth(1, [](CBasicCreatWave& s) {
      s.Clear();
      s.AddWave(wavekind::Sine, 100, 500, 0, 0, wavecombine::Base, 0.5);
      s.AddWave(wavekind::Triangle, 50, 1500, 0, 0, wavecombine::Add, 0.5);
    });
  });
  // The duty row appears only for a rectangle.
  EXPECT_FALSE(rig.Row(Y::kDuty)->IsVisible());
  rig.Choose(Y::kWave, "矩形波");
  EXPECT_TRUE(rig.Row(Y::kDuty)->IsVisible());
  rig.Type(Y::kDuty, "25");
  rig.ClickCheck(Y::kCh1);
  double duty = 0;
  rig.host.demo.Synth(1).GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &duty);
  // The typed 25 reaches the synthesiser as the fraction 0.25.
  EXPECT_DOUBLE_EQ(duty, 0.25);
  rig.Choose(Y::kWave, "合成");
  // The runner may be called after the choice returns, so the test waits up to 2000 ms for it.
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.size(), size_t{1}, 2000);
  QApplication::processEvents();
  EXPECT_EQ(rig.Row(Y::kWave)->GetValue().toString(), "合成");
  // A composite hides every single-wave row.
  for (int hidden : {Y::kPeak, Y::kFrequency, Y::kPhase, Y::kAttenuation, Y::kDuty})
    EXPECT_FALSE(rig.Row(hidden)->IsVisible()) << hidden;
  // A composite is kept when CH1 starts again.
  rig.ClickCheck(Y::kCh1);
  rig.ClickCheck(Y::kCh1);
  EXPECT_EQ(Waves(rig.host.demo.Synth(1)).size(), 2u);
  // Clears the static runner so later tests cannot call this lambda, which holds references to
  // this test's locals.
  Y::SetDialogRunner(nullptr);
}

TEST(CSbqYShiProperty, SelectingCH2ShowsItsWaveAndAReturnToTheDemoAddsNoWaves) {
  DemoRig rig;
  rig.host.demo.EditSynth(2, [](CBasicCreatWave& s) {
    s.Clear();
    s.AddWave(wavekind::FallingSaw, 120, 700, 0, 3, wavecombine::Base, 0.5);
  });
  // Choosing CH2 loads CH2's single wave into the rows.
  rig.Choose(Y::kChannel, "CH2");
  EXPECT_EQ(rig.Row(Y::kWave)->GetValue().toString(), "下锯齿波");
  EXPECT_EQ(rig.Row(Y::kPeak)->GetValue().toInt(), 120);
  EXPECT_EQ(rig.Row(Y::kFrequency)->GetValue().toInt(), 700);
  EXPECT_EQ(rig.Row(Y::kAttenuation)->GetValue().toInt(), 3);
  // Leaving the demo and coming back keeps one wave in each synthesiser rather than adding
  // another.
  rig.ChooseSource("声卡");
  rig.ChooseSource("仿真模式");
  EXPECT_EQ(Waves(rig.host.demo.Synth(1)).size(), 1u);
  EXPECT_EQ(Waves(rig.host.demo.Synth(2)).size(), 1u);
}

TEST(CSbqYShiProperty, BoundedRowsRefuseValuesOutsideTheirRange) {
  DemoRig rig;
  // Each entry pairs a row and a refused input with the value the row should keep and the message
  // expected; the kept values are the defaults seen in the tests above.
  rig.ExpectRefused({
      {Y::kRate, "0", 48000, "Value must be between 1 and 9999999."},
      {Y::kBlockLength, "0", 10000, "Value must be between 1 and 9999999."},
      {Y::kPeak, "-1", 300, "Value must be between 0 and 9999999."},
      {Y::kFrequency, "10000000", 1000, "Value must be between 0 and 9999999."},
      {Y::kAttenuation, "101", 0, "Value must be between 0 and 100."},
      {Y::kPhase, "181", 0, "Value must be between -180 and 180."},
      {Y::kPhase, "-181", 0, "Value must be between -180 and 180."},
      {Y::kOffset, "-5", 0, "Value must be between 0 and 9999999."},
      {Y::kRefresh, "-1", 1000, "Value must be between 0 and 9999999."},
  });
  EXPECT_EQ(rig.host.demo.Synth(1).GetSampleRate(), 48000);
  EXPECT_EQ(rig.host.demo.m_samplesPerBlock.load(), 10000);
}

TEST(CSbqYShiProperty, NumberRowsTakeOnlyAWholeNumberInRange) {
  DemoRig rig;
  rig.ExpectOnlyWholeNumbersTaken(Y::kPeak, 0, 9999999, 1000);
  rig.ExpectOnlyWholeNumbersTaken(Y::kPhase, -180, 180, 90);
  rig.ExpectOnlyWholeNumbersTaken(Y::kAttenuation, 0, 100, 50);
}

}  // namespace
