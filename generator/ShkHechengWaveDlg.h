#pragma once
// "声卡合成波形设置": edits the component waves of one generator channel.
// The list shows the channel's waves (peaks in millivolts while calibration
// is on); "增加" appends a row with the controls' values, "移除" deletes the
// selected row, "确定" replaces the channel's waves by the rows in one step
// (the output never plays a part of the new list), "取消" changes nothing.

#include <QDialog>
#include <cstdint>

class CClrListCtrl;
class QComboBox;
class QLineEdit;
class ShKCreatWave;

class ShkHechengWaveDlg : public QDialog {
 public:
  enum ControlId {
    IDC_KIND = 1130,
    IDC_FREQUENCY = 1052,
    IDC_PEAK = 1131,
    IDC_PHASE = 1138,
    IDC_ATTENUATION = 1141,
    IDC_MODE = 1057,
    IDC_LIST = 1133,
    IDC_ADD = 1134,
    IDC_REMOVE = 1135,
  };
  static constexpr int kDialogId = 457;

  // output: not owned; channel 1 or 2.
  ShkHechengWaveDlg(ShKCreatWave* output, int channel, QWidget* parent = nullptr);

  void FillList();
  void OnAdd();
  void OnRemove();
  void OnOK();
  void OnFrequencyChange();

  CClrListCtrl* List() const { return m_list; }

  // Row texts of the kinds 1-6, the kind choices and the modes 1-3.
  static const char* const kKindNames[6];
  static const char* const kKindChoices[6];
  static const char* const kModeNames[3];

 private:
  // Reads the controls; false (with a message, members unchanged) when a
  // value is outside its range.
  bool ReadControls();
  void ShowValues();
  void AppendRow(int32_t kind, int64_t frequency, int32_t peak, int32_t phase, int32_t attenuation, int32_t mode);
  int32_t MaxPeak() const;

  int m_kindIndex = 0;
  int64_t m_frequency = 1000;
  int32_t m_peak = 1000;
  int32_t m_phase = 0;
  int32_t m_attenuation = 0;
  int m_modeIndex = 0;
  int m_rowCount = 0;

  CClrListCtrl* m_list = nullptr;
  QComboBox* m_kind = nullptr;
  QLineEdit* m_frequencyEdit = nullptr;
  QLineEdit* m_peakEdit = nullptr;
  QLineEdit* m_phaseEdit = nullptr;
  QLineEdit* m_attenuationEdit = nullptr;
  QComboBox* m_mode = nullptr;
  ShKCreatWave* m_output;
  int m_channel;
};
