// The generator's settings grid driven by clicks and keys: what plays after
// each edit, the bounds of every row, the rows shown, the calibration and
// the source list.

#include <gtest/gtest.h>

#include <QComboBox>
#include <cerrno>
#include <climits>
#include <set>

#include "GeneratorGridRig.h"
#include "GridDriver.h"
#include "framework/DesktopAlert.h"
#include "framework/DialogService.h"

namespace {
// The rate the rig plays at unless it is given another, as the refusal tests show by the 96000
// they expect back.
constexpr int kRate = 96000;
// Each play step and each analysed slice is one such block.
constexpr int64_t kBlock = 24000;  // a quarter of a second at 96 kHz

// The row's value as text, as the grid shows it.
std::string Text(const PropertyGridProperty* row) { return row->GetValue().toString().toStdString(); }
}  // namespace

TEST(HsfGrid, EditsOfFrequencyPeakAndWaveformPlayFromTheNextBlock) {
  GeneratorGridRig rig;
  rig.ClickBox(CHsfShKProperty::kCh1);
  ASSERT_TRUE(rig.centre.IsPlaying(1));
  // The first two blocks are filled when CH1 starts, so the first edit can take effect only from
  // the third block on.
  ASSERT_TRUE(rig.Play(2 * kBlock));  // the two blocks filled at the start
  rig.Type(CHsfShKProperty::kFrequency, "2000");
  ASSERT_TRUE(rig.Play(kBlock));
  rig.Type(CHsfShKProperty::kPeak, "10000");
  ASSERT_TRUE(rig.Play(kBlock));
  rig.Choose(CHsfShKProperty::kWave, "矩形波");
  ASSERT_TRUE(rig.Play(kBlock));
  EXPECT_TRUE(rig.boxes.Texts().empty());

  struct Expect {
    int64_t first;
    double frequency;
    int peak;
  } blocks[] = {{0, 1000, 300}, {2 * kBlock, 2000, 300}, {3 * kBlock, 2000, 10000}};
  for (const Expect& e : blocks) {
    // Analyses channel 0 (the left one) of one block, looking for a single component.
    const Spectrum sp = Analyse(rig.Played(0, e.first, kBlock), kRate, 1);
    ASSERT_EQ(sp.freqs.size(), 1u);
    EXPECT_NEAR(sp.freqs[0], e.frequency, 4.0) << "block at " << e.first;
    EXPECT_NEAR(sp.peak, e.peak, 1) << "block at " << e.first;
  }
  // The rectangle: two levels only, +-10000, in half periods of 24 samples.
  const std::vector<int16_t> square = rig.Played(0, 4 * kBlock, kBlock);
  EXPECT_EQ(std::set<int16_t>(square.begin(), square.end()), (std::set<int16_t>{-10000, 10000}));
  const Spectrum sp = Analyse(square, kRate, 1);
  EXPECT_NEAR(sp.freqs[0], 2000, 4.0);
  // The right channel stayed silent throughout.
  const std::vector<int16_t> right = rig.Played(1, 0, 5 * kBlock);
  EXPECT_EQ(std::set<int16_t>(right.begin(), right.end()), std::set<int16_t>{0});

  rig.ClickBox(CHsfShKProperty::kCh1);
  EXPECT_FALSE(rig.centre.IsPlaying(1));
}

