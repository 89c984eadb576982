/*
 * Runs the oscilloscope's acquisition pane. A source list holds the sound card, demo and serial
 * entries plus any USB device with the oscilloscope capability, and the pane installs the matching
 * property set below a command toolbar. Switching the source retires the old set, which cancels
 * any grab and switches both channels off on the host, before the new set is created. The toolbar
 * drives pausing, auto-detection and frame grabs, whose channel choice and frame count are kept in
 * the pane. Window messages feed the toolbar commands and their updates, the data-file-saved
 * notice and channel check changes. A removal notice from the USB manager falls back to the sound
 * card when the active device goes.
 */
#include "scope/CSbqPropertyCtrl.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "acquisition/UsbDevMng.h"
#include "app/CMainFrame.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"
#include "scope/CSbqAbstProperty.h"
#include "scope/CSbqComCapProperty.h"
#include "scope/CSbqShKProperty.h"
#include "scope/CSbqUsbProperty.h"
#include "scope/CSbqYShiProperty.h"
#include "scope/SbqAcquisitionHost.h"

namespace {

const QString kSoundCard = QStringLiteral("声卡");
const QString kDemo = QStringLiteral("仿真模式");
const QString kSerial = QStringLiteral("串口捕获");
const QString kUsbPlaceholder = QStringLiteral("USB模块");
const char* const kUsbAlert = "我们将在发布正式版时推出我们的产品，敬请你的关注！";
const char* const kNoGrabChannel = "请先开启要抓帧的通道！";

// These entries are matched by position in GrabChannelsOfText, so their order matters.
const QStringList kGrabChannels = {QStringLiteral("左通道"), QStringLiteral("右通道"), QStringLiteral("双通道")};
const QStringList kFrameCounts = {QStringLiteral("1帧"),  QStringLiteral("2帧"),  QStringLiteral("5帧"),
                                  QStringLiteral("10帧"), QStringLiteral("20帧"), QStringLiteral("50帧"),
                                  QStringLiteral("100帧")};
// This array runs parallel to kFrameCounts: entry i of the list means kFrameValues[i] frames.
constexpr int32_t kFrameValues[] = {1, 2, 5, 10, 20, 50, 100};

}  // namespace

// Yields null when the pane is not an acquisition pane or is null.
SbqAcquisitionHost* CSbqAbstProperty::HostOf(CAbsPropertyCtrl* pane) {
  auto* p = dynamic_cast<CSbqPropertyCtrl*>(pane);
  return p ? p->Host() : nullptr;
}

CSbqPropertyCtrl::CSbqPropertyCtrl(SbqAcquisitionHost* host, QWidget* parent) : CAbsPropertyCtrl(parent), m_host(host) {}

// m_host is read from m_ownedHost in this list, so m_ownedHost must be declared before m_host for
// the pointer to be valid.
CSbqPropertyCtrl::CSbqPropertyCtrl(std::unique_ptr<SbqAcquisitionHost> host, QWidget* parent)
    : CAbsPropertyCtrl(parent), m_ownedHost(std::move(host)), m_host(m_ownedHost.get()) {}

CSbqPropertyCtrl::~CSbqPropertyCtrl() {
  // Removes the notice registered in OnCreate, so the device manager no longer calls into this
  // pane.
  if (m_usbDevices) m_usbDevices->RemoveRemoveNotice(kRemoveNoticeId);
}

void CSbqPropertyCtrl::RemovalNotice(void* user, const std::string& displayName) {
  static_cast<CSbqPropertyCtrl*>(user)->OnUsbDeviceRemoved(displayName);
}

int CSbqPropertyCtrl::OnCreate() {
  m_usbDevices = m_host ? m_host->UsbDevices() : nullptr;
  // The notice is registered before the base creation. If that fails and -1 is returned, the
  // destructor still removes it.
  if (m_usbDevices) m_usbDevices->AddRemoveNotice(kRemoveNoticeId, this, &CSbqPropertyCtrl::RemovalNotice);
  if (CAbsPropertyCtrl::OnCreate() == -1) return -1;
  SetSourceIndex(0);
  SourceList()->addItems({kSoundCard, kDemo, kSerial});
  SourceList()->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  SourceList()->setCurrentIndex(0);
  // The name is stored alongside the index because later selections are matched by text.
  m_sourceName = kSoundCard;
  InstallSet(new CSbqShKProperty);
  BuildToolBar();
  return 0;
}

