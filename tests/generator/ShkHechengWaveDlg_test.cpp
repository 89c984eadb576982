// The synthesis dialog: the list it shows, what its buttons build, and a
// composite made through the grid that plays as exactly its components.

#include "generator/ShkHechengWaveDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

#include "GeneratorGridRig.h"
#include "WaveDialogDriver.h"
#include "app/CClrListCtrl.h"
#include "framework/DialogService.h"

namespace {

using namespace wavedlg;

// Collects the text of every column of one top-level row, in column order, so a whole row compares
// against one QStringList; the row index must be in range.
QStringList RowTexts(CClrListCtrl* list, int row) {
  QStringList out;
  for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(row)->text(c);
  return out;
}

// Appends a row from the controls.
void AddRow(QDialog* dlg, int kindIndex, const char* frequency, const char* peak, int modeIndex) {
  // Kind and mode are chosen by combo index, and phase and attenuation are always typed as 0, so
  // each appended row differs only in kind, frequency, peak and mode.
  Ctrl<QComboBox>(dlg, ShkHechengWaveDlg::IDC_KIND)->setCurrentIndex(kindIndex);
  TypeInto(dlg, ShkHechengWaveDlg::IDC_FREQUENCY, frequency);
  TypeInto(dlg, ShkHechengWaveDlg::IDC_PEAK, peak);
  TypeInto(dlg, ShkHechengWaveDlg::IDC_PHASE, "0");
  TypeInto(dlg, ShkHechengWaveDlg::IDC_ATTENUATION, "0");
  Ctrl<QComboBox>(dlg, ShkHechengWaveDlg::IDC_MODE)->setCurrentIndex(modeIndex);
  Click(dlg, ShkHechengWaveDlg::IDC_ADD);
}

}  // namespace

