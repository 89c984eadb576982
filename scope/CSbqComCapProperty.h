#pragma once
// The serial-capture settings set of the acquisition pane ("串口捕获"): the
// port (the serial port table's numbers, shown "COMn", the device nodes in
// the row's description), the line settings and how received bytes become
// samples, all applied to the frame's serial capture source at its next
// opening; "打开串口" opens and closes the port, and the "调试窗口" button
// opens the serial debugging dialog, which the set owns.
//
// Opening switches every view to CH1 only with a free-running software
// trigger. While the port is open the rows are greyed and the set refuses to
// close; a port that goes away while open (unplugged, far end closed) is
// closed with a message, so the set never shows a dead port as open.
// UI thread only.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "acquisition/EnumerateSerialPorts.h"
#include "scope/CSbqAbstProperty.h"
#include "scope/SbqGridSet.h"

class CSbqComCapWave;
class CSbqComCtrlDlg;
class SbqAcquisitionHost;
class SbqChufaCalCenter;

class CSbqComCapProperty : public SbqGridSet<CSbqAbstProperty> {
 public:
  enum RowId : int {
    kDialogButton = 0,
    kOpen = 1,
    kPort = 2,
    kReadSize = 3,
    kFrameGap = 4,
    kRate = 5,
    kBaud = 6,
    kParity = 7,
    kStopBits = 8,
    kDataBits = 9,
    kSampleBits = 10,
    kSign = 11,
  };
  static constexpr int kMaxPorts = 10;
  static constexpr int kHangUpCheckMs = 200;

  CSbqComCapProperty();
  ~CSbqComCapProperty() override;

  int Create(CAbsPropertyCtrl* pane) override;
  LRESULT OnPropertyChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnDlgButton(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnComCtrlDlgClosed(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnComboCreate(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComboSelect(WPARAM, LPARAM) override { return 0; }
  bool CanClose() override { return !IsOpen(); }
  void EnableProperties(bool) override {}

  bool TogglePause() override { return false; }
  bool IsPaused() override { return false; }
  void AutoDetect() override {}
  bool CanAutoDetect() override { return false; }
  bool IsCh1On() override { return IsOpen(); }
  bool IsCh2On() override { return false; }
  int32_t GetSampleRate() override;

  bool OpenPort();
  void EnableRows(bool enable);

  // EnumerateSerialPorts' callback: stores the number after "COM".
  static int ComPortFoundCallback(void* set, const char* portName);
  // The port lister (EnumerateSerialPorts; tests give their own).
  using PortEnumerator = bool (*)(::ComPortFoundCallback callback, void* user);
  static void SetPortEnumerator(PortEnumerator enumerator);

  // The port of a "COMn" text: n any number of the port table (1 to 1024),
  // as the port list offers them; 0 when the text is no such name.
  static int32_t PortOfText(const QString& text);
  // Whether a sample width and sign can go together (32 bits are signed only).
  static bool IsSampleFormatAllowed(int32_t bits, bool isSigned);

  const std::vector<int32_t>& Ports() const { return m_ports; }
  CSbqComCtrlDlg* Dialog() const { return m_dialog; }

 private:
  bool IsOpen() const;
  void FindPorts();
  void AddRows();
  void ClosePort();
  void CheckHangUp();
  void SetPortFromRow(PropertyGridProperty* row);
  void SetSampleBits(PropertyGridProperty* row);
  void SetSign(PropertyGridProperty* row);
  void CloseDialog();
  QString PortDescription() const;
  void Message(const QString& text);

  std::vector<int32_t> m_ports;
  QPointer<CAbsPropertyCtrl> m_pane;
  CSbqComCapWave* m_source = nullptr;
  SbqChufaCalCenter* m_trigger = nullptr;
  SbqAcquisitionHost* m_views = nullptr;
  CSbqComCtrlDlg* m_dialog = nullptr;
  QTimer m_hangUpCheck;
};
