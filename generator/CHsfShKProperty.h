#pragma once
// The generator's settings set for the sound-card output: the channel
// switches, the waveform of the channel chosen in "通道选择", the sound-card
// format and the calibration of peaks to millivolts. Every row acts at once
// on the generator centre. UI thread only.
//
// Peak, frequency, attenuation, duty, offset and phase are one set of values
// for the edited channel; choosing the other channel reloads them from its
// synthesiser (phase and offset are not read back).

#include <QPointer>
#include <QString>
#include <functional>

#include "app/CAbstProperty.h"
#include "framework/ColorRef.h"

class CCheckBoxProp;
class CComboBoxProp;
class CSimBoundedNumberSubProp;
class HsfMngCenter;
class PropertyGridColorProperty;

class CHsfShKProperty : public CAbstProperty {
 public:
  // Data ids of the rows.
  enum RowId {
    kChannelSelect = 1,
    kWave = 2,
    kPeak = 3,
    kFrequency = 4,
    kColour = 5,
    kLineWidth = 6,
    kDuty = 7,
    kPhase = 8,
    kSampleRate = 9,
    kBits = 10,
    kCh1 = 11,
    kCh2 = 12,
    kOutputMix = 13,
    kAttenuation = 14,
    kOffset = 15,
    kCalibrationOn = 16,
    kCalibrationSample = 17,
    kCalibrationReal = 18,
  };
  // The waveform code of a composite channel ("合成").
  static constexpr int kComposite = 7;

  // centre: not owned. generatorViewActive: whether the generator view is the
  // active view (the channel switches act only then); null: always.
  CHsfShKProperty(HsfMngCenter* centre, std::function<bool()> generatorViewActive = {});
  ~CHsfShKProperty() override;

  int Create(CAbsPropertyCtrl* pane) override;
  void DestroyWindow() override;
  void RedrawWindow() override;
  void SetWindowPos(QWidget* insertAfter, int x, int y, int cx, int cy, unsigned flags) override;
  void MoveWindow(int x, int y, int cx, int cy) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM wParam, LPARAM lParam) override;
  bool CanClose() override;
  void EnableProperties(bool) override {}

  // Reloads the edited channel's values from its synthesiser into the rows.
  void LoadChannel();
  // Hands the edited values to the edited channel (a playing one), or opens
  // the synthesis dialog for a composite channel.
  void ApplyWave();
  // Shows, hides, enables and greys the rows by the current state.
  void UpdateVisibility();

  PropertyGridCtrl* Grid() const { return m_grid; }
  PropertyGridProperty* Row(int id) const;
  QString EditedChannel() const { return m_editedChannel; }
  int ChannelCode(int channel) const { return channel == 1 ? m_ch1Code : m_ch2Code; }

  // The waveform texts (codes 1-7), sample-rate texts and mix-mode texts.
  static QStringList WaveTexts();
  static QStringList RateTexts();
  static QStringList MixTexts();
  // The rate of a sample-rate text; 0 for an unknown text.
  static uint32_t RateOfText(const QString& text);

 private:
  int EditedNumber() const;  // 1, 2, or 0 for none
  int& EditedCode();
  // The peak row's bounds for the current calibration.
  void SetPeakRange();
  // Whether every frequency the channels may play (their waves, and the
  // grid's frequency that a check box starts) lies below half the rate.
  bool RateFitsFrequencies(uint32_t rate) const;
  void StartChannelFromGrid(int channel);

  QPointer<PropertyGridCtrl> m_grid;
  QString m_editedChannel = QStringLiteral("CH1");
  int m_ch1Code = 1;
  int m_ch2Code = 1;
  int m_peak = 300;
  int m_frequency = 1000;
  int m_attenuation = 0;
  int m_duty = 50;
  int m_offset = 0;
  int m_phase = 0;
  int m_mixMode = 0;
  COLORREF m_colour = 0xFF00FF;
  int m_lineWidth = 1;
  HsfMngCenter* m_centre;
  std::function<bool()> m_viewActive;
};
