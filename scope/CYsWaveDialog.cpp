/*
 * Edits one demo channel's component waves. The constructor maps 2 to channel 2 and anything else
 * to 1, sets validators on the base dialog's input fields and fills the list from that channel's
 * synthesiser. OnOK replaces the synthesiser's waves with the rows through the demo source's edit,
 * and OnFrequencyChange refuses a frequency of at least half that synthesiser's sample rate.
 */
#include "scope/CYsWaveDialog.h"

#include <QIntValidator>
#include <QLineEdit>

#include "acquisition/CYanshiWave.h"

namespace {
WaveListStyle DemoStyle() {
  WaveListStyle s;
  s.phaseLabel = "相位差(基调)";
  s.phaseColumn = "相位差";
  s.firstPhaseText = "基调";
  s.unknownKind = 0;
  return s;
}
}  // namespace

CYsWaveDialog::CYsWaveDialog(CYanshiWave* demo, int channel, QWidget* parent)
    : CWaveListDlg(DemoStyle(), parent), m_demo(demo), m_channel(channel == 2 ? 2 : 1) {
  setWindowTitle(Utf8("演示模式波形设置"));
  setProperty("id", kDialogId);
  // Frequencies from 0 to 999999999 and phases from -180 to 180 degrees are accepted.
  m_frequencyEdit->setValidator(new QIntValidator(0, 999999999, m_frequencyEdit));
  m_peakEdit->setValidator(new QIntValidator(m_peakEdit));
  m_phaseEdit->setValidator(new QIntValidator(-180, 180, m_phaseEdit));
  m_attenuationEdit->setValidator(new QIntValidator(m_attenuationEdit));
  AddOkCancel();
  OnInitDialog();
}

void CYsWaveDialog::OnInitDialog() { FillList(); }

void CYsWaveDialog::FillList() {
  ClearRows();
  FillFrom(m_demo->Synth(m_channel));
  ShowValues();
}

void CYsWaveDialog::OnOK() {
  ReadControls();
  const std::vector<WaveSpec> rows = RowSpecs();
  m_demo->EditSynth(m_channel, [&rows](CBasicCreatWave& synth) {
    synth.Clear();
    // Every row is added with duty 0.5, whatever the shared duty value is.
    for (const WaveSpec& r : rows) synth.AddWave(r.kind, r.peak, r.frequency, r.phase, r.attenuation, r.mode, 0.5);
  });
  accept();
}

void CYsWaveDialog::OnFrequencyChange() {
  const int64_t previous = m_frequency;
  ReadControls();
  const int64_t rate = m_demo->Synth(m_channel).GetSampleRate();
  // At or above half the sample rate the wave cannot be shown.
  if (2 * m_frequency >= rate) {
    // The earlier value is restored before RefuseFrequency; at rate 48000 a typed 30000 goes back
    // to the previous frequency.
    m_frequency = previous;
    RefuseFrequency();
  }
}
