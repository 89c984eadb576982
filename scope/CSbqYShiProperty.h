#pragma once
// The demo settings set of the acquisition pane ("仿真模式"): switches the
// demo source's CH1 and CH2 on and off and edits, for the channel chosen in
// the grid, its wave (kind, duty, peak, frequency, attenuation, offset), plus
// CH2's phase difference, the sample rate, the refresh period and the block
// length. Peak, frequency, attenuation, duty, colour and line width are one
// set of values shown for the chosen channel. A composite wave ("合成") is
// edited in the demo source's wave dialog. The first start of a run turns the
// pipeline's trigger off and every view's channels off; each start switches
// its channel on in the views. The set refuses to close while a demo channel
// runs; deleting it does not touch the demo source.
//
// A plain settings set: the pane's run and grab toolbar does nothing while it
// is current. UI thread only; every change of a synthesiser goes through the
// demo source (its lock, then the synthesiser's).

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/CAbstProperty.h"
#include "framework/ColorRef.h"
#include "scope/SbqGridSet.h"

class CAbsPropertyCtrl;
class CYanshiWave;
class SbqAcquisitionHost;
class SbqChufaCalCenter;

class CSbqYShiProperty : public SbqGridSet<CAbstProperty> {
 public:
  enum RowId : int {
    kBits = 0,
    kChannel = 1,
    kWave = 2,
    kPeak = 3,
    kFrequency = 4,
    kColour = 5,
    kLineWidth = 6,
    kDuty = 7,
    kPhase = 8,
    kRate = 9,
    kRefresh = 10,
    kCh1 = 11,
    kCh2 = 12,
    kAttenuation = 14,
    kOffset = 15,
    kBlockLength = 16,
  };
  static constexpr int32_t kComposite = 7;

  CSbqYShiProperty() = default;

  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM wParam, LPARAM lParam) override;
  bool CanClose() override;
  void EnableProperties(bool) override {}

  void InitSources();
  void ApplyWave();
  void RefreshValues();
  void RefreshRows();
  bool StartCh1();
  void StopCh1();
  bool StartCh2();
  void StopCh2();

  // The wave-kind texts; a kind is its text's position + 1 (0 for a text
  // not in the list).
  static QString WaveKindText(int32_t kind);
  static int32_t WaveKindOfText(const QString& text);
  // The demo's frequency rule: a frequency must lie below half the rate.
  static bool IsBelowHalfRate(int64_t frequency, int64_t rate);

  // Runs the composite-wave dialog modally (tests record it instead).
  using DialogRunner = std::function<void(QDialog&)>;
  static void SetDialogRunner(DialogRunner runner);

  QString SelectedChannel() const { return m_selectedChannel; }
  int32_t Kind(int channel) const { return channel == 2 ? m_ch2Kind : m_ch1Kind; }
  int32_t BlockLength() const { return m_blockLength; }

 private:
  int ChannelOfSelection() const { return m_selectedChannel == QStringLiteral("CH2") ? 2 : 1; }
  bool HasSelection() const { return !m_selectedChannel.isEmpty(); }
  int32_t& SelectedKind() { return ChannelOfSelection() == 2 ? m_ch2Kind : m_ch1Kind; }
  bool IsRunning(int channel) const;
  bool AnyRunning() const { return IsRunning(1) || IsRunning(2); }
  bool StartChannel(int channel);
  void StopChannel(int channel);
  // Puts the set's wave into the channel's synthesiser (unless composite).
  void RebuildWave(int channel);
  void OpenWaveDialog(int channel);
  void SetFrequency(PropertyGridProperty* row);
  void EnableSourceRows();
  void AddRows();
  void ShowRow(int id, bool show);

  QString m_selectedChannel = QStringLiteral("CH1");
  int32_t m_ch1Kind = 1;
  int32_t m_ch2Kind = 1;
  int32_t m_peak = 300;
  int32_t m_frequency = 1000;
  int32_t m_attenuation = 0;
  int32_t m_duty = 50;
  COLORREF m_colour = 0xFF00FF;
  int32_t m_lineWidth = 1;
  int32_t m_sampleRate = 48000;
  int32_t m_offset = 0;
  int16_t m_phaseDifference = 0;
  CYanshiWave* m_demo = nullptr;
  bool m_sourcesInitialised = false;
  SbqChufaCalCenter* m_trigger = nullptr;
  bool m_triggerApplied = false;
  SbqAcquisitionHost* m_views = nullptr;
  bool m_viewsReset = false;
  int32_t m_refreshMs = 1000;
  int32_t m_blockLength = 8192;
  QPointer<QWidget> m_pane;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // a queued dialog checks the set still exists
};
