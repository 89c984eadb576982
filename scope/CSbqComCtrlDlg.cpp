/*
 * Runs the serial debugging dialog. The capture's monitor thread drops each received chunk into
 * the Inbox, which posts one WM_COMCAP_DATA and no more until the UI thread takes the chunk.
 * event() paces the display with m_displayTimer and m_sinceShown, and ShowLatest formats the chunk
 * with FormatBytes. Sending builds a UsbSendSlot from hexadecimal or GBK text in OnSend and hands
 * it to the capture with a zero timeout; if it is refused, m_sendRetry retries until it succeeds,
 * the port closes or kSendWaitMs pass. Closing stops both timers and posts WM_COMCTRL_DLG_CLOSED
 * to the pane.
 */
#include "scope/CSbqComCtrlDlg.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <cstring>

#include "framework/WinMessage.h"
#include "platform/MessageBox.h"
#include "wavedata/TxtWaveFile.h"

namespace {

const char* const kCaption = "数字存储示波器";
const char* const kSendFailed = "发送失败,请确定串口是否打开！";
const char* const kTwoDigits = "十六进制发送数据时应该为两位(%1)！";
const char* const kNotHex = "发现不是十六进制数据(%1)！";
const char* const kCut = "最多一次发送1000个数，这次仅发送了前面的1000个数！";
const char* const kNotGbk = "发送的文字中有GBK编码不能表示的字符，没有发送！";

// Only digits and capital A to F count, because ReadHex upper-cases the text before calling this;
// any other character gives -1.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The length of the longest run of whole GBK characters within limit bytes
// (a lead byte 0x81..0xFE starts a two-byte character).
size_t WholeGbkPrefix(const std::string& bytes, size_t limit) {
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t len = static_cast<uint8_t>(bytes[i]) >= 0x81 ? 2 : 1;
    // A character that would cross limit stops the scan, so the prefix never ends with half a
    // character. With limit 3, a single byte followed by a lead and trail byte gives 3, but lead,
    // trail, lead, trail gives 2.
    if (i + len > limit) break;
    i += len;
  }
  // A lead byte in the last position pushes i one past the end; the clamp keeps the result inside
  // the string.
  return std::min(i, bytes.size());
}

}  // namespace

// The latest chunk the capture handed over, and whether a WM_COMCAP_DATA for
// it is on its way. PostComCapData runs on the capture's monitor thread.
class CSbqComCtrlDlg::Inbox : public ComCapDataReceiver {
 public:
  explicit Inbox(QObject* dialog) : m_dialog(dialog) {}

  // A new chunk replaces any chunk not yet taken, so only the latest survives. A message is posted
  // only when none is outstanding, and the post happens after the lock is released.
  void PostComCapData(int message, std::unique_ptr<uint8_t[]> bytes, int64_t count) override {
    bool post = false;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_bytes = std::move(bytes);
      m_count = count;
      post = !m_queued;
      m_queued = true;
    }
    // The set detaches this inbox before the dialog goes, so the dialog exists.
    if (post) PostWinMessage(m_dialog, message);
  }
  // Takes the latest chunk (null when there is none).
  std::unique_ptr<uint8_t[]> Take(int64_t* count) {
    std::lock_guard<std::mutex> g(m_lock);
    // Clearing the flag here lets the next chunk post a fresh message, even when the chunk taken
    // now is not shown.
    m_queued = false;
    *count = m_bytes ? m_count : 0;
    return std::move(m_bytes);
  }

 private:
  QObject* m_dialog;
  std::mutex m_lock;
  std::unique_ptr<uint8_t[]> m_bytes;
  int64_t m_count = 0;
  bool m_queued = false;
};

