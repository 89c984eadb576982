// The demo source's wave dialog, driven offscreen by real clicks and keys.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "acquisition/CYanshiWave.h"
#include "app/CClrListCtrl.h"
#include "platform/MessageBox.h"
#include "scope/CYsWaveDialog.h"

namespace {

// Works the demo source's wave dialog through its controls and compares its list, before and
// after, with the demo synthesisers. Controls are found by object name, "ctrl" followed by the id,
// and the list is read row by row as six column texts. Fixture gives CH2 two waves and leaves CH1
// empty; Waves reads a synthesiser's list, now including phase and combine mode, so a dialog's
// result can be compared with the exact waves it should store.
struct Wave {
  WaveKind kind;
  int32_t peak;
  uint32_t frequency;
  int32_t phase, attenuation;
  WaveCombineMode mode;
  bool operator==(const Wave&) const = default;
};

std::vector<Wave> Waves(CBasicCreatWave& s) {
  std::vector<Wave> out;
  Wave w{};
  double duty = 0;
  // Duty is read into a local and dropped; GetNextWave is given no duty pointer.
  for (int32_t id = s.GetFirstWave(&w.kind, &w.peak, &w.frequency, &w.phase, &w.attenuation, &w.mode, &duty); id >= 0;
       id = s.GetNextWave(id, &w.kind, &w.peak, &w.frequency, &w.phase, &w.attenuation, &w.mode))
    out.push_back(w);
  return out;
}

QString U(const char* s) { return QString::fromUtf8(s); }

template <typename T>
T* Ctrl(QWidget& dlg, int id) {
  // Ctrl<QPushButton>(dlg, 1), for example, finds the child named "ctrl1"; the result is null when
  // no such child exists.
  return dlg.findChild<T*>(QStringLiteral("ctrl%1").arg(id));
}

QStringList RowTexts(CClrListCtrl* list, int row) {
  QStringList t;
  QTreeWidgetItem* item = list->topLevelItem(row);
  // Reads the six columns in order; a cell with no text gives an empty string.
  for (int c = 0; c < 6; ++c) t << item->text(c);
  return t;
}

// Clears with a Delete key event and then types one character at a time, so the edit's checks run
// on each intermediate value, as the frequency test relies on.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Clicks the centre of the row in the viewport, selecting it the way a user would.
void ClickRow(CClrListCtrl* list, int row) {
  QRect r = list->visualItemRect(list->topLevelItem(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

struct Fixture {
  CYanshiWave demo{nullptr, nullptr};
  Fixture() {
    CBasicCreatWave& s = demo.Synth(2);
    s.AddWave(wavekind::Sine, 1000, 1000, 0, 0, wavecombine::Base, 0.5);
    // The second wave is a rising saw of peak 500 at 250 Hz, phase -90, attenuation 6, combined by
    // subtraction.
    s.AddWave(wavekind::RisingSaw, 500, 250, -90, 6, wavecombine::Subtract, 0.5);
  }
};

}  // namespace

TEST(CYsWaveDialogTest, ListShowsTheChannelsWavesAndTheControlsTheLastOne) {
  Fixture f;
  CYsWaveDialog dlg(&f.demo, 2);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), U("演示模式波形设置"));
  CClrListCtrl* list = dlg.List();
  ASSERT_EQ(list->columnCount(), 6);
  EXPECT_EQ(list->headerItem()->text(1), U("频率(Hz)"));
  EXPECT_EQ(list->columnWidth(5), 60);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // The base row shows "基调" in the phase column and no mode; the controls hold the last wave.
  EXPECT_EQ(RowTexts(list, 0), (QStringList{U("正弦波"), "1000", "1000", U("基调"), "0", ""}));
  EXPECT_EQ(RowTexts(list, 1), (QStringList{U("上锯齿波"), "250", "500", "-90", "6", U("相减")}));
  EXPECT_EQ(Ctrl<QComboBox>(dlg, CYsWaveDialog::IDC_KIND)->currentText(), U("上锯齿"));
  EXPECT_EQ(Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_FREQUENCY)->text(), "250");
  EXPECT_EQ(Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_PHASE)->text(), "-90");
  EXPECT_EQ(Ctrl<QComboBox>(dlg, CYsWaveDialog::IDC_MODE)->currentText(), U("相减"));
}

