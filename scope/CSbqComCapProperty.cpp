/*
 * Serial-capture page of the acquisition property pane. Create takes the serial capture, the
 * trigger and the view host from the pane's host, collects the ports and builds the grid rows from
 * the capture's current settings. Row edits come back through OnPropertyChanged and are checked
 * before being written to the capture. Ticking the open box starts the capture, locks the setting
 * rows and starts a timer that notices a port that dropped or a capture stopped elsewhere. The
 * debug dialog is made on demand, handed to the capture as its receiver, and detached from the
 * capture before it is deleted.
 */
#include "scope/CSbqComCapProperty.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "acquisition/CSbqComCapWave.h"
#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CCustomDlgProp.h"
#include "dsp/SbqChufaCalCenter.h"
#include "platform/Decimal.h"
#include "platform/MessageBox.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortTable.h"
#include "scope/CSbqComCtrlDlg.h"
#include "scope/SbqAcquisitionHost.h"

namespace {

const char* const kCaption = "数字存储示波器";
const char* const kNoPortFound = "自动检测串口失败！";
// %1 is filled with the port number through QString::arg.
const char* const kOpenFailed = "串口COM%1打开失败，请确定该串口是否存在！";
const char* const kPortBusy = "串口COM%1正被本程序的其他功能使用，打开失败！";
const char* const kPortGone = "串口COM%1已断开，串口已关闭！";
const char* const kPortFormat = "串口号的格式应该为“COMn”,其中n(1-99)为串口号，请确定格式正确！";
const char* const kSignedOnly = "对不起32位只支持有符号数！";
const char* const kSigned = "有符号";
const char* const kUnsigned = "无符号";

// The list-row options. An edited value is matched against these texts, and text not in the list
// is ignored.
constexpr std::array<const char*, 9> kBaudTexts = {"2400",  "4800",  "9600",  "19200", "38400",
                                               "43000", "56000", "57600", "115200"};
// The capture stores parity and stop bits as the position of the text in these arrays (0..2).
constexpr std::array<const char*, 3> kParityTexts = {"无(NONE)", "奇校验(ODD)", "偶校验(EVEN)"};
constexpr std::array<const char*, 3> kStopBitTexts = {"1", "1.5", "2"};
constexpr std::array<const char*, 3> kSampleBitTexts = {"8", "16", "32"};

// Replaced through SetPortEnumerator; passing null restores EnumerateSerialPorts.
CSbqComCapProperty::PortEnumerator g_enumerator = &EnumerateSerialPorts;

template <size_t N>
int IndexOf(const std::array<const char*, N>& options, const QString& text) {
  // Returns -1 when the text matches no option.
  for (size_t i = 0; i < N; ++i)
    if (text == QString::fromUtf8(options[i])) return static_cast<int>(i);
  return -1;
}

template <size_t N>
QString OptionText(const std::array<const char*, N>& options, int index) {
  // An index outside the options gives an empty string, e.g. a parity of 3.
  return index >= 0 && index < static_cast<int>(N) ? QString::fromUtf8(options[static_cast<size_t>(index)])
                                                   : QString();
}

QString ComName(int32_t port) { return QStringLiteral("COM%1").arg(port); }

}  // namespace

CSbqComCapProperty::CSbqComCapProperty() {
  // Only runs between a successful open and ClosePort.
  m_hangUpCheck.setInterval(kHangUpCheckMs);
  QObject::connect(&m_hangUpCheck, &QTimer::timeout, [this] { CheckHangUp(); });
}

CSbqComCapProperty::~CSbqComCapProperty() {
  // The timer is stopped first so CheckHangUp cannot run during teardown; the dialog is detached
  // from the capture before it is deleted.
  m_hangUpCheck.stop();
  CloseDialog();
  DestroyWindow();
}

void CSbqComCapProperty::SetPortEnumerator(PortEnumerator enumerator) {
  g_enumerator = enumerator ? enumerator : &EnumerateSerialPorts;
}

bool CSbqComCapProperty::IsOpen() const { return m_source && m_source->IsOpen(); }

int32_t CSbqComCapProperty::GetSampleRate() { return m_source ? m_source->GetSampleRate() : 0; }

void CSbqComCapProperty::Message(const QString& text) {
  ShowMessageBox(text.toStdString(), kCaption, mb::OK, m_pane ? m_pane->window() : nullptr);
}

