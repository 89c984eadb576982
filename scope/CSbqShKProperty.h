#pragma once
// The sound-card settings set of the acquisition pane ("声卡"): switches the
// capture's left (CH1) and right (CH2) inputs on and off, sets its sample rate
// and capture buffer length (only while nothing acquires; the buffer length
// reaches the capture at the first start of a run), and the software trigger
// of the pipeline (written at once, read by the calculation thread from the
// next block). The first start of a run also switches every view's channels
// off, so that no view keeps a channel of an earlier source; each start then
// switches the started channel on in the views. The set refuses to close
// while a channel acquires; deleting it does not stop the capture.
//
// UI thread only. The capture, the trigger settings and the views belong to
// the frame.

#include <QString>
#include <cstdint>
#include <optional>

#include "scope/CSbqAbstProperty.h"
#include "scope/SbqGridSet.h"
#include "scope/SbqRunSteps.h"

class CCheckBoxProp;
class CWaveIn;
class SbqChufaCalCenter;

class CSbqShKProperty : public SbqGridSet<CSbqAbstProperty> {
 public:
  // The rows' data ids (each row has its own).
  enum RowId : int {
    kBits = 0,
    kRate = 1,
    kTriggerType = 2,
    kTriggerLevel = 3,
    kShowMax = 4,
    kShowMin = 5,
    kCh1 = 6,
    kCh2 = 7,
    kBufferLength = 8,
    kTriggerMode = 9,
    kTriggerSource = 12,
    kTriggerDelay = 13,
  };

  CSbqShKProperty() = default;

  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM, LPARAM) override { return 0; }
  bool CanClose() override;
  void EnableProperties(bool) override {}

  bool TogglePause() override;
  bool IsPaused() override;
  void AutoDetect() override {}
  bool CanAutoDetect() override { return false; }
  bool IsCh1On() override;
  bool IsCh2On() override;
  int32_t GetSampleRate() override;

  bool StartCh1();
  bool StartCh2();
  void StopCh1();
  void StopCh2();

  // The value tables of the list rows; nothing for a text not in the table.
  static std::optional<int32_t> RateOfText(const QString& text);
  static std::optional<int32_t> TriggerTypeOfText(const QString& text);
  static std::optional<int32_t> TriggerSourceOfText(const QString& text);

  bool IsStarted() const { return m_run.IsStarted(); }
  int32_t BufferLength() const { return m_bufferLength; }
  int32_t TriggerSourceValue() const { return m_triggerSource; }

 private:
  // The first start of a run applies the buffer length; a refused start
  // ends the run when nothing acquires, so the next one applies it again.
  bool StartChannel(int channel);
  void StopChannel(int channel);
  // The trigger-source list for the channels that acquire; a list that no
  // longer holds the chosen source resets the source to "各自".
  void UpdateTriggerSources();
  void EnableSourceRows();
  void AddRows(CAbsPropertyCtrl* pane);
  void AddTriggerRows();

  int32_t m_bufferLength = 96000;
  int32_t m_sampleRate = 48000;
  int32_t m_triggerMode = 2;
  int32_t m_triggerSource = 1;
  int32_t m_triggerType = 2;
  int32_t m_triggerLevel = 0;
  int32_t m_triggerDelay = 0;
  CWaveIn* m_capture = nullptr;
  SbqChufaCalCenter* m_trigger = nullptr;
  SbqAcquisitionHost* m_views = nullptr;
  SbqRunSteps m_run;
};