TEST(HsfGrid, EveryBoundIsRefusedWithItsMessageAndTheOldValueKept) {
  struct Case {
    int row;
    const char* typed;
    const char* message;
  } cases[] = {
      {CHsfShKProperty::kPeak, "32768", "Value must be between 0 and 32767."},
      {CHsfShKProperty::kPeak, "-1", "Value must be between 0 and 32767."},
      {CHsfShKProperty::kFrequency, "50001", "Value must be between 0 and 50000."},
      {CHsfShKProperty::kFrequency, "48001", "频率应小于采样率的1/2！"},
      {CHsfShKProperty::kPhase, "181", "Value must be between -180 and 180."},
      {CHsfShKProperty::kPhase, "-181", "Value must be between -180 and 180."},
      {CHsfShKProperty::kOffset, "32768", "Value must be between -32767 and 32767."},
      {CHsfShKProperty::kAttenuation, "101", "Value must be between 0 and 100."},
      {CHsfShKProperty::kDuty, "101", "Value must be between 0 and 100."},
      {CHsfShKProperty::kCalibrationReal, "0", "Value must be between 1 and 2147483647."},
      {CHsfShKProperty::kCalibrationReal, "99999999999", "Value must be between 1 and 2147483647."},
  };
  for (const Case& c : cases) {
    GeneratorGridRig rig;
    rig.ClickBox(CHsfShKProperty::kCh1);
    // The duty row is shown only for the rectangle wave, so that wave is chosen before typing into
    // it.
    if (c.row == CHsfShKProperty::kDuty) rig.Choose(CHsfShKProperty::kWave, "矩形波");
    rig.boxes.Clear();
    PropertyGridProperty* row = rig.Row(c.row);
    const QVariant before = row->GetValue();
    int32_t peak = 0;
    uint32_t frequency = 0;
    // The first wave's id, peak and frequency are kept, to prove that a refused edit leaves the
    // playing wave untouched.
    const int32_t id = rig.centre.Synth(1).GetFirstWave(nullptr, &peak, &frequency, nullptr, nullptr, nullptr, nullptr);
    rig.Type(c.row, QString::fromUtf8(c.typed));
    // A refused value may leave the in-place editor open; Escape closes it so the row's value can
    // be compared.
    if (rig.Grid()->IsEditing()) QTest::keyClick(rig.Grid()->InPlaceEdit(), Qt::Key_Escape);
    EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{c.message}) << c.typed;
    EXPECT_EQ(row->GetValue(), before) << c.typed;
    int32_t peakAfter = 0;
    uint32_t frequencyAfter = 0;
    EXPECT_EQ(rig.centre.Synth(1).GetFirstWave(nullptr, &peakAfter, &frequencyAfter, nullptr, nullptr, nullptr, nullptr),
              id);
    EXPECT_EQ(peakAfter, peak) << c.typed;
    EXPECT_EQ(frequencyAfter, frequency) << c.typed;
    // Whatever row was edited, the real calibration value stays at its default of 1000.
    EXPECT_EQ(rig.centre.CalibrationReal(), 1000) << c.typed;
  }
  // Exactly half the rate is accepted.
  GeneratorGridRig rig;
  rig.ClickBox(CHsfShKProperty::kCh1);
  // 48000 is exactly half of 96000, and the grid accepts it and plays it, unlike the export
  // dialogs.
  rig.Type(CHsfShKProperty::kFrequency, "48000");
  EXPECT_TRUE(rig.boxes.Texts().empty());
  uint32_t frequency = 0;
  rig.centre.Synth(1).GetFirstWave(nullptr, nullptr, &frequency, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(frequency, 48000u);
}