int CSbqComCapProperty::ComPortFoundCallback(void* user, const char* portName) {
  auto* set = static_cast<CSbqComCapProperty*>(user);
  if (!set || !portName) return 1;
  std::string_view name(portName);
  // Keeps only names "COMn" with n inside the SerialPortTable range, up to kMaxPorts entries.
  // Example: "COM12" adds 12, "LPT1" is skipped. Every call returns 1.
  if (static_cast<int>(set->m_ports.size()) < kMaxPorts && name.substr(0, 3) == "COM") {
    int64_t n = 0;
    if (decimal::ReadWhole(name.substr(3), SerialPortTable::kFirstPort, SerialPortTable::kLastPort, &n))
      set->m_ports.push_back(static_cast<int32_t>(n));
  }
  return 1;
}

int32_t CSbqComCapProperty::PortOfText(const QString& text) {
  // Case-insensitive prefix followed by digits only, in range; any other text gives 0. Example:
  // "com7" gives 7, while "COM 7" and "COM" give 0.
  if (text.left(3).compare(QStringLiteral("COM"), Qt::CaseInsensitive) != 0) return 0;
  const QString digits = text.mid(3);
  if (digits.isEmpty()) return 0;
  for (const QChar c : digits)
    if (c.unicode() < u'0' || c.unicode() > u'9') return 0;
  int64_t port = 0;
  if (!decimal::ReadWhole(digits.toStdString(), SerialPortTable::kFirstPort, SerialPortTable::kLastPort, &port))
    return 0;
  return static_cast<int32_t>(port);
}

// Only 32-bit unsigned is refused: (16, false) passes, (32, false) does not.
bool CSbqComCapProperty::IsSampleFormatAllowed(int32_t bits, bool isSigned) { return bits != 32 || isSigned; }

int CSbqComCapProperty::Create(CAbsPropertyCtrl* pane) {
  m_pane = pane;
  SbqAcquisitionHost* host = CSbqAbstProperty::HostOf(pane);
  // Returns -1 without building rows when the host lacks the capture or the trigger, or when the
  // grid cannot be made.
  if (!host || !host->SerialCapture() || !host->Trigger()) return -1;
  m_source = host->SerialCapture();
  m_trigger = host->Trigger();
  m_views = host;
  // Must run before AddRows, which lists m_ports and shows the port this sets on the capture.
  FindPorts();
  m_grid = CreateGrid(pane, 2);
  if (!m_grid) return -1;
  AddRows();
  return 0;
}

void CSbqComCapProperty::FindPorts() {
  m_ports.clear();
  g_enumerator(&CSbqComCapProperty::ComPortFoundCallback, this);
  if (m_ports.empty()) {
    Message(QString::fromUtf8(kNoPortFound));
    // With nothing found, COM1..COM10 are offered so the list is never empty and front() below has
    // an element.
    for (int32_t p = 1; p <= 10; ++p) m_ports.push_back(p);
  }
  std::sort(m_ports.begin(), m_ports.end());
  // Sorted and deduplicated; the capture starts on the lowest port.
  m_ports.erase(std::unique(m_ports.begin(), m_ports.end()), m_ports.end());
  m_source->SetPort(m_ports.front());
}

QString CSbqComCapProperty::PortDescription() const {
  QString text = QStringLiteral("选择串口号");
  for (int32_t p : m_ports) {
    const std::string node = SerialPortTable::Global().NodeOf(p);
    // Only ports with a device node are described.
    if (!node.empty()) text += QStringLiteral("\n%1: %2").arg(ComName(p), QString::fromStdString(node));
  }
  return text;
}