void CSbqPropertyCtrl::BuildToolBar() {
  m_toolBar = new CFilePropertyToolBar(Client());
  m_toolBar->setObjectName(QStringLiteral("toolBar%1").arg(kToolBarId));
  m_toolBar->SetOwner(this);
  if (const ToolBarDef* def = FindToolBarResource(kToolBarId)) {
    for (int id : def->commands) {
      if (id == 0) {
        m_toolBar->AddSeparator();
        continue;
      }
      // The prompt's second line is the tool tip.
      const QString prompt = QString::fromStdString(LoadResString(id));
      // A prompt with no second line gives an empty tip.
      const QString tip = prompt.section(QLatin1Char('\n'), 1, 1);
      m_toolBar->AddButton(id, tip, QIcon(), id == ID_PAUSE || id == ID_GRAB);
    }
  }
  m_toolBar->SetTextButton(ID_AUTO_DETECT, QStringLiteral("自动"));
  m_toolBar->SetTextButton(ID_PAUSE, QStringLiteral("暂停"));
  // The grab-channel list starts on its third entry, which GrabChannelsOfText maps to both
  // channels, so both flags start true to match. The frame-count list starts on its first entry,
  // one frame.
  m_toolBar->ReplaceWithComboBox(ID_GRAB_CHANNEL, 60, kGrabChannels, 2);
  m_grabCh1 = m_grabCh2 = true;
  m_toolBar->SetTextButton(ID_GRAB, QStringLiteral("抓帧"));
  m_toolBar->ReplaceWithComboBox(ID_FRAME_COUNT, 45, kFrameCounts, 0);
  m_frameCount = 1;
  m_toolBar->show();
}

void CSbqPropertyCtrl::OnSize(int cx, int cy) {
  CAbsPropertyCtrl::OnSize(cx, cy);
  AdjustLayout();
}

// Each child gets a 1-pixel margin left and right. For a client rect from 0 to 299 with c=20 and
// t=25, the toolbar sits at y=26 with height 30, and the set starts at y=51 with height
// 300-30-20-2=248, ending at the rect's bottom.
void CSbqPropertyCtrl::AdjustLayout() {
  if (!SourceList()) return;
  const QRect r = GetClientRect();
  const int c = SourceList()->height();
  const int t = m_toolBar ? m_toolBar->sizeHint().height() : 0;
  const int w = std::max(0, r.width() - 2);
  SourceList()->setGeometry(r.left() + 1, r.top() + 1, w, c);
  if (m_toolBar) m_toolBar->setGeometry(r.left() + 1, r.top() + c + 1 + t / 5, w, t * 6 / 5);
  if (CAbstProperty* set = CurrentSet())
    set->MoveWindow(r.left() + 1, r.top() + c + 1 + t * 6 / 5, w,
                    std::max(0, r.bottom() + 1 - t * 6 / 5 - r.top() - c - 2));
}

std::vector<std::string> CSbqPropertyCtrl::OscilloscopeDevices(UsbDevMng* devices) {
  std::vector<std::string> out;
  // A null manager gives an empty list. Only devices found by name and carrying the oscilloscope
  // capability bit are kept.
  if (!devices) return out;
  std::vector<std::string> names;
  devices->GetDeviceNames(&names);
  for (const std::string& name : names) {
    UsbDev* dev = devices->FindDevice(name);
    if (dev && (dev->GetCapabilityFlags() & kOscilloscopeCapability)) out.push_back(name);
  }
  return out;
}

void CSbqPropertyCtrl::OnSourceDropDown() {
  QComboBox* list = SourceList();
  if (!list) return;
  // Signals are blocked while the list is rebuilt, so clearing and refilling does not reach
  // OnSourceSelect.
  const QSignalBlocker block(list);
  list->clear();
  list->addItems({kSoundCard, kDemo, kSerial});
  const std::vector<std::string> usb = m_host ? m_host->OscilloscopeDeviceNames() : std::vector<std::string>{};
  for (const std::string& name : usb) list->addItem(QString::fromStdString(name));
  // The placeholder appears only when no USB device is listed.
  if (usb.empty()) list->addItem(kUsbPlaceholder);
  SelectCurrentSource();
}

void CSbqPropertyCtrl::SelectCurrentSource() {
  QComboBox* list = SourceList();
  if (!list) return;
  const QSignalBlocker block(list);
  // The current source is found by name first, because USB entries can shift positions between
  // drop-downs. Otherwise the stored index is used, clamped to the last item, and the stored index
  // is updated only on a name match.
  const int byName = list->findText(m_sourceName);
  list->setCurrentIndex(byName >= 0 ? byName : std::min(SourceIndex(), list->count() - 1));
  if (byName >= 0) SetSourceIndex(byName);
}

