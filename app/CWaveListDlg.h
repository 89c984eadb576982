#pragma once
// The shared part of the dialogs that edit a list of component waves (the
// demo source's, the generator channel's and the export dialogs): the input
// controls (kind 1130, frequency 1052, peak 1131, phase 1138, attenuation
// 1141, mode 1057), "增加" 1134 and "移除" 1135, and the striped list 1133
// with the columns "波形", "频率(Hz)", "峰值", phase, "衰减(dB)", "合成方式".
//
// A subclass gives its texts and first-row rules (WaveListStyle), may add
// controls below the list (Body()) and OK/Cancel (AddOkCancel), and answers
// OnFrequencyChange. Each control carries its id as the "id" property and
// is named "ctrl<id>". A magnetic dialog: nothing sticks to it unless a
// subclass attaches a dialog. UI thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/CMagDialog.h"
#include "dsp/CBasicCreatWave.h"

class CClrListCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

struct WaveListStyle {
  const char* phaseLabel = "初相位";   // label of edit 1138
  const char* phaseColumn = "初相位";  // header of the fourth column
  // When set, the first row's phase cell reads this instead of its number.
  const char* firstPhaseText = nullptr;
  bool firstRowMode = false;  // the first row shows its mode too
  // The first row is always added ("相加", its mode cell empty), also the
  // row that becomes first when the first one is removed. Without it a row
  // that moves up keeps the mode it shows.
  bool firstRowAlwaysAdded = false;
  WaveKind unknownKind = wavekind::Sine;  // read back from a kind cell without a known text
};

// The valid ranges of the input controls; values outside give the range
// message when the controls are read.
struct WaveInputRanges {
  int64_t frequencyMax = 999999999;
  int64_t peakMin = 0, peakMax = 32767;
  int64_t phaseMin = -180, phaseMax = 180;
  int64_t attenuationMin = 0, attenuationMax = 100;
};

class CWaveListDlg : public CMagDialog {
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

  // Row texts of the kinds 1-6, the kind choices and the modes 1-3.
  static const char* const kKindNames[6];
  static const char* const kKindChoices[6];
  static const char* const kModeNames[3];

  CClrListCtrl* List() const { return m_list; }

  virtual void OnAdd();
  virtual void OnRemove();
  virtual void OnFrequencyChange() = 0;

 protected:
  CWaveListDlg(const WaveListStyle& style, QWidget* parent);

  static QString Utf8(const char* s) { return QString::fromUtf8(s); }
  // Sets a control's "id" property and its name "ctrl<id>".
  static void Tag(QWidget* w, int id);
  // The edit's decimal value within min..max; false, with the range message
  // and the edit focused, outside it.
  bool ReadInRange(QLineEdit* edit, int64_t min, int64_t max, int64_t* out);

  // The layout under the list, for a subclass's own controls.
  QVBoxLayout* Body() const { return m_body; }
  // "确定" (id 1, default button, runs OnOK) and "取消" (id 2) at the bottom.
  void AddOkCancel();
  virtual void OnOK() {}

  // Reads the input controls into the members: unchecked, or within ranges
  // (false, members unchanged, when a value is outside).
  void ReadControls();
  bool ReadControls(const WaveInputRanges& ranges);
  void ShowValues();
  // "频率应小于采样率的1/2！", and the frequency edit shows m_frequency again.
  void RefuseFrequency();
  void AppendRow(int32_t kind, int64_t frequency, int32_t peak, int32_t phase, int32_t attenuation, int32_t mode);
  // Lists the synthesiser's waves, peaks shown through `shownPeak` (null:
  // as stored); the controls show the last one.
  void FillFrom(CBasicCreatWave& synth, const std::function<int32_t(int32_t)>& shownPeak = {});
  void ClearRows();
  // The rows as waves, in list order (duty 0.5).
  std::vector<WaveSpec> RowSpecs() const;
  // Whether the first row is always added (WaveListStyle::firstRowAlwaysAdded).
  bool FirstRowIsAdded() const { return m_style.firstRowAlwaysAdded; }
  int RowCount() const { return m_rowCount; }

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
  QPushButton* m_addButton = nullptr;
  QPushButton* m_removeButton = nullptr;

 private:
  void SetUpList();

  WaveListStyle m_style;
  QVBoxLayout* m_top = nullptr;
  QVBoxLayout* m_body = nullptr;
};