// Calibration pins 32767 counts to 1000 mV, so the list shows each peak in mV while the synth
// stores counts; OK must turn the mV back into exactly the counts the waves started with.
TEST(ShkHechengWaveDlg, ListsTheComponentsAndOkRebuildsThemWithoutDrift) {
  RecordingMessageBoxHandler boxes;
  HsfMngCenter centre(nullptr, nullptr);
  centre.EnableCalibration(true);
  ASSERT_TRUE(centre.SetCalibration(32767, 1000));
  centre.Output().ReplaceWaves(1, {WaveSpec{wavekind::Sine, 500, 1000, 0, 0, wavecombine::Base, 0.5},
                                   WaveSpec{wavekind::Triangle, 250, 300, 90, 3, wavecombine::Add, 0.5},
                                   WaveSpec{wavekind::WhiteNoise, 100, 0, 0, 0, wavecombine::Multiply, 0.2}});
  ShkHechengWaveDlg dlg(&centre.Output(), 1);
  CClrListCtrl* list = dlg.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(RowTexts(list, 0), (QStringList{"正弦波", "1000", "500", "0", "0", ""}));
  EXPECT_EQ(RowTexts(list, 1), (QStringList{"三角波", "300", "250", "90", "3", "相加"}));
  EXPECT_EQ(RowTexts(list, 2), (QStringList{"白噪声", "0", "100", "0", "0", "相乘"}));
  // Button id 1 accepts the dialog, as the Accepted result checks, and writes the list back to
  // channel 1.
  Click(&dlg, 1);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  struct Got {
    WaveKind kind;
    int32_t peak;
    uint32_t frequency;
    int32_t phase, attenuation;
    WaveCombineMode mode;
  };
  std::vector<Got> got;
  Got g{};
  double duty = 0;
  CBasicCreatWave& synth = centre.Synth(1);
  // Only GetFirstWave takes a duty pointer, so duty is that of the first wave alone; the walk ends
  // when an id comes back negative.
  for (int32_t id = synth.GetFirstWave(&g.kind, &g.peak, &g.frequency, &g.phase, &g.attenuation, &g.mode, &duty);
       id >= 0; id = synth.GetNextWave(id, &g.kind, &g.peak, &g.frequency, &g.phase, &g.attenuation, &g.mode))
    got.push_back(g);
  ASSERT_EQ(got.size(), 3u);
  // Worked counts: 500 mV x 32767 / 1000 = 16383.5, which rounds to 16384; 250 mV gives 8191.75,
  // so 8192; 100 mV gives 3276.7, so 3277. The first wave was given Base but reads back as Add,
  // and its row shows no mode.
  const Got want[] = {{wavekind::Sine, 16384, 1000, 0, 0, wavecombine::Add},
                      {wavekind::Triangle, 8192, 300, 90, 3, wavecombine::Add},
                      {wavekind::WhiteNoise, 3277, 0, 0, 0, wavecombine::Multiply}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].peak, want[i].peak) << i;  // the counts survive the mV round trip
    EXPECT_EQ(got[i].frequency, want[i].frequency) << i;
    EXPECT_EQ(got[i].phase, want[i].phase) << i;
    EXPECT_EQ(got[i].attenuation, want[i].attenuation) << i;
    EXPECT_EQ(got[i].mode, want[i].mode) << i;
  }
  EXPECT_EQ(duty, 0.5);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ShkHechengWaveDlg, RefusesWhatItCannotPlayAndAnEmptyListSilencesTheChannel) {
  RecordingMessageBoxHandler boxes;
  HsfMngCenter centre(nullptr, nullptr);
  centre.EnableCalibration(false);
  // With calibration off, peaks are plain counts, and the one existing sine becomes the dialog's
  // single row.
  centre.AddWave(2, wavekind::Sine, 300, 1000, 0, 0, 0.5);
  ShkHechengWaveDlg dlg(&centre.Output(), 2);
  // Typing past half the rate: the message and the old frequency.
  QLineEdit* frequency = Ctrl<QLineEdit>(&dlg, ShkHechengWaveDlg::IDC_FREQUENCY);
  // TypeInto sends one key at a time, so the check runs on each keystroke: "4800" passes, and the
  // final "1" makes 48001, which is above half the default 96000 Hz rate. The message then shows
  // and the text goes back to "4800".
  TypeInto(&dlg, ShkHechengWaveDlg::IDC_FREQUENCY, "48001");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"频率应小于采样率的1/2！"});
  EXPECT_EQ(frequency->text(), "4800");
  boxes.Clear();
  // 48000, exactly half the rate, raises no message.
  TypeInto(&dlg, ShkHechengWaveDlg::IDC_FREQUENCY, "48000");
  EXPECT_TRUE(boxes.Texts().empty());
  // A peak the output cannot play is not appended.
  TypeInto(&dlg, ShkHechengWaveDlg::IDC_PEAK, "40000");
  Click(&dlg, ShkHechengWaveDlg::IDC_ADD);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Value must be between 0 and 32767."});
  EXPECT_EQ(dlg.List()->topLevelItemCount(), 1);
  TypeInto(&dlg, ShkHechengWaveDlg::IDC_PEAK, "300");
  // "取消" changes nothing; every row removed and OK silences the channel.
  RemoveAll(&dlg);
  EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);
  EXPECT_EQ(centre.Synth(2).GetWaveCount(), 1u);
  Click(&dlg, 1);
  EXPECT_EQ(centre.Synth(2).GetWaveCount(), 0u);
}

TEST(ShkHechengWaveDlg, ACompositeMadeThroughTheGridPlaysAsExactlyItsComponents) {
  GeneratorGridRig rig;
  RecordingDialogService dialogs;
  // The queued handler runs inside the modal dialog that choosing "合成" opens, and returns its
  // result as the dialog's own.
  dialogs.QueueModal([](QDialog* dlg) {
    RemoveAll(dlg);
    AddRow(dlg, 0, "1000", "9000", 0);
    AddRow(dlg, 0, "3000", "3000", 0);  // "相加"
    Click(dlg, 1);
    return dlg->result();
  });
  rig.Choose(CHsfShKProperty::kWave, "合成");
  ASSERT_EQ(dialogs.ModalDialogs().size(), 1u);
  ASSERT_EQ(rig.centre.Synth(1).GetWaveCount(), 2u);
  // Starting CH1 must keep both waves and must not replace them with a single wave.
  rig.ClickBox(CHsfShKProperty::kCh1);  // a composite keeps its waves
  ASSERT_TRUE(rig.centre.IsPlaying(1));
  ASSERT_EQ(rig.centre.Synth(1).GetWaveCount(), 2u);
  ASSERT_TRUE(rig.Play(96000));
  // Three peaks are asked for, so the third, weaker than 1, shows that only the two components
  // play. The amplitude ratio of 3.0 is 9000 / 3000.
  const Spectrum sp = Analyse(rig.Played(0, 0, 96000), 96000, 3);
  ASSERT_EQ(sp.freqs.size(), 3u);
  EXPECT_NEAR(sp.freqs[0], 1000, 0.5);
  EXPECT_NEAR(sp.freqs[1], 3000, 0.5);
  EXPECT_NEAR(sp.amps[0], 9000, 9);
  EXPECT_NEAR(sp.amps[0] / sp.amps[1], 3.0, 0.01);
  EXPECT_LT(sp.amps[2], 1.0) << "nothing else plays";
}