// A number row takes only a whole number in its range; anything else shows
// the range message and leaves the row and the playing wave as they were.
TEST(HsfGrid, NumberRowsTakeOnlyAWholeNumberInRange) {
  struct Row {
    int id;
    int min, max, inside;
  } rows[] = {
      {CHsfShKProperty::kPeak, 0, 32767, 1000},          {CHsfShKProperty::kFrequency, 0, 50000, 2000},
      {CHsfShKProperty::kPhase, -180, 180, 90},           {CHsfShKProperty::kOffset, -32767, 32767, -1000},
      {CHsfShKProperty::kAttenuation, 0, 100, 50},        {CHsfShKProperty::kDuty, 0, 100, 30},
      {CHsfShKProperty::kCalibrationReal, 1, INT_MAX, 1000 + 1},
  };
  // What the playing wave and the calibration look like, compared as a whole with the defaulted
  // equality.
  struct Played {
    int32_t peak = 0, attenuation = 0;
    uint32_t frequency = 0;
    double duty = 0;
    int calibration = 0;
    bool operator==(const Played&) const = default;
  };
  for (const Row& r : rows) {
    // At a rate of 200000 the top of the frequency range, 50000, lies below half the rate, so only
    // the range check can refuse it.
    GeneratorGridRig rig(false, 200000);  // 50000 Hz lies below half the rate
    rig.ClickBox(CHsfShKProperty::kCh1);
    if (r.id == CHsfShKProperty::kDuty) rig.Choose(CHsfShKProperty::kWave, "矩形波");
    auto played = [&] {
      Played p;
      rig.centre.Synth(1).GetFirstWave(nullptr, &p.peak, &p.frequency, nullptr, &p.attenuation, nullptr, &p.duty);
      p.calibration = rig.centre.CalibrationReal();
      return p;
    };
    // Each text comes with whether it should be taken and the value it stands for; a refused text
    // leaves the editor open with the range message, the old row value and the old wave.
    for (const griddriver::TypedNumber& t : griddriver::BoundedRowTexts(r.min, r.max, r.inside)) {
      rig.boxes.Clear();
      const QVariant before = rig.Row(r.id)->GetValue();
      const Played wave = played();
      rig.Type(r.id, QString::fromStdString(t.text));
      const std::string what = std::to_string(r.id) + " \"" + t.text + "\"";
      if (!t.taken) {
        EXPECT_TRUE(rig.Grid()->IsEditing()) << what;
        if (rig.Grid()->IsEditing()) QTest::keyClick(rig.Grid()->InPlaceEdit(), Qt::Key_Escape);
        EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{griddriver::RangeMessage(r.min, r.max)}) << what;
        EXPECT_EQ(rig.Row(r.id)->GetValue(), before) << what;
        EXPECT_TRUE(played() == wave) << what;
        continue;
      }
      EXPECT_TRUE(rig.boxes.Texts().empty()) << what;
      EXPECT_EQ(rig.Row(r.id)->GetValue().toInt(), t.value) << what;
      const Played now = played();
      // Only the peak, the frequency and the real calibration value are checked against what
      // actually plays; for the other rows the row value has to match.
      if (r.id == CHsfShKProperty::kPeak) {
        EXPECT_EQ(now.peak, t.value) << what;
      } else if (r.id == CHsfShKProperty::kFrequency) {
        EXPECT_EQ(now.frequency, static_cast<uint32_t>(t.value)) << what;
      } else if (r.id == CHsfShKProperty::kCalibrationReal) {
        EXPECT_EQ(now.calibration, t.value) << what;
      }
    }
  }
}

// A rate that would leave a frequency at or above half of it is refused and
// the old rate stays: the grid's frequency, and every wave of either
// channel, composite ones included.
TEST(HsfGrid, ARateBelowTwiceAFrequencyIsRefusedAndTheOldRateStays) {
  struct Case {
    const char* frequency;  // typed into "频率" at 96 kHz
    uint32_t ch2Wave;       // a second component of channel 2 (0: none)
    const char* rate;
    bool taken;
  } cases[] = {
      {"19000", 0, "8K", false},  {"4000", 0, "8K", false},     {"3999", 0, "8K", true},
      {"1000", 30000, "48K", false}, {"1000", 23999, "48K", true}, {"19000", 0, "200K", true},
  };
  for (const Case& c : cases) {
    GeneratorGridRig rig;
    rig.ClickBox(CHsfShKProperty::kCh1);
    rig.Type(CHsfShKProperty::kFrequency, c.frequency);
    // Clicking again stops CH1, since the rate row is greyed while a channel plays; the typed
    // frequency stays in its settings.
    rig.ClickBox(CHsfShKProperty::kCh1);  // the rate row is greyed while a channel plays
    // CH2 gets two added sines: 1000 Hz, and the case's frequency as the second component.
    if (c.ch2Wave)
      rig.centre.Output().ReplaceWaves(2, {WaveSpec{wavekind::Sine, 300, 1000, 0, 0, wavecombine::Add, 0.5},
                                           WaveSpec{wavekind::Sine, 300, c.ch2Wave, 0, 0, wavecombine::Add, 0.5}});
    rig.boxes.Clear();
    rig.Choose(CHsfShKProperty::kSampleRate, c.rate);
    // The rate the combo text stands for, such as 8000 for "8K".
    const uint32_t rate = CHsfShKProperty::RateOfText(c.rate);
    const std::string what = std::string(c.frequency) + " Hz at " + c.rate;
    if (c.taken) {
      EXPECT_TRUE(rig.boxes.Texts().empty()) << what;
      EXPECT_EQ(rig.centre.SampleRate(), rate) << what;
      continue;
    }
    // After a refusal the rate stays 96000 in all three places: the centre, CH1's synthesiser and
    // the grid row.
    EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"频率应小于采样率的1/2！"}) << what;
    EXPECT_EQ(rig.centre.SampleRate(), 96000u) << what;
    EXPECT_EQ(rig.centre.Synth(1).GetSampleRate(), 96000) << what;
    EXPECT_EQ(Text(rig.Row(CHsfShKProperty::kSampleRate)), "96000") << what;
    // Started again, the channel plays the frequency shown, at the old rate.
    rig.ClickBox(CHsfShKProperty::kCh1);
    ASSERT_TRUE(rig.centre.IsPlaying(1));
    // The sound device is opened at the old rate.
    EXPECT_EQ(rig.fake.LastDevice()->format().samplesPerSec, 96000u) << what;
    ASSERT_TRUE(rig.Play(kBlock));
    const Spectrum sp = Analyse(rig.Played(0, 0, kBlock), kRate, 1);
    ASSERT_EQ(sp.freqs.size(), 1u);
    EXPECT_NEAR(sp.freqs[0], std::stod(c.frequency), 4.0) << what;
  }
}

