#pragma once
// "演示模式波形设置": edits the list of component waves of one channel of the
// demo source. The list shows the channel's synthesiser's waves; "增加"
// appends a row with the input controls' values, "移除" deletes the selected
// row, "确定" replaces the synthesiser's waves by the rows, "取消" changes
// nothing.

#include <QDialog>

#include <cstdint>

class CYanshiWave;
class CClrListCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class CYsWaveDialog : public QDialog {
 public:
  // Control ids of the dialog (each control's "id" property).
  enum ControlId {
    IDC_KIND = 1130,
    IDC_FREQUENCY = 1052,
    IDC_PEAK = 1131,
    IDC_PHASE = 1138,
    IDC_ATTENUATION = 1141,
    IDC_MODE = 1057,
    IDC_ADD = 1134,
    IDC_REMOVE = 1135,
    IDC_LIST = 1133,
  };
  static constexpr int kDialogId = 438;

  // channel: 1 "CH1" or 2 "CH2".
  CYsWaveDialog(CYanshiWave* demo, int channel, QWidget* parent = nullptr);

  void OnInitDialog();
  void FillList();
  void OnAdd();
  void OnRemove();
  void OnOK();
  void OnFrequencyChange();

  CClrListCtrl* List() const { return m_list; }

  // The kind names of the list rows (kinds 1 to 6) and of the kind combo box.
  static const char* const kKindNames[6];
  static const char* const kKindChoices[6];
  // The combination names (modes 1 to 3).
  static const char* const kModeNames[3];

 private:
  void ReadControls();
  void ShowValues();
  void AppendRow(int32_t kind, int64_t frequency, int32_t peak, int32_t phase, int32_t attenuation, int32_t mode);
  static int32_t KindOfText(const QString& text);
  static int32_t ModeOfText(const QString& text);

  // Edited values.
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
  CYanshiWave* m_demo;
  int m_channel;
};