// The first row is always added: removing it makes the next row the
// channel's first wave, whatever mode that row had, and the dialog shows so.
TEST(ShkHechengWaveDlg, RemovingTheFirstRowMakesTheNextOneTheAddedFirstWave) {
  GeneratorGridRig rig;
  RecordingDialogService dialogs;
  dialogs.QueueModal([](QDialog* dlg) {
    RemoveAll(dlg);
    AddRow(dlg, 0, "1000", "9000", 0);
    // Mode index 2 is multiply; the next steps check that this mode is dropped once the row
    // becomes first.
    AddRow(dlg, 1, "3000", "6000", 2);  // "相乘"
    CClrListCtrl* list = Ctrl<CClrListCtrl>(dlg, ShkHechengWaveDlg::IDC_LIST);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    Click(dlg, ShkHechengWaveDlg::IDC_REMOVE);
    // The triangle is now the first row, so its mode cell is empty.
    EXPECT_EQ(RowTexts(list, 0), (QStringList{"三角波", "3000", "6000", "0", "0", ""}));
    Click(dlg, 1);
    return dlg->result();
  });
  rig.Choose(CHsfShKProperty::kWave, "合成");
  ASSERT_EQ(dialogs.ModalDialogs().size(), 1u);
  using Wave = std::tuple<WaveKind, int32_t, uint32_t, int32_t, int32_t, WaveCombineMode>;
  auto waves = [&] {
    std::vector<Wave> out;
    Wave w{};
    // These are references into w, so each GetFirstWave or GetNextWave call writes straight into
    // the tuple that is pushed.
    auto& [kind, peak, frequency, phase, attenuation, mode] = w;
    CBasicCreatWave& synth = rig.centre.Synth(1);
    for (int32_t id = synth.GetFirstWave(&kind, &peak, &frequency, &phase, &attenuation, &mode, nullptr); id >= 0;
         id = synth.GetNextWave(id, &kind, &peak, &frequency, &phase, &attenuation, &mode))
      out.push_back(w);
    return out;
  };
  const std::vector<Wave> made = waves();
  // The multiply row was stored as the added first wave: triangle, peak 6000, 3000 Hz.
  EXPECT_EQ(made, (std::vector<Wave>{{wavekind::Triangle, 6000, 3000, 0, 0, wavecombine::Add}}));

  rig.ClickBox(CHsfShKProperty::kCh1);
  ASSERT_TRUE(rig.centre.IsPlaying(1));
  ASSERT_TRUE(rig.Play(96000));
  const Spectrum sp = Analyse(rig.Played(0, 0, 96000), 96000, 1);
  ASSERT_EQ(sp.freqs.size(), 1u);
  EXPECT_NEAR(sp.freqs[0], 3000, 0.5);
  EXPECT_NEAR(sp.peak, 6000, 1);

  // Opened again, the dialog shows the first row without a mode, and an
  // unchanged OK builds the same waves.
  ShkHechengWaveDlg again(&rig.centre.Output(), 1);
  ASSERT_EQ(again.List()->topLevelItemCount(), 1);
  EXPECT_EQ(RowTexts(again.List(), 0).back(), "");
  Click(&again, 1);
  EXPECT_EQ(waves(), made);
  // The whole grid and dialog sequence showed no message box.
  EXPECT_TRUE(rig.boxes.Texts().empty());
}