// A start that the sound card refuses (its format, or the device itself)
// shows the message; the box stays ticked as it was clicked, nothing plays,
// the rate can be changed, and unticking is harmless: no message, and the
// next tick plays.
TEST(HsfGrid, AFailedStartShowsItsMessageAndUntickingAfterwardsIsHarmless) {
  // The fake device fails with -EBUSY on the first call (the format query) in one pass and on the
  // second (the open) in the other.
  for (int failingCall : {1, 2}) {  // the format query, the open
    GeneratorGridRig rig;
    int calls = 0;
    rig.fake.check = [&](const std::string&, AudioDirection, const AudioFormat&) {
      return ++calls == failingCall ? -EBUSY : 0;
    };
    auto* box = dynamic_cast<CCheckBoxProp*>(rig.Row(CHsfShKProperty::kCh1));
    ASSERT_TRUE(box);
    // Repaints the grid and grabs just the box of the CH1 row, so the drawn tick can be compared
    // between steps.
    auto drawnBox = [&] {
      rig.Paint();
      return rig.View()->grab(box->CheckRect()).toImage();
    };
    rig.ClickBox(CHsfShKProperty::kCh1);
    // A refused format gets a fixed message; a refused open shows the fake device's own text for
    // -EBUSY.
    const std::string message = failingCall == 1 ? "格式不支持！" : rig.fake.ErrorText(-EBUSY);
    EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{message});
    EXPECT_FALSE(rig.centre.IsPlaying(1));
    EXPECT_FALSE(rig.centre.Tracks().HasTrack("CH1")) << "no track of a channel that does not play";
    EXPECT_TRUE(box->IsChecked());
    const QImage failed = drawnBox();
    // Nothing plays, so the rate row stays enabled.
    EXPECT_TRUE(rig.Row(CHsfShKProperty::kSampleRate)->IsEnabled());

    rig.boxes.Clear();
    rig.fake.check = nullptr;
    // With the fake device working again, unticking the box that stayed ticked after the failure
    // raises no message.
    rig.ClickBox(CHsfShKProperty::kCh1);
    EXPECT_TRUE(rig.boxes.Texts().empty());
    EXPECT_FALSE(box->IsChecked());
    EXPECT_FALSE(rig.centre.IsPlaying(1));
    EXPECT_NE(drawnBox(), failed);
    rig.ClickBox(CHsfShKProperty::kCh1);
    ASSERT_TRUE(rig.centre.IsPlaying(1));
    // A working start draws the box exactly as the failure left it, ticked.
    EXPECT_EQ(drawnBox(), failed) << "drawn ticked, as after the failure";
    ASSERT_TRUE(rig.Play(kBlock));
    const Spectrum sp = Analyse(rig.Played(0, 0, kBlock), kRate, 1);
    ASSERT_EQ(sp.freqs.size(), 1u);
    EXPECT_NEAR(sp.freqs[0], 1000, 4.0);
    EXPECT_TRUE(rig.boxes.Texts().empty());
  }
}

