#pragma once
// The settings sets of a USB oscilloscope device in the acquisition pane:
// CSbqUsbProperty for the full devices, CSbqUsbOviProperty for the small
// "Ovi-0.1" devices. Both switch the frame's USB source's two channels on and
// off, set the trigger and show what the device describes of itself; the
// full set also chooses between the device's hardware trigger and the
// pipeline's software trigger, and sets the interpolation flags, the
// calibration, a fixed sample rate and the probe factor.
//
// The first channel start of a run hands the set's trigger choices to the
// pipeline and switches every view's channels off once; each start then
// switches the started channel on in the views. A start the device refuses
// shows "打开失败，请确定该设备是否连接！" and leaves nothing on. A channel
// trigger source ("左通道", "右通道") needs both channels on; whenever fewer
// are on, the source is "各自" again. The sets refuse to close while a
// channel acquires.
//
// UI thread only. The USB source is the frame's current one, asked for at
// each use (the pane deletes a set before the source it was built for); the
// trigger, interpolation stage and views belong to the frame. Deleting a set
// touches none of them.

#include <QString>
#include <cstdint>
#include <optional>

#include "scope/CSbqAbstProperty.h"
#include "scope/SbqGridSet.h"
#include "scope/SbqRunSteps.h"

class BasicUsbWave;
class CCheckBoxProp;
class SbqChufaCalCenter;
class SbqNeichaCalCenter;

// What both USB sets share: the channel rows and switches, the trigger rows'
// rules, the device rows, and the toolbar's operations on the source.
class SbqUsbSet : public SbqGridSet<CSbqAbstProperty> {
 public:
  // The rows' data ids (each row has its own).
  enum RowId : int {
    kTriggerType = 2,
    kTriggerLevel = 3,
    kCh1 = 6,
    kCh2 = 7,
    kTriggerSource = 12,
    kTriggerDelay = 13,
    kFixedRate = 14,
    kRate = 15,
    kProbe = 16,
    kTriggerMode = 17,
    kCalibration = 18,
    kAutoInterpolation = 19,
    kInterpolation = 20,
    // The device's own description (read only).
    kVendor = 21,
    kModel,
    kChannelCount,
    kMaxRate,
    kMinRate,
    kDeviceRate,
    kBits,
    kSign,
    kDepth,
    kMinInput,
    kMaxInput,
  };

  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM, LPARAM) override { return 0; }
  bool CanClose() override;
  void EnableProperties(bool) override {}

  bool TogglePause() override;
  bool IsPaused() override;
  void AutoDetect() override;
  bool CanAutoDetect() override;
  bool IsCh1On() override;
  bool IsCh2On() override;
  int32_t GetSampleRate() override;

  bool StartCh1() { return StartChannel(1); }
  bool StartCh2() { return StartChannel(2); }
  void StopCh1() { StopChannel(1); }
  void StopCh2() { StopChannel(2); }

  // The set's own trigger choices (handed to the pipeline at a run's first start).
  int32_t TriggerModeValue() const { return m_triggerMode; }
  int32_t TriggerSourceValue() const { return m_triggerSource; }
  int32_t TriggerTypeValue() const { return m_triggerType; }
  bool IsStarted() const { return m_run.IsStarted(); }

  // The probe row's factor: "×10" 10, any other text 1.
  static int32_t ProbeFactorOfText(const QString& text);
  // The vendor row's text for a device's vendor field.
  static QString VendorText(const std::string& vendorField);

 protected:
  // The source, trigger and views of the pane's frame, and the software
  // trigger's defaults; false when the pane has no frame.
  bool Bind(CAbsPropertyCtrl* pane);
  // The frame's current USB source (null when there is none).
  BasicUsbWave* Source() const;
  // Creates the grid with its "通道控制" group; false when it cannot.
  bool CreateGridWithChannels(CAbsPropertyCtrl* pane);
  // The "触发条件" group with the set's trigger choices ("硬件触发" offered
  // only when hardwareOffered).
  void AddTriggerGroup(bool hardwareOffered, const char* sourceDescription);
  // The "设备属性" group: the full devices' rows, or the small device's.
  void AddDeviceRows(bool full);
  // The six software-trigger conditions as list options.
  static void AddAllConditions(PropertyGridProperty* row);

  // The channel boxes (ids 6 and 7): start or stop, with the refusal's
  // message; true when the id was one of them.
  bool OnChannelBox(int id, CCheckBoxProp* row);
  // A trigger source chosen in its row (id 12): the two-channel rule; the
  // code that stands.
  int32_t ChooseTriggerSource(PropertyGridProperty* row);
  // The source row offers "各自", and with both channels on also the channel
  // sources this trigger can use; a source the list no longer holds goes
  // back to "各自".
  void UpdateTriggerSources();
  // The channel sources (2, 4) the trigger in force can use.
  virtual int32_t ChannelTriggerSources() { return 2 | 4; }
  // The source code that no longer stands: the set, the pipeline and (for
  // the hardware trigger) the device go back to "各自".
  virtual void ResetTriggerSource();

  QPointer<CAbsPropertyCtrl> m_pane;
  SbqAcquisitionHost* m_host = nullptr;
  SbqChufaCalCenter* m_trigger = nullptr;
  int32_t m_triggerMode = 2;
  int32_t m_triggerSource = 1;
  int32_t m_triggerType = 2;
  int32_t m_triggerLevel = 0;
  int32_t m_triggerDelay = 0;

 private:
  bool StartChannel(int channel);
  void StopChannel(int channel);

  SbqRunSteps m_run;
};

class CSbqUsbProperty : public SbqUsbSet {
 public:
  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;

  // Fills the trigger rows for the mode in force: from the device in
  // hardware mode, from the pipeline's software trigger in software mode.
  void RefreshTriggerRows();
  bool HasHardwareTrigger() const { return m_hardwareTrigger; }

 protected:
  int32_t ChannelTriggerSources() override;
  void ResetTriggerSource() override;

 private:
  void AddTriggerRows();
  void AddSettingRows(CAbsPropertyCtrl* pane);
  // The hardware trigger's condition row: the device's conditions, the
  // lowest one set of the source's condition (or the first the device has).
  void RefreshHardwareConditions(PropertyGridProperty* row);
  void SetTriggerMode(int32_t mode);

  SbqNeichaCalCenter* m_interpolation = nullptr;
  bool m_hardwareTrigger = false;
};

class CSbqUsbOviProperty : public SbqUsbSet {
 public:
  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;
};
