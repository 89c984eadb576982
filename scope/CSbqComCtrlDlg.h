#pragma once
// The serial debugging dialog "串口调试": a modeless, resizable window that
// shows the bytes of the latest chunk the serial capture received, as
// hexadecimal ("%2x ") or signed decimal ("%2d ") numbers, and sends bytes
// typed as text (their GBK bytes) or as two-digit hexadecimal numbers through
// the capture's writer thread. "暂停" stops and resumes the display.
//
// Threads: the capture's monitor thread hands each chunk to Receiver(),
// which keeps only the latest one and posts at most one WM_COMCAP_DATA at a
// time; the UI thread shows it, at most every kDisplayIntervalMs, so a fast
// port never floods the event loop. Only the received view is rewritten: the
// check boxes and what the user is typing stay as they are. A send that the
// writer cannot take at once is retried from the event loop for up to
// kSendWaitMs, so the window never freezes on a stalled port.
//
// Lifetime: the serial-capture set creates the dialog with its pane as
// parent, attaches Receiver() to the capture, and on WM_COMCTRL_DLG_CLOSED
// (posted to the pane when the user closes the window) detaches it before
// deleting the dialog. UI thread only, except Receiver()'s PostComCapData.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "acquisition/CSbqComCapWave.h"
#include "acquisition/SendSlot.h"
#include "framework/WinMessage.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class CSbqComCtrlDlg : public QDialog {
 public:
  static constexpr int kResourceId = 491;
  static constexpr int kDisplayIntervalMs = 50;
  static constexpr int kSendWaitMs = 2000;
  static constexpr int64_t kNumbersPerLine = 16;

  CSbqComCtrlDlg(QWidget* ownerPane, CSbqComCapWave* source);
  ~CSbqComCtrlDlg() override;

  // Where the capture hands its copy of the received bytes.
  ComCapDataReceiver* Receiver();

  // Shows the bytes of one chunk in the received view (replacing what it
  // showed), kNumbersPerLine numbers a line.
  LRESULT OnComCapData(const uint8_t* bytes, int64_t count);
  // "发送".
  void OnSend();
  // "暂停" / "运行".
  void OnPause();
  bool IsPaused() const { return m_bPaused; }
  // A send is waiting for the writer.
  bool IsSending() const { return m_sendRetry.isActive(); }

  // The numbers of the received bytes as the dialog shows them.
  static QString FormatBytes(const uint8_t* bytes, int64_t count, bool hex);

  // The hexadecimal send text read into bytes, without messages.
  struct HexReading {
    enum Status { Ok, TooLong, NotHex } status = Ok;
    QString token;       // the refused token
    bool cut = false;    // more than kSendSlotBytes numbers: only the first ones were read
    int32_t count = 0;   // bytes written to the record
  };
  static HexReading ReadHex(const QString& text, uint8_t* out);
  // ReadHex with its messages: the byte count, or -1 (nothing to send).
  int32_t ParseHex(const QString& text, uint8_t* out);

  // The send text as the bytes the port gets: GBK, line breaks as CR LF, at
  // most kSendSlotBytes and never half a character. False (with nothing
  // written) when the text holds a character that GBK does not have.
  static bool TextBytes(const QString& text, std::string* bytes);

  QPlainTextEdit* ReceivedEdit() const { return m_received; }
  QPlainTextEdit* SendEdit() const { return m_send; }
  QCheckBox* HexSendBox() const { return m_hexSend; }
  QCheckBox* HexDisplayBox() const { return m_hexDisplay; }
  QPushButton* SendButton() const { return m_sendButton; }
  QPushButton* PauseButton() const { return m_pauseButton; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void done(int result) override;

 private:
  class Inbox;
  void OnSize(int width, int height);
  void ShowLatest();
  void StartSend(const UsbSendSlot& record);
  void RetrySend();
  void SendFailed();
  void Message(const QString& text);

  QPointer<QWidget> m_pane;
  CSbqComCapWave* m_source;
  bool m_bPaused = false;
  QPlainTextEdit* m_received = nullptr;  // 1159
  QPlainTextEdit* m_send = nullptr;      // 1052
  QCheckBox* m_hexSend = nullptr;        // 1015
  QCheckBox* m_hexDisplay = nullptr;     // 1016
  QPushButton* m_sendButton = nullptr;   // 1157
  QPushButton* m_pauseButton = nullptr;  // 1160
  std::unique_ptr<Inbox> m_inbox;
  QTimer m_displayTimer;
  QElapsedTimer m_sinceShown;
  QTimer m_sendRetry;
  QElapsedTimer m_sendClock;
  UsbSendSlot m_pending;
};