TEST(HsfGrid, RowsShownFollowTheWaveformAndTheChannelsAndTheMixActsOnBothPlaying) {
  GeneratorGridRig rig;
  auto shown = [&](int id) { return rig.Row(id)->IsVisible(); };
  EXPECT_FALSE(shown(CHsfShKProperty::kDuty));
  EXPECT_FALSE(shown(CHsfShKProperty::kOutputMix));
  rig.Choose(CHsfShKProperty::kWave, "矩形波");
  EXPECT_TRUE(shown(CHsfShKProperty::kDuty));
  // The duty row is shown only for the rectangle wave; another wave hides it again.
  rig.Choose(CHsfShKProperty::kWave, "上锯齿波");
  EXPECT_FALSE(shown(CHsfShKProperty::kDuty));

  // With one channel playing the mix row stays hidden, and the rate and bits rows are greyed.
  rig.ClickBox(CHsfShKProperty::kCh1);
  EXPECT_FALSE(shown(CHsfShKProperty::kOutputMix));
  EXPECT_FALSE(rig.Row(CHsfShKProperty::kSampleRate)->IsEnabled());
  EXPECT_FALSE(rig.Row(CHsfShKProperty::kBits)->IsEnabled());
  // The mix row appears only while both channels play.
  rig.ClickBox(CHsfShKProperty::kCh2);
  ASSERT_TRUE(shown(CHsfShKProperty::kOutputMix));
  // CH2 edited: its mix becomes CH1 + CH2, played on the right.
  rig.Choose(CHsfShKProperty::kChannelSelect, "CH2");
  rig.Choose(CHsfShKProperty::kOutputMix, "相加(CH1+CH2)");
  // The mix is set only for the channel chosen in the select row; CH1 keeps its own signal.
  EXPECT_EQ(rig.centre.GetMixMode(2), outputmix::Add);
  EXPECT_EQ(rig.centre.GetMixMode(1), outputmix::Self);
  rig.ClickBox(CHsfShKProperty::kCh2);
  EXPECT_FALSE(shown(CHsfShKProperty::kOutputMix));
  // With neither channel playing the rate can change again, and it reaches CH1's synthesiser too.
  rig.ClickBox(CHsfShKProperty::kCh1);
  EXPECT_TRUE(rig.Row(CHsfShKProperty::kSampleRate)->IsEnabled());
  rig.Choose(CHsfShKProperty::kSampleRate, "44.1K");
  EXPECT_EQ(rig.centre.SampleRate(), 44100u);
  EXPECT_EQ(rig.centre.Synth(1).GetSampleRate(), 44100);
}

TEST(HsfGrid, ChannelSwitchShowsTheChannelsOwnValues) {
  GeneratorGridRig rig;
  rig.ClickBox(CHsfShKProperty::kCh1);
  rig.Type(CHsfShKProperty::kPhase, "45");
  rig.Type(CHsfShKProperty::kOffset, "100");
  // CH2's waves are replaced directly, without the grid: a rectangle of peak 1234 at 777 Hz,
  // attenuation 6 and a duty of 0.25, which the row shows as 25.
  rig.centre.ReplaceWaves(2, {WaveSpec{wavekind::Rectangle, 1234, 777, 0, 6, wavecombine::Base, 0.25}});
  rig.Choose(CHsfShKProperty::kChannelSelect, "CH2");
  EXPECT_EQ(Text(rig.Row(CHsfShKProperty::kWave)), "矩形波");
  EXPECT_EQ(rig.Row(CHsfShKProperty::kPeak)->GetValue().toInt(), 1234);
  EXPECT_EQ(rig.Row(CHsfShKProperty::kFrequency)->GetValue().toInt(), 777);
  EXPECT_EQ(rig.Row(CHsfShKProperty::kAttenuation)->GetValue().toInt(), 6);
  EXPECT_EQ(rig.Row(CHsfShKProperty::kDuty)->GetValue().toInt(), 25);
  EXPECT_TRUE(rig.Row(CHsfShKProperty::kDuty)->IsVisible());
  // Phase and offset keep the values typed for CH1 after the switch.
  EXPECT_EQ(rig.Row(CHsfShKProperty::kPhase)->GetValue().toInt(), 45);    // not read back
  EXPECT_EQ(rig.Row(CHsfShKProperty::kOffset)->GetValue().toInt(), 100);  // not read back
  // CH2 does not play: the registry's answers for a missing track.
  auto* colour = dynamic_cast<PropertyGridColorProperty*>(rig.Row(CHsfShKProperty::kColour));
  EXPECT_EQ(ColorRefFromQColor(colour->GetColor()), 122u);
  EXPECT_EQ(rig.Row(CHsfShKProperty::kLineWidth)->GetValue().toInt(), 0);
  rig.Choose(CHsfShKProperty::kChannelSelect, "CH1");
  EXPECT_EQ(Text(rig.Row(CHsfShKProperty::kWave)), "正弦波");
  // 0xFFFF00 is the colour of CH1's track, read as a COLORREF value.
  EXPECT_EQ(ColorRefFromQColor(colour->GetColor()), 0xFFFF00u);  // CH1's track
  EXPECT_EQ(rig.Row(CHsfShKProperty::kLineWidth)->GetValue().toInt(), 1);
}

