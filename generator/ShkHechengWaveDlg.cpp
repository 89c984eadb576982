/*
 * Dialog that edits one channel's component waves. FillList loads rows from the channel's
 * synthesiser with peaks converted to grid units. ReadChecked range-checks the controls before
 * OnAdd appends a row, and OnOK hands all rows to ReplaceWaves at once.
 */
#include "generator/ShkHechengWaveDlg.h"

#include <QLineEdit>
#include <vector>

#include "acquisition/ParseDecimal.h"
#include "generator/ShKCreatWave.h"

// Any channel other than 2 is treated as 1.
ShkHechengWaveDlg::ShkHechengWaveDlg(ShKCreatWave* output, int channel, QWidget* parent)
    : CWaveListDlg(
          [] {
            WaveListStyle s;
            s.firstRowAlwaysAdded = true;
            return s;
          }(),
          parent),
      m_output(output),
      m_channel(channel == 2 ? 2 : 1) {
  setWindowTitle(Utf8("声卡合成波形设置"));
  setObjectName(QStringLiteral("ShkHechengWaveDlg"));
  setProperty("id", kDialogId);
  AddOkCancel();
  FillList();
}

int32_t ShkHechengWaveDlg::MaxPeak() const {
  // Full-scale 32767 counts expressed in grid units; for example, with 32767 counts = 5000 mV the
  // result is 5000.
  return m_output && m_output->IsCalibrationOn() ? m_output->CountsToPeak(32767) : 32767;
}

bool ShkHechengWaveDlg::ReadChecked() {
  WaveInputRanges ranges;
  ranges.peakMax = MaxPeak();
  return ReadControls(ranges);
}

void ShkHechengWaveDlg::FillList() {
  ClearRows();
  if (m_output) FillFrom(m_output->Synth(m_channel), [this](int32_t counts) { return m_output->CountsToPeak(counts); });
  ShowValues();
}

void ShkHechengWaveDlg::OnAdd() {
  if (!ReadChecked()) return;
  AppendRow(m_kindIndex + 1, m_frequency, m_peak, m_phase, m_attenuation, m_modeIndex + 1);
}

void ShkHechengWaveDlg::OnOK() {
  if (!ReadChecked() || !m_output) return;
  m_output->ReplaceWaves(m_channel, RowSpecs());  // peaks converted to counts there
  accept();
}

void ShkHechengWaveDlg::OnFrequencyChange() {
  const int64_t previous = m_frequency;
  const int64_t typed = ParseDecimal(m_frequencyEdit->text().toStdString());
  const int64_t rate = m_output ? m_output->SampleRate() : 0;
  // Frequencies up to half the rate are accepted: at 96000 Hz, 48000 passes and 48001 is refused.
  // With no output the rate is 0.
  if (rate < 2 * typed) {
    m_frequency = previous;
    RefuseFrequency();
    return;
  }
  m_frequency = typed;
}