CSbqComCtrlDlg::CSbqComCtrlDlg(QWidget* ownerPane, CSbqComCapWave* source)
    : QDialog(ownerPane), m_pane(ownerPane), m_source(source), m_inbox(std::make_unique<Inbox>(this)) {
  setWindowTitle(QStringLiteral("串口调试"));
  setSizeGripEnabled(true);
  // A fixed-width font keeps the numbers of each line in columns.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  m_received = new QPlainTextEdit(this);
  m_received->setReadOnly(true);
  m_received->setUndoRedoEnabled(false);
  m_received->setFont(fixed);
  m_send = new QPlainTextEdit(this);
  m_send->setFont(fixed);
  m_sendButton = new QPushButton(QStringLiteral("发送"), this);
  m_hexSend = new QCheckBox(QStringLiteral("十六进制发送"), this);
  m_hexDisplay = new QCheckBox(QStringLiteral("十六进制显示"), this);
  m_pauseButton = new QPushButton(QStringLiteral("暂停"), this);
  // Neither button becomes the dialog's default, so Enter does not press one.
  for (QPushButton* b : {m_sendButton, m_pauseButton}) b->setAutoDefault(false);
  m_hexDisplay->setGeometry(10, 10, 100, 20);
  m_pauseButton->setGeometry(10, 40, 100, 25);
  connect(m_sendButton, &QPushButton::clicked, this, [this] { OnSend(); });
  connect(m_pauseButton, &QPushButton::clicked, this, [this] { OnPause(); });
  // Each start schedules one deferred ShowLatest. event() starts it only when a chunk arrives
  // sooner than kDisplayIntervalMs after the last display.
  m_displayTimer.setSingleShot(true);
  connect(&m_displayTimer, &QTimer::timeout, this, [this] { ShowLatest(); });
  // While a send waits, RetrySend runs every 20 ms.
  m_sendRetry.setInterval(20);
  connect(&m_sendRetry, &QTimer::timeout, this, [this] { RetrySend(); });
  // Started here so the first chunk finds a valid elapsed time.
  m_sinceShown.start();
  resize(640, 420);
}

CSbqComCtrlDlg::~CSbqComCtrlDlg() = default;

ComCapDataReceiver* CSbqComCtrlDlg::Receiver() { return m_inbox.get(); }

void CSbqComCtrlDlg::Message(const QString& text) {
  // The box is parented to the pane's window while the pane exists, and to none otherwise.
  ShowMessageBox(text.toStdString(), kCaption, mb::OK, m_pane ? m_pane->window() : nullptr);
}

QString CSbqComCtrlDlg::FormatBytes(const uint8_t* bytes, int64_t count, bool hex) {
  QString text;
  // Null bytes, or a count of zero or less, give an empty string.
  if (!bytes || count <= 0) return text;
  // Each number takes three to five characters. The reservation assumes four and is capped at 2^26
  // numbers, so a huge count cannot request a huge buffer up front.
  text.reserve(static_cast<qsizetype>(std::min<int64_t>(count, int64_t{1} << 26) * 4));
  char number[8];
  for (int64_t i = 0; i < count; ++i) {
    // Hex is lowercase and two wide: 0x05 gives " 5 " and 0xFF gives "ff ". Decimal reads the byte
    // as signed, so 0xFF gives "-1 " and 0x80 gives "-128 ", which still fits in number.
    if (hex)
      std::snprintf(number, sizeof number, "%2x ", static_cast<unsigned>(bytes[i]));
    else
      std::snprintf(number, sizeof number, "%2d ", static_cast<int>(static_cast<int8_t>(bytes[i])));
    text += QLatin1String(number);
  }
  return text;
}

// Sixteen numbers a line: the view then lays out only the lines it shows, so
// a chunk of thousands of bytes costs the UI thread no more than a few.
LRESULT CSbqComCtrlDlg::OnComCapData(const uint8_t* bytes, int64_t count) {
  const bool hex = m_hexDisplay->isChecked();
  QString text;
  // For example, 40 bytes make three lines of 16, 16 and 8 numbers.
  for (int64_t i = 0; i < count; i += kNumbersPerLine) {
    if (i > 0) text += u'\n';
    text += FormatBytes(bytes + i, std::min<int64_t>(kNumbersPerLine, count - i), hex);
  }
  // setPlainText replaces the whole view, so only the latest chunk is ever shown.
  m_received->setPlainText(text);
  return 0;
}