TEST(HsfGrid, CalibrationConvertsWithoutDriftAndRefusesWhatCannotCalibrate) {
  GeneratorGridRig rig(true);
  // 32767 counts now stand for 1000 mV, so the default peak of 300 counts shows as 300 * 1000 /
  // 32767, about 9.16, so 9.
  ASSERT_TRUE(rig.centre.SetCalibration(32767, 1000));
  EXPECT_EQ(rig.Row(CHsfShKProperty::kPeak)->GetValue().toInt(), 9);  // 300 counts
  rig.ClickBox(CHsfShKProperty::kCh1);
  rig.Type(CHsfShKProperty::kPeak, "500");
  int32_t counts = 0;
  rig.centre.Synth(1).GetFirstWave(nullptr, &counts, nullptr, nullptr, nullptr, nullptr, nullptr);
  // 500 mV is 500 * 32767 / 1000 = 16383.5 counts, rounded to 16384.
  EXPECT_EQ(counts, 16384);  // 500 mV, rounded
  // Reload and apply again and again: the counts stay.
  for (int i = 0; i < 5; ++i) {
    rig.Choose(CHsfShKProperty::kChannelSelect, "CH2");
    rig.Choose(CHsfShKProperty::kChannelSelect, "CH1");
    rig.Type(CHsfShKProperty::kFrequency, QString::number(1000 + i));
  }
  rig.centre.Synth(1).GetFirstWave(nullptr, &counts, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(counts, 16384);
  EXPECT_EQ(rig.Row(CHsfShKProperty::kPeak)->GetValue().toInt(), 500);
  // The peak row's bound follows the calibration.
  rig.Type(CHsfShKProperty::kPeak, "1001");
  EXPECT_EQ(rig.boxes.Texts().back(), "Value must be between 0 and 1000.");
  if (rig.Grid()->IsEditing()) QTest::keyClick(rig.Grid()->InPlaceEdit(), Qt::Key_Escape);

  // Off, then on with the peak row as the sample value.
  rig.ClickBox(CHsfShKProperty::kCalibrationOn);
  EXPECT_FALSE(rig.centre.IsCalibrationOn());
  EXPECT_EQ(rig.Row(CHsfShKProperty::kPeak)->GetValue().toInt(), 16384);
  EXPECT_TRUE(rig.Row(CHsfShKProperty::kCalibrationReal)->IsEnabled());
  // A peak of 0 would give no sample value to calibrate with, so turning calibration on is refused
  // and the calibration sample stays 32767.
  rig.Type(CHsfShKProperty::kPeak, "0");
  rig.ClickBox(CHsfShKProperty::kCalibrationOn);  // a peak of 0 cannot calibrate
  EXPECT_FALSE(rig.centre.IsCalibrationOn());
  EXPECT_EQ(rig.centre.CalibrationSample(), 32767);
  // The peak of 20000 counts becomes the calibration sample, so that same peak now shows as 1000
  // mV and the real value is greyed.
  rig.Type(CHsfShKProperty::kPeak, "20000");
  rig.ClickBox(CHsfShKProperty::kCalibrationOn);
  EXPECT_TRUE(rig.centre.IsCalibrationOn());
  EXPECT_EQ(rig.centre.CalibrationSample(), 20000);
  EXPECT_EQ(rig.Row(CHsfShKProperty::kCalibrationSample)->GetValue().toInt(), 20000);
  EXPECT_FALSE(rig.Row(CHsfShKProperty::kCalibrationReal)->IsEnabled());
  EXPECT_EQ(rig.Row(CHsfShKProperty::kPeak)->GetValue().toInt(), 1000);

  // A composite channel cannot calibrate.
  rig.ClickBox(CHsfShKProperty::kCalibrationOn);
  RecordingDialogService dialogs;
  dialogs.QueueModal([](QDialog*) { return int(QDialog::Rejected); });
  rig.Choose(CHsfShKProperty::kWave, "合成");
  EXPECT_EQ(dialogs.ModalDialogs(), std::vector<QString>{"ShkHechengWaveDlg"});
  for (int id : {CHsfShKProperty::kPeak, CHsfShKProperty::kFrequency, CHsfShKProperty::kPhase,
                 CHsfShKProperty::kAttenuation})
    EXPECT_FALSE(rig.Row(id)->IsVisible()) << id;
  rig.boxes.Clear();
  // Turning calibration on for a composite channel is refused with its message, and the box is
  // left unticked.
  rig.ClickBox(CHsfShKProperty::kCalibrationOn);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"“合成波形”不能校准！"});
  EXPECT_FALSE(dynamic_cast<CCheckBoxProp*>(rig.Row(CHsfShKProperty::kCalibrationOn))->IsChecked());
  EXPECT_FALSE(rig.centre.IsCalibrationOn());
}