void CSbqComCapProperty::AddRows() {
  QObject* owner = m_pane;
  auto* control = new PropertyGridProperty(QStringLiteral("串口控制"));
  control->AddSubItem(new CCheckBoxProp(owner, QStringLiteral("打开串口"), false, QStringLiteral("打开串口"), kOpen));
  // Each row carries an id (kOpen, kPort, ...), which OnPropertyChanged and EnableRows look up.
  auto* port = new PropertyGridProperty(QStringLiteral("串口号"), QVariant(ComName(m_source->GetPort())),
                                        PortDescription(), kPort);
  for (int32_t p : m_ports) port->AddOption(ComName(p));
  port->AllowEdit(true);
  control->AddSubItem(port);
  control->AddSubItem(ListRow("波特率", QString::number(m_source->GetBaudRate()), "设置波特率", kBaud, kBaudTexts));
  auto* dataBits = new PropertyGridProperty(QStringLiteral("数据位"), QVariant(int(m_source->GetByteSize())),
                                            QStringLiteral("设置数据位"), kDataBits);
  dataBits->AllowEdit(false);
  control->AddSubItem(dataBits);
  control->AddSubItem(ListRow("校验位", OptionText(kParityTexts, m_source->GetParity()), "设置校验位", kParity, kParityTexts));
  control->AddSubItem(ListRow("停止位", OptionText(kStopBitTexts, m_source->GetStopBits()), "设置停止位", kStopBits, kStopBitTexts));
  m_grid->AddProperty(control);

  auto* data = new PropertyGridProperty(QStringLiteral("数据属性"));
  data->AddSubItem(NumberRow("采样率", m_source->GetSampleRate(), "设置捕获数据的采样率", kRate, 1, 100000000));
  data->AddSubItem(
      NumberRow("捕获数据长度", m_source->GetReadSize(), "设置每次捕获数据长度\n", kReadSize, 0, 1000000));
  data->AddSubItem(ListRow("数据位数", QString::number(m_source->GetSampleBits()), "设置捕获数据位数(高位先发)",
                           kSampleBits, kSampleBitTexts));
  data->AddSubItem(ListRow("数据符号", QString::fromUtf8(m_source->IsSigned() ? kSigned : kUnsigned),
                           "设置捕获数据有无符号", kSign, std::array<const char*, 2>{kSigned, kUnsigned}));
  data->AddSubItem(NumberRow("帧时间间隔(ms)", m_source->GetFrameGap(),
                             "设置两帧之间的最大时间间隔\t\t\t\t\t\t\t\t\t     超过该时间就表明没有数据了，串口返回",
                             kFrameGap, 0, 1000000));
  m_grid->AddProperty(data);

  auto* debug = new PropertyGridProperty(QStringLiteral("调试窗口"));
  auto* button = new CCustomDlgProp(QStringLiteral("串口"), QVariant(QStringLiteral("调试窗口")),
                                    QStringLiteral("打开串口调试窗口"), kDialogButton);
  button->SetOwner(owner);
  button->AllowEdit(false);
  debug->AddSubItem(button);
  m_grid->AddProperty(debug);
}

LRESULT CSbqComCapProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  auto* row = reinterpret_cast<CCheckBoxProp*>(lParam);
  // Only the open box is handled. On a failed open the box is unticked and the rows stay editable.
  if (static_cast<int>(wParam) != kOpen || !row) return 0;
  if (row->IsChecked()) {
    if (OpenPort()) {
      EnableRows(false);
      m_hangUpCheck.start();
    } else {
      row->SetChecked(false);
      EnableRows(true);
    }
  } else {
    ClosePort();
  }
  return 0;
}

bool CSbqComCapProperty::OpenPort() {
  if (!m_source || !m_trigger || !m_views) return false;
  // Before starting, the trigger is reset and both channels are switched off, then CH1 on, so the
  // views subscribe afresh.
  m_trigger->Set(TriggerSoftware, TriggerEach, TriggerNone, 0, 0);
  m_views->DisableCh1();
  m_views->DisableCh2();
  m_views->EnableCh1();
  // Cleared so that the EBUSY test reads this attempt's error: EBUSY gives the busy message, any
  // other value the open-failed one.
  errno = 0;
  if (m_source->Start()) return true;
  const int err = errno;
  // The capture has said itself why it refuses 1.5 stop bits.
  if (m_source->GetStopBits() != serialstopbits::OneAndHalf)
    Message(QString::fromUtf8(err == EBUSY ? kPortBusy : kOpenFailed).arg(m_source->GetPort()));
  // A failed open leaves both channels off again.
  m_views->DisableCh1();
  m_views->DisableCh2();
  return false;
}

void CSbqComCapProperty::ClosePort() {
  // Stopped first so the check cannot close the port a second time.
  m_hangUpCheck.stop();
  if (m_source) m_source->Stop();
  if (m_views) {
    m_views->DisableCh1();
    m_views->DisableCh2();
  }
  EnableRows(true);
}

// A port that went away while open: closed as if the user had unticked it,
// with a message. (A source stopped elsewhere only unticks the row.)
void CSbqComCapProperty::CheckHangUp() {
  if (!m_source) return;
  const bool gone = m_source->IsHungUp();
  // Returns while the port is open and not hung up. A capture closed without a hang-up is still
  // closed and unticked, but without a message.
  if (!gone && m_source->IsOpen()) return;
  ClosePort();
  if (auto* open = dynamic_cast<CCheckBoxProp*>(Row(kOpen))) open->SetChecked(false);
  if (gone) Message(QString::fromUtf8(kPortGone).arg(m_source->GetPort()));
}