bool CSbqComCtrlDlg::event(QEvent* e) {
  WinMessage* m = AsWinMessage(e);
  // Every other event goes to QDialog.
  if (!m || m->message() != WM_COMCAP_DATA) return QDialog::event(e);
  // Coalesced: the latest chunk is shown at most every kDisplayIntervalMs.
  if (!m_displayTimer.isActive()) {
    const int64_t since = m_sinceShown.elapsed();
    if (since >= kDisplayIntervalMs)
      ShowLatest();
    else
      m_displayTimer.start(static_cast<int>(kDisplayIntervalMs - since));
  }
  // The message is consumed here.
  return true;
}

void CSbqComCtrlDlg::ShowLatest() {
  int64_t count = 0;
  // The chunk is taken even when paused, which resets the Inbox flag so later chunks keep posting.
  std::unique_ptr<uint8_t[]> bytes = m_inbox->Take(&count);
  if (!bytes || m_bPaused) return;
  OnComCapData(bytes.get(), count);
  // The interval counts only from chunks that were actually shown.
  m_sinceShown.restart();
}

CSbqComCtrlDlg::HexReading CSbqComCtrlDlg::ReadHex(const QString& input, uint8_t* out) {
  HexReading r;
  // Upper-casing lets lowercase digits pass HexDigit.
  QString text = input.toUpper();
  if (text.isEmpty()) return r;
  // A trailing space lets the same search find the last token as well as the others.
  if (!text.endsWith(u' ')) text += u' ';
  qsizetype pos = 0;
  // Tokens are the text between spaces: "0A 1F" gives 0x0A and 0x1F. Two spaces in a row make an
  // empty token, which fails as NotHex, as does a one-digit token such as "A"; "ABC" is TooLong.
  // Reading stops once kSendSlotBytes bytes are written.
  while (pos < text.size() && r.count < kSendSlotBytes) {
    const qsizetype space = text.indexOf(u' ', pos);
    if (space < 0) break;
    const QString token = text.mid(pos, space - pos);
    if (token.size() > 2) return {HexReading::TooLong, token, false, 0};
    const int high = token.size() > 0 ? HexDigit(token[0]) : -1;
    const int low = token.size() > 1 ? HexDigit(token[1]) : -1;
    if (high < 0 || low < 0) return {HexReading::NotHex, token, false, 0};
    out[r.count++] = static_cast<uint8_t>(high * 16 + low);
    pos = space + 1;
  }
  // The reading is cut only when the record is full and text remains. Exactly kSendSlotBytes
  // tokens leave pos at the end, so they are not cut.
  r.cut = r.count == kSendSlotBytes && pos < text.size();
  return r;
}

int32_t CSbqComCtrlDlg::ParseHex(const QString& text, uint8_t* out) {
  const HexReading r = ReadHex(text, out);
  if (r.status == HexReading::TooLong) {
    Message(QString::fromUtf8(kTwoDigits).arg(r.token));
    return -1;
  }
  if (r.status == HexReading::NotHex) {
    Message(QString::fromUtf8(kNotHex).arg(r.token));
    return -1;
  }
  // A cut reading is still sent, first bytes only.
  if (r.cut) Message(QString::fromUtf8(kCut));
  return r.count;
}

bool CSbqComCtrlDlg::TextBytes(const QString& text, std::string* bytes) {
  QString crlf = text;
  // CR LF first becomes LF, then every LF becomes CR LF, so both "a\r\nb" and "a\nb" send a, CR,
  // LF, b.
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
  const std::string utf8 = crlf.toStdString();
  std::string gbk = textfile::GbkFromUtf8(utf8);
  // An empty result from non-empty text counts as a failed conversion. Empty text yields empty
  // bytes and true.
  if (gbk.empty() && !utf8.empty()) return false;
  // Truncation keeps whole characters only, so the record never ends with a lone lead byte.
  gbk.resize(WholeGbkPrefix(gbk, kSendSlotBytes));
  *bytes = std::move(gbk);
  return true;
}

