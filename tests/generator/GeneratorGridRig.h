#pragma once
// The generator's settings pane on a fake sound card, driven by real mouse
// and key events on its grid, and what the fake card was given, measured
// with numpy.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "app/CCheckBoxProp.h"
#include "generator/CHsfPropertyCtrl.h"
#include "generator/CHsfShKProperty.h"
#include "generator/HsfMngCenter.h"
#include "platform/FakeAudioBackend.h"
#include "platform/MessageBox.h"

struct GeneratorGridRig {
  RecordingMessageBoxHandler boxes;
  FakeAudioBackend fake;
  HsfMngCenter centre{nullptr, nullptr};
  CHsfPropertyCtrl* pane = nullptr;

  explicit GeneratorGridRig(bool calibration = false, uint32_t rate = 96000) {
    centre.Output().Device().SetBackend(&fake);
    centre.EnableCalibration(calibration);
    centre.SetSampleRate(rate);
    pane = new CHsfPropertyCtrl(&centre, nullptr);
    pane->SetGeneratorViewActive([] { return true; });
    pane->Create("属性设置", nullptr, 448);
    pane->resize(380, 960);
    pane->show();
    (void)QTest::qWaitForWindowExposed(pane);
  }
  ~GeneratorGridRig() {
    centre.StopAll();
    delete pane;
  }

  CHsfShKProperty* Set() const { return static_cast<CHsfShKProperty*>(pane->CurrentSet()); }
  PropertyGridCtrl* Grid() const { return Set()->Grid(); }
  PropertyGridProperty* Row(int id) const { return Set()->Row(id); }
  QWidget* View() const { return Grid()->viewport(); }

  // Paints the grid (the rows' rectangles are set while painting).
  void Paint() { (void)View()->grab(); }

  void ClickBox(int id) {
    Paint();
    auto* box = dynamic_cast<CCheckBoxProp*>(Row(id));
    ASSERT_TRUE(box);
    QTest::mouseClick(View(), Qt::LeftButton, {}, box->CheckRect().center());
  }
  // Clicks the row's value, types the text and presses Enter.
  void Type(int id, const QString& text) {
    Paint();
    PropertyGridProperty* row = Row(id);
    ASSERT_TRUE(row && row->IsVisible());
    QTest::mouseClick(View(), Qt::LeftButton, {}, row->GetValueRect().center());
    QLineEdit* edit = Grid()->InPlaceEdit();
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);  // so that an empty text is typed too
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // Opens the row's list with its button and picks the option by the keys.
  void Choose(int id, const QString& option) {
    Paint();
    PropertyGridProperty* row = Row(id);
    ASSERT_TRUE(row && row->IsVisible());
    QTest::mouseClick(View(), Qt::LeftButton, {}, row->GetButtonRect().center());
    QComboBox* combo = Grid()->InPlaceCombo();
    ASSERT_TRUE(combo);
    const int to = combo->findText(option);
    ASSERT_GE(to, 0) << option.toStdString();
    const int from = std::max(0, combo->currentIndex());
    if (!combo->view()->isVisible()) combo->showPopup();
    for (int i = from; i < to; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
    for (int i = to; i < from; ++i) QTest::keyClick(combo->view(), Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
  }

  // Lets the card take frames more and waits until it has them all.
  bool Play(int64_t frames) {
    auto d = fake.LastDevice();
    if (!d) return false;
    const size_t before = d->Written().size();
    d->Allow(frames);
    return d->WaitWritten(before + static_cast<size_t>(frames) * 4, 10000);
  }
  // Channel c (0 left, 1 right) of the played frames [first, first + count).
  std::vector<int16_t> Played(int c, int64_t first, int64_t count) {
    const std::vector<uint8_t> bytes = fake.LastDevice()->Written();
    std::vector<int16_t> out;
    for (int64_t i = first; i < first + count && (i + 1) * 4 <= static_cast<int64_t>(bytes.size()); ++i) {
      int16_t v;
      std::memcpy(&v, bytes.data() + i * 4 + c * 2, 2);
      out.push_back(v);
    }
    return out;
  }
};

// numpy's view of samples at a rate: the strongest bins' frequencies with
// their amplitudes (strongest first), and the peak.
struct Spectrum {
  std::vector<double> freqs, amps;
  int peak = 0;
};
inline Spectrum Analyse(const std::vector<int16_t>& samples, int rate, int bins = 2) {
  const std::string raw = testenv::makeTempDir("grid") + "/x.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  }
  const std::string script =
      "import numpy as np,sys\n"
      "x=np.fromfile(sys.argv[1],dtype='<i2').astype(float)\n"
      "s=np.abs(np.fft.rfft(x-x.mean()))*2/len(x)\n"
      "f=np.fft.rfftfreq(len(x),1.0/" + std::to_string(rate) + ")\n"
      "i=np.argsort(s)[::-1][:" + std::to_string(bins) + "]\n"
      "print(int(np.abs(x).max()))\n"
      "for k in i: print(f[k], s[k])\n";
  std::string output;
  Spectrum sp;
  if (testenv::runCommand("/usr/bin/python3 -c \"" + script + "\" " + raw, &output) != 0) return sp;
  std::istringstream in(output);
  in >> sp.peak;
  double f = 0, a = 0;
  while (in >> f >> a) {
    sp.freqs.push_back(f);
    sp.amps.push_back(a);
  }
  return sp;
}