void CSbqComCapProperty::EnableRows(bool enable) {
  // Every setting row is locked while the port is open; the open box itself stays usable.
  for (int id : {kPort, kBaud, kDataBits, kParity, kStopBits, kRate, kReadSize, kSampleBits, kSign, kFrameGap})
    if (PropertyGridProperty* row = Row(id)) row->Enable(enable);
}

LRESULT CSbqComCapProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  if (!row || !m_source) return 0;
  const QString text = row->GetValue().toString();
  // Dispatches on the row id; list rows write to the capture only when their text is one of the
  // options.
  switch (static_cast<int>(row->GetData())) {
    case kPort: SetPortFromRow(row); break;
    case kReadSize: m_source->SetReadSize(row->GetValue().toInt()); break;
    case kFrameGap: m_source->SetFrameGap(row->GetValue().toInt()); break;
    case kRate: m_source->SetSampleRate(row->GetValue().toInt()); break;
    case kBaud:
      if (IndexOf(kBaudTexts, text) >= 0) m_source->SetBaudRate(text.toInt());
      break;
    case kParity:
      if (const int i = IndexOf(kParityTexts, text); i >= 0) m_source->SetParity(static_cast<uint8_t>(i));
      break;
    case kStopBits:
      if (const int i = IndexOf(kStopBitTexts, text); i >= 0) m_source->SetStopBits(static_cast<uint8_t>(i));
      break;
    case kSampleBits: SetSampleBits(row); break;
    case kSign: SetSign(row); break;
    default: break;
  }
  return 0;
}

// A text that is no port name is refused, and the row shows the port kept.
void CSbqComCapProperty::SetPortFromRow(PropertyGridProperty* row) {
  const int32_t port = PortOfText(row->GetValue().toString());
  if (port == 0) {
    Message(QString::fromUtf8(kPortFormat));
  } else {
    m_source->SetPort(port);
  }
  // The row is always rewritten with the port kept, so an accepted "com3" shows as "COM3".
  row->SetValue(QVariant(ComName(m_source->GetPort())));
}

// 32 bits only go with signed samples; a refused width leaves the row at the width kept.
void CSbqComCapProperty::SetSampleBits(PropertyGridProperty* row) {
  const int i = IndexOf(kSampleBitTexts, row->GetValue().toString());
  if (i < 0) return;
  // The width is read from the matched option text, not from the row.
  const int32_t bits = QString::fromUtf8(kSampleBitTexts[static_cast<size_t>(i)]).toInt();
  if (!IsSampleFormatAllowed(bits, m_source->IsSigned())) {
    Message(QString::fromUtf8(kSignedOnly));
    row->SetValue(QVariant(QString::number(m_source->GetSampleBits())));
    return;
  }
  m_source->SetSampleBits(bits);
}

void CSbqComCapProperty::SetSign(PropertyGridProperty* row) {
  const QString text = row->GetValue().toString();
  if (text == QString::fromUtf8(kSigned)) {
    m_source->SetSigned(true);
  } else if (text == QString::fromUtf8(kUnsigned)) {
    // Unsigned is refused while samples are 32 bits, and the row goes back to signed.
    if (!IsSampleFormatAllowed(m_source->GetSampleBits(), false)) {
      Message(QString::fromUtf8(kSignedOnly));
      row->SetValue(QVariant(QString::fromUtf8(kSigned)));
      return;
    }
    m_source->SetSigned(false);
  }
}

LRESULT CSbqComCapProperty::OnDlgButton(WPARAM, LPARAM) {
  if (!m_source || !m_pane) return 0;
  // Only one dialog exists; a second press brings it to the front.
  if (m_dialog) {
    m_dialog->raise();
    m_dialog->activateWindow();
    return 0;
  }
  m_dialog = new CSbqComCtrlDlg(m_pane, m_source);
  m_dialog->show();
  m_source->SetDialog(m_dialog->Receiver());
  m_source->SetDialogDisplay(true);
  return 0;
}

LRESULT CSbqComCapProperty::OnComCtrlDlgClosed(WPARAM, LPARAM) {
  CloseDialog();
  return 0;
}

// After SetDialog returns the capture never calls the dialog again.
void CSbqComCapProperty::CloseDialog() {
  if (!m_dialog) return;
  if (m_source) {
    // The capture is detached before the delete, so it never reaches a deleted dialog.
    m_source->SetDialog(nullptr);
    m_source->SetDialogDisplay(false);
  }
  delete m_dialog;
  m_dialog = nullptr;
}