TEST(CYsWaveDialogTest, AddRemoveAndOkReplaceTheSynthesisersWaves) {
  Fixture f;
  CYsWaveDialog dlg(&f.demo, 2);
  dlg.show();
  CClrListCtrl* list = dlg.List();
  // Remove the first row by clicking it and "移除".
  ClickRow(list, 0);
  QTest::mouseClick(Ctrl<QPushButton>(dlg, CYsWaveDialog::IDC_REMOVE), Qt::LeftButton);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Add a rectangle of 2000 Hz, peak 700, phase 45, 3 dB, multiplied.
  QComboBox* kind = Ctrl<QComboBox>(dlg, CYsWaveDialog::IDC_KIND);
  kind->setFocus();
  // Home then two Downs lands on the third kind, "矩形波".
  QTest::keyClick(kind, Qt::Key_Home);
  QTest::keyClick(kind, Qt::Key_Down);
  QTest::keyClick(kind, Qt::Key_Down);
  EXPECT_EQ(kind->currentText(), U("矩形波"));
  TypeInto(Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_FREQUENCY), "2000");
  TypeInto(Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_PEAK), "700");
  TypeInto(Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_PHASE), "45");
  TypeInto(Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_ATTENUATION), "3");
  QComboBox* mode = Ctrl<QComboBox>(dlg, CYsWaveDialog::IDC_MODE);
  mode->setFocus();
  // End picks the last mode, "相乘".
  QTest::keyClick(mode, Qt::Key_End);
  QTest::mouseClick(Ctrl<QPushButton>(dlg, CYsWaveDialog::IDC_ADD), Qt::LeftButton);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(RowTexts(list, 1), (QStringList{U("矩形波"), "2000", "700", "45", "3", U("相乘")}));
  // The button with id 1 accepts the dialog, and only then are the list's rows written to CH2.
  QTest::mouseClick(Ctrl<QPushButton>(dlg, 1), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Every row is read back as it shows: the saw row keeps its phase -90 and
  // its "相减" after it moved up to the first place.
  std::vector<Wave> want = {{wavekind::RisingSaw, 500, 250, -90, 6, wavecombine::Subtract},
                            {wavekind::Rectangle, 700, 2000, 45, 3, wavecombine::Multiply}};
  EXPECT_EQ(Waves(f.demo.Synth(2)), want);
  // CH1 is left untouched.
  EXPECT_TRUE(Waves(f.demo.Synth(1)).empty());
}

TEST(CYsWaveDialogTest, RemovingEveryRowEmptiesTheSynthesiserAndCancelChangesNothing) {
  {
    Fixture f;
    CYsWaveDialog dlg(&f.demo, 2);
    dlg.show();
    // The button with id 2 rejects the dialog, and CH2 still holds both waves.
    QTest::mouseClick(Ctrl<QPushButton>(dlg, 2), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Waves(f.demo.Synth(2)).size(), 2u);
  }
  Fixture f;
  CYsWaveDialog dlg(&f.demo, 2);
  dlg.show();
  CClrListCtrl* list = dlg.List();
  // Row 0 is removed each time until the list is empty.
  while (list->topLevelItemCount() > 0) {
    ClickRow(list, 0);
    QTest::mouseClick(Ctrl<QPushButton>(dlg, CYsWaveDialog::IDC_REMOVE), Qt::LeftButton);
  }
  QTest::mouseClick(Ctrl<QPushButton>(dlg, 1), Qt::LeftButton);
  EXPECT_TRUE(Waves(f.demo.Synth(2)).empty());
  // Every value starts at 7, so each zero afterwards was written by Generate.
  std::vector<int32_t> block(64, 7);
  f.demo.Synth(2).Generate(block.data(), 64 * 4);
  for (int32_t v : block) EXPECT_EQ(v, 0);
}

TEST(CYsWaveDialogTest, FrequencyAtOrAboveHalfTheRateIsRefusedAndThePreviousValueComesBack) {
  RecordingMessageBoxHandler boxes;
  Fixture f;
  CYsWaveDialog dlg(&f.demo, 1);  // CH1: empty, 48000 Hz
  dlg.show();
  QLineEdit* freq = Ctrl<QLineEdit>(dlg, CYsWaveDialog::IDC_FREQUENCY);
  EXPECT_EQ(freq->text(), "1000");
  TypeInto(freq, "30000");  // 3, 30, 300, 3000 pass; 30000 is refused
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"频率应小于采样率的1/2！"});
  // The refused keystroke is undone, leaving the last value taken, 3000.
  EXPECT_EQ(freq->text(), "3000");
  boxes.Clear();
  freq->selectAll();
  // Typing over the selection passes 2, 24, 240 and 2400; 24000 is refused, leaving 2400.
  QTest::keyClicks(freq, "24000");  // exactly half: refused as well
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(freq->text(), "2400");
}

TEST(CYsWaveDialogTest, ListIsDrawnStriped) {
  Fixture f;
  CYsWaveDialog dlg(&f.demo, 2);
  dlg.resize(500, 400);
  dlg.show();
  CClrListCtrl* list = dlg.List();
  // The viewport is rendered into an image so row background colours can be sampled.
  QImage img(list->viewport()->size(), QImage::Format_RGB32);
  list->viewport()->render(&img);
  QRect r0 = list->visualItemRect(list->topLevelItem(0));
  QRect r1 = list->visualItemRect(list->topLevelItem(1));
  // A point of each row away from the text: the row's background.
  QColor even = img.pixelColor(r0.left() + 2, r0.center().y());
  QColor odd = img.pixelColor(r1.left() + 2, r1.center().y());
  // The dialog switches the list's colouring on.
  EXPECT_EQ(even, QColor(253, 241, 249));
  EXPECT_EQ(odd, QColor(196, 238, 254));
}