void CSbqComCtrlDlg::OnSend() {
  // A send that is still retrying blocks another one; the button is disabled meanwhile as well.
  if (IsSending()) return;
  UsbSendSlot record;
  int32_t count = 0;
  if (m_hexSend->isChecked()) {
    count = ParseHex(m_send->toPlainText(), record.data);
  } else {
    std::string bytes;
    if (!TextBytes(m_send->toPlainText(), &bytes)) {
      Message(QString::fromUtf8(kNotGbk));
      return;
    }
    count = static_cast<int32_t>(bytes.size());
    std::memcpy(record.data, bytes.data(), bytes.size());
  }
  // Empty text, or hexadecimal text that ParseHex refused (it has already said why), sends
  // nothing.
  if (count < 1) return;
  record.length = count;
  // Format errors are reported before a closed port is.
  if (!m_source || !m_source->IsOpen()) {
    Message(QString::fromUtf8(kSendFailed));
    return;
  }
  StartSend(record);
}

// The writer takes the record at once unless it is still busy with the one
// before; then the event loop retries until kSendWaitMs have passed.
void CSbqComCtrlDlg::StartSend(const UsbSendSlot& record) {
  // A zero timeout makes Send return at once instead of blocking the UI thread.
  if (m_source->Send(record, std::chrono::milliseconds(0))) return;
  if (!m_source->IsOpen()) return SendFailed();
  // The record is copied because OnSend's local is gone once this returns.
  m_pending = record;
  m_sendClock.start();
  m_sendButton->setEnabled(false);
  m_sendRetry.start();
}

void CSbqComCtrlDlg::RetrySend() {
  // The port is checked before each attempt, so a port closed during the wait ends the retry.
  if (m_source->IsOpen() && m_source->Send(m_pending, std::chrono::milliseconds(0))) {
    m_sendRetry.stop();
    m_sendButton->setEnabled(true);
    return;
  }
  // Otherwise the timer keeps firing; failure comes at the first tick at or past kSendWaitMs.
  if (!m_source->IsOpen() || m_sendClock.elapsed() >= kSendWaitMs) SendFailed();
}

void CSbqComCtrlDlg::SendFailed() {
  m_sendRetry.stop();
  m_sendButton->setEnabled(true);
  Message(QString::fromUtf8(kSendFailed));
}

void CSbqComCtrlDlg::OnPause() {
  m_bPaused = !m_bPaused;
  m_pauseButton->setText(m_bPaused ? QStringLiteral("运行") : QStringLiteral("暂停"));
  // The capture is told whether the dialog displays, which is the opposite of the pause state.
  if (m_source) m_source->SetDialogDisplay(!m_bPaused);
  if (m_bPaused) {
    // A display that is already scheduled is cancelled.
    m_displayTimer.stop();
    int64_t count = 0;
    m_inbox->Take(&count);  // what arrived before the pause is not shown after it
  }
}

void CSbqComCtrlDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  OnSize(e->size().width(), e->size().height());
}

void CSbqComCtrlDlg::OnSize(int w, int h) {
  // The controls sit in a 120-pixel left column. The received view takes the upper three quarters
  // and the send box the lower quarter less a 3-pixel gap. At the initial 640 by 420, the received
  // view is 520 by 315, the send box starts at y 318 with height 102, the check box is at y 335
  // and the send button at y 375.
  m_received->setGeometry(120, 0, w - 120, 3 * h / 4);
  m_send->setGeometry(120, 3 * h / 4 + 3, w - 120, h / 4 - 3);
  m_hexSend->setGeometry(10, h / 8 + 3 * h / 4 - 32, 100, 20);
  m_sendButton->setGeometry(10, h / 8 + 3 * h / 4 + 8, 100, 25);
}

void CSbqComCtrlDlg::done(int result) {
  // Both timers stop first so no retry or display runs on a closing dialog. The pane learns of the
  // close through a posted message, after this call returns.
  m_sendRetry.stop();
  m_displayTimer.stop();
  PostWinMessage(m_pane, WM_COMCTRL_DLG_CLOSED, 0, 0);
  QDialog::done(result);
}