void CSbqPropertyCtrl::OnSourceSelect() {
  QComboBox* list = SourceList();
  if (!list) return;
  const int index = list->currentIndex();
  const QString text = list->currentText();
  // The placeholder is never installed: the pane alerts and restores the previous entry.
  if (text == kUsbPlaceholder) {
    ShowDesktopAlert(this, QString::fromUtf8(kUsbAlert), QString());
    SelectCurrentSource();
    return;
  }
  if (text == m_sourceName) return;
  if (CurrentSet()) {
    // A set that refuses to close vetoes the switch, and the list goes back to the current source.
    if (!CurrentSet()->CanClose()) {
      SelectCurrentSource();
      return;
    }
    RetireSet();
  }
  SetSourceIndex(index);
  m_sourceName = text;
  InstallSet(NewSet(text));
}

void CSbqPropertyCtrl::RetireSet() {
  // The USB test must come before the current set is cleared, after which CurrentSet is null.
  const bool usb = dynamic_cast<CSbqUsbProperty*>(CurrentSet()) != nullptr;
  SetCurrentSet(nullptr);
  // With the set already cleared, AcquisitionSet is null, so any grab in progress is always
  // cancelled here.
  EndGrabWithoutChannels();
  if (!m_host) return;
  if (usb && m_host->HasUsbSource()) m_host->SelectUsbDevice(std::string());
  m_host->DisableCh1();
  m_host->DisableCh2();
}

CAbstProperty* CSbqPropertyCtrl::NewSet(const QString& name) {
  // Any name other than the three fixed ones is a USB device display name. The host switches to
  // that device before the property set is returned.
  if (name == kSoundCard) return new CSbqShKProperty;
  if (name == kDemo) return new CSbqYShiProperty;
  if (name == kSerial) return new CSbqComCapProperty;
  if (m_host) m_host->SelectUsbDevice(name.toStdString());
  if (name.startsWith(QStringLiteral("Ovi-0.1"))) return new CSbqUsbOviProperty;
  return new CSbqUsbProperty;
}

void CSbqPropertyCtrl::InstallSet(CAbstProperty* set) {
  SetCurrentSet(set);
  // If Create fails, the pane is left without a set, and the layout is still adjusted.
  if (set && set->Create(this) == -1) SetCurrentSet(nullptr);
  AdjustLayout();
}

void CSbqPropertyCtrl::OnUsbDeviceRemoved(const std::string& displayName) {
  // Only the removal of the device the current USB source uses is acted on.
  if (!m_host || !m_host->HasUsbSource() || m_host->UsbSourceDeviceName() != displayName) return;
  RetireSet();
  // RetireSet deletes the USB source only when the current set is a USB set, so the source is
  // checked again here.
  if (m_host->HasUsbSource()) m_host->SelectUsbDevice(std::string());
  SetSourceIndex(0);
  m_sourceName = kSoundCard;
  if (SourceList()) {
    // Signals are blocked so the fallback selection does not run OnSourceSelect and retire the new
    // set.
    const QSignalBlocker block(SourceList());
    SourceList()->setCurrentIndex(0);
  }
  InstallSet(new CSbqShKProperty);
}

CSbqAbstProperty* CSbqPropertyCtrl::AcquisitionSet() const { return dynamic_cast<CSbqAbstProperty*>(CurrentSet()); }

void CSbqPropertyCtrl::OnPause() {
  if (CSbqAbstProperty* set = AcquisitionSet()) set->TogglePause();
}

void CSbqPropertyCtrl::OnAutoDetect() {
  if (CSbqAbstProperty* set = AcquisitionSet()) set->AutoDetect();
}

void CSbqPropertyCtrl::OnGrab() {
  CSbqAbstProperty* set = AcquisitionSet();
  if (!set || !m_host) return;
  // A second press while a grab runs cancels it instead of starting another.
  if (m_grabInProgress) {
    m_host->CancelGrab();
    m_grabInProgress = false;
    return;
  }
  // Only channels both chosen in the list and switched on are grabbed. For example, with both
  // chosen but only CH2 on, grab1 is false and grab2 is true, so the channel count is 1.
  const bool grab2 = m_grabCh2 && set->IsCh2On();
  const bool grab1 = m_grabCh1 && set->IsCh1On();
  if (!grab1 && !grab2) {
    ShowMessageBox(kNoGrabChannel);
    return;
  }
  m_host->StartGrab(set->GetSampleRate(), (grab1 ? 1 : 0) + (grab2 ? 1 : 0), grab1, grab2, m_frameCount);
  m_grabInProgress = true;
  m_grabbing1 = grab1;
  m_grabbing2 = grab2;
}