TEST(HsfGrid, SourceListKeepsThePlayingSetAndMakesANewOneWithoutDoublingWaves) {
  GeneratorGridRig rig;
  QComboBox* list = rig.pane->SourceList();
  // Two entries: the sound card at 0 and the placeholder at 1.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1), "USB模块");
  // The placeholder: the alert, and the sound card stays.
  CHsfShKProperty* first = rig.Set();
  list->setFocus();
  // Down moves to the placeholder, which only opens an alert; the list goes back to the sound
  // card, and the settings grid is the same object as before.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(rig.Set(), first);
  ASSERT_EQ(CDesktopAlertWnd::OpenAlerts().size(), 1);
  EXPECT_EQ(CDesktopAlertWnd::OpenAlerts()[0]->Text(), "我们将在发布正式版时推出我们的产品，敬请你的关注！");
  EXPECT_EQ(CDesktopAlertWnd::OpenAlerts()[0]->LinkText(), "");
  CDesktopAlertWnd::OpenAlerts()[0]->close();

  // A device with the generator function, while CH1 plays: refused.
  list->addItem("USB-DEV-1");
  rig.ClickBox(CHsfShKProperty::kCh1);
  rig.boxes.Clear();
  // Index 1 is the placeholder, so Down reaches the added device at index 2; while CH1 plays the
  // switch is refused and the list goes back to the sound card.
  list->setCurrentIndex(1);  // past the placeholder
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"请先关闭声卡！"});
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(rig.Set(), first);
  rig.ClickBox(CHsfShKProperty::kCh1);

  // Stopped: the device leaves no grid; the sound card builds a new one.
  list->setCurrentIndex(1);
  // With nothing playing the device is taken: no grid is shown and the source index is 2.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(rig.pane->CurrentSet(), nullptr);
  EXPECT_EQ(rig.pane->SourceIndex(), 2);
  QTest::keyClick(list, Qt::Key_Home);
  ASSERT_NE(rig.pane->CurrentSet(), nullptr);
  // Events are processed before the checks, so a sound card grid built anew has done all its
  // setup; each channel must still have exactly one wave, not one more per rebuild.
  QApplication::processEvents();
  EXPECT_EQ(rig.centre.Synth(1).GetWaveCount(), 1u);
  EXPECT_EQ(rig.centre.Synth(2).GetWaveCount(), 1u);
  EXPECT_EQ(Text(rig.Row(CHsfShKProperty::kWave)), "正弦波");
}

TEST(HsfGrid, ChannelSwitchesActOnlyWhileTheGeneratorViewIsActive) {
  GeneratorGridRig rig;
  bool active = false;
  // The predicate is asked on each click; while it answers false, a click neither starts the
  // channel nor ticks the box.
  rig.pane->SetGeneratorViewActive([&] { return active; });
  rig.ClickBox(CHsfShKProperty::kCh1);
  EXPECT_FALSE(rig.centre.IsPlaying(1));
  EXPECT_FALSE(dynamic_cast<CCheckBoxProp*>(rig.Row(CHsfShKProperty::kCh1))->IsChecked());
  active = true;
  rig.ClickBox(CHsfShKProperty::kCh1);
  EXPECT_TRUE(rig.centre.IsPlaying(1));
}