void CSbqPropertyCtrl::EndGrabWithoutChannels() {
  if (!m_grabInProgress || !m_host) return;
  CSbqAbstProperty* set = AcquisitionSet();
  // The grab is kept while every channel it grabs is still on. With CH1 alone being grabbed, CH2
  // going off does not cancel it; with no set it always cancels.
  if (set && (!m_grabbing1 || set->IsCh1On()) && (!m_grabbing2 || set->IsCh2On())) return;
  m_host->CancelGrab();
  m_grabInProgress = false;
}

bool CSbqPropertyCtrl::GrabChannelsOfText(const QString& text, bool* ch1, bool* ch2) {
  // Index 0 yields CH1 only, 1 yields CH2 only and 2 yields both. Unknown text leaves both outputs
  // untouched and returns false.
  const int i = kGrabChannels.indexOf(text);
  if (i < 0) return false;
  *ch1 = i != 1;
  *ch2 = i != 0;
  return true;
}

bool CSbqPropertyCtrl::FrameCountOfText(const QString& text, int32_t* frames) {
  // The comparison ignores case. For example, the fourth entry yields 10 frames.
  for (int i = 0; i < kFrameCounts.size(); ++i)
    if (text.compare(kFrameCounts[i], Qt::CaseInsensitive) == 0) {
      *frames = kFrameValues[i];
      return true;
    }
  return false;
}

void CSbqPropertyCtrl::OnGrabChannel() {
  QComboBox* list = m_toolBar ? m_toolBar->FindComboBox(ID_GRAB_CHANNEL) : nullptr;
  // Text that matches no entry keeps the previous channel choice; the same holds for the frame
  // count below.
  if (list) GrabChannelsOfText(list->currentText(), &m_grabCh1, &m_grabCh2);
}

void CSbqPropertyCtrl::OnFrameCount() {
  QComboBox* list = m_toolBar ? m_toolBar->FindComboBox(ID_FRAME_COUNT) : nullptr;
  if (list) FrameCountOfText(list->currentText(), &m_frameCount);
}

LRESULT CSbqPropertyCtrl::OnDataFileSaved(WPARAM, LPARAM) {
  // A saved data file marks the grab as finished without cancelling it on the host.
  m_grabInProgress = false;
  return 0;
}

bool CSbqPropertyCtrl::RunCommand(int id) {
  switch (id) {
    case ID_PAUSE: OnPause(); return true;
    case ID_AUTO_DETECT: OnAutoDetect(); return true;
    case ID_GRAB: OnGrab(); return true;
    case ID_GRAB_CHANNEL: OnGrabChannel(); return true;
    case ID_FRAME_COUNT: OnFrameCount(); return true;
    // Unknown ids return false, which the message handler reports as result 1.
    default: return false;
  }
}

void CSbqPropertyCtrl::UpdateCommand(ToolBarCmdUI* ui) {
  // The frame count stays enabled whether or not a set is installed.
  if (ui->id == ID_FRAME_COUNT) {
    ui->Enable(true);
    return;
  }
  CSbqAbstProperty* set = AcquisitionSet();
  if (!set) {
    // A toolbar button does not stay pressed by itself: nothing pauses or grabs.
    if (ui->id == ID_PAUSE || ui->id == ID_GRAB) ui->SetCheck(false);
    return;
  }
  if (ui->id == ID_PAUSE) ui->SetCheck(set->IsPaused());
  if (ui->id == ID_AUTO_DETECT) ui->Enable(set->CanAutoDetect());
  if (ui->id == ID_GRAB) ui->SetCheck(m_grabInProgress);
}

bool CSbqPropertyCtrl::OnWinMessage(WinMessage& m) {
  switch (m.message()) {
    // A handled command gives result 0 and an unhandled one gives 1.
    case TOOLBAR_COMMAND_MESSAGE: m.result = RunCommand(static_cast<int>(m.wParam)) ? 0 : 1; return true;
    case TOOLBAR_UPDATE_MESSAGE: UpdateCommand(reinterpret_cast<ToolBarCmdUI*>(m.wParam)); return true;
    case WM_DATA_FILE_SAVED: m.result = OnDataFileSaved(m.wParam, m.lParam); return true;
    case WM_PROP_CHECK_CHANGED: {
      // A channel switched off ends a grab of it.
      const bool handled = CAbsPropertyCtrl::OnWinMessage(m);
      EndGrabWithoutChannels();
      return handled;
    }
    default: return CAbsPropertyCtrl::OnWinMessage(m);
  }
}
