/*
 * Recorder settings pane. It fills the source list, adds the record button and keeps one settings
 * set in the grid below them. At creation it registers for USB removal notices and installs the
 * centre's record-ended handler; the destructor undoes both, and OnDestroy also drops the notice.
 * Choosing a source sets the centre's m_source and swaps the set through SwitchSet. The button's
 * state is read from the centre through toolbar update messages.
 */
#include "recorder/CJlyPropertyCtrl.h"

#include <QSignalBlocker>

#include "app/CFilePropertyToolBar.h"
#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "framework/WinApp.h"
#include "recorder/CJlyAbstProperty.h"
#include "recorder/JlyMngCenter.h"

namespace {
const char* const kSoundCard = "声卡";
const char* const kNoDevice = "USB模块";
}  // namespace

CJlyPropertyCtrl::CJlyPropertyCtrl(QWidget* parent, JlyMngCenter* centre, UsbDevMng* devices)
    : CAbsPropertyCtrl(parent), m_centre(centre), m_devices(devices) {
  CVelmApp* app = VelmApp();
  // Null arguments take the application's centre and device manager as they are at construction
  // time.
  if (!m_centre && app) m_centre = app->m_pJlyMngCenter;
  if (!m_devices && app) m_devices = &app->m_usbDevMng;
}

CJlyPropertyCtrl::~CJlyPropertyCtrl() {
  // The flag keeps the notice from being removed twice after OnDestroy, and clearing the handler
  // stops the centre from calling into a destroyed pane.
  if (m_noticeRegistered && m_devices) m_devices->RemoveRemoveNotice(kRemoveNoticeId);
  if (m_centre) m_centre->SetRecordEndedHandler(nullptr);
}

int CJlyPropertyCtrl::OnCreate() {
  if (CAbsPropertyCtrl::OnCreate() == -1) return -1;
  if (m_devices) {
    m_devices->AddRemoveNotice(kRemoveNoticeId, this, &CJlyPropertyCtrl::RemovedCallback);
    m_noticeRegistered = true;
  }
  // Index 1 only when the centre's source is USB.
  const int index = m_centre && m_centre->m_source == RecorderSource::Usb ? 1 : 0;
  {
    // Blocked so that filling the list does not fire OnSourceSelect.
    const QSignalBlocker block(SourceList());
    SourceList()->addItem(QString::fromUtf8(kSoundCard));
    if (index == 1 && m_centre->m_pUsbWave)
      SourceList()->addItem(QString::fromStdString(m_centre->m_pUsbWave->GetDeviceName()));
    // Clamps the index: with a USB source but no m_pUsbWave the list holds one item, so min(1, 0)
    // selects the sound card.
    SourceList()->setCurrentIndex(std::min(index, SourceList()->count() - 1));
  }
  // Stores the index actually shown.
  SetSourceIndex(SourceList()->currentIndex());
  m_toolBar = new CFilePropertyToolBar(Client());
  m_toolBar->setObjectName(QStringLiteral("recordToolBar489"));
  m_toolBar->SetOwner(this);
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QAction* record = m_toolBar->AddButton(ID_RECORD, QStringLiteral("开始记录"), QIcon(), true);
  record->setStatusTip(QStringLiteral("开始数据记录"));
  record->setToolTip(QStringLiteral("数据记录"));
  m_toolBar->show();
  if (m_centre)
    m_centre->SetRecordEndedHandler([this] {
      if (CurrentSet()) CurrentSet()->EnableProperties(true);
      if (m_toolBar) m_toolBar->OnUpdateCmdUI();
    });
  // Builds a set only if the base did not already create one.
  if (!CurrentSet()) MakeSet(SourceIndex());
  AdjustLayout();
  return 0;
}

void CJlyPropertyCtrl::OnDestroy() {
  if (m_noticeRegistered && m_devices) m_devices->RemoveRemoveNotice(kRemoveNoticeId);
  m_noticeRegistered = false;
  CAbsPropertyCtrl::OnDestroy();
}

void CJlyPropertyCtrl::MakeSet(int index) {
  CAbstProperty* set = nullptr;
  if (index == 0)
    set = new CJlyShKProperty(m_centre);
  else
    set = new CJlyUsbProperty(m_centre);
  // A failed Create leaves the pane with no current set.
  if (set->Create(this) == -1) {
    set->DestroyWindow();
    delete set;
    set = nullptr;
  }
  SetCurrentSet(set);
}

void CJlyPropertyCtrl::AdjustLayout() {
  const QRect c = GetClientRect().adjusted(1, 1, -1, -1);
  const int h = SourceList() ? std::max(SourceList()->height(), SourceList()->sizeHint().height()) : 0;
  if (SourceList()) SourceList()->setGeometry(c.left(), c.top(), c.width(), h);
  const int t = m_toolBar ? m_toolBar->sizeHint().height() : 0;
  // With a toolbar height t of 25, the toolbar starts 5 below the list and is 30 high, and the
  // grid starts 30 below the list.
  if (m_toolBar) m_toolBar->setGeometry(c.left(), c.top() + h + t / 5, c.width(), t * 6 / 5);
  const int gridTop = c.top() + h + t * 6 / 5;
  if (CurrentSet())
    CurrentSet()->SetWindowPos(nullptr, c.left(), gridTop, c.width(), std::max(0, c.bottom() + 1 - gridTop),
                               SWP_NOACTIVATE | SWP_NOZORDER);
}

void CJlyPropertyCtrl::OnSize(int, int) { AdjustLayout(); }

void CJlyPropertyCtrl::SelectStoredIndex() {
  const QSignalBlocker block(SourceList());
  SourceList()->setCurrentIndex(SourceIndex());
}

// Rebuilds the list on every drop-down: the sound card, then each device whose capability flags
// have bit value 4 set.
void CJlyPropertyCtrl::OnSourceDropDown() {
  QComboBox* list = SourceList();
  if (!list) return;
  const QSignalBlocker block(list);
  list->clear();
  list->addItem(QString::fromUtf8(kSoundCard));
  std::vector<std::string> names;
  if (m_devices) m_devices->GetDeviceNames(&names);
  int added = 0;
  for (const std::string& n : names) {
    UsbDev* d = m_devices->FindDevice(n);
    if (d && (d->GetCapabilityFlags() & 4)) list->addItem(QString::fromStdString(n)), ++added;
  }
  // A placeholder entry is added when no such device exists.
  if (added == 0) list->addItem(QString::fromUtf8(kNoDevice));
  // The stored index is clamped to the rebuilt list.
  list->setCurrentIndex(std::min(SourceIndex(), list->count() - 1));
}

void CJlyPropertyCtrl::OnSourceSelect() {
  QComboBox* list = SourceList();
  if (!list || !m_centre) return AdjustLayout();
  const int index = list->currentIndex();
  const QString text = list->currentText();
  // Choosing the placeholder shows an alert and restores the stored selection without switching.
  if (text == QString::fromUtf8(kNoDevice)) {
    ShowDesktopAlert(this, QStringLiteral("我们将在发布正式版时推出我们的产品，敬请你的关注！"), QString());
    SelectStoredIndex();
    return;
  }
  // The switch itself lays out through here: nothing more to do then.
  if (m_switching || (index == SourceIndex() && CurrentSet())) return AdjustLayout();
  const bool soundCard = text == QString::fromUtf8(kSoundCard);
  const std::string name = text.toStdString();
  m_switching = true;
  // The factory sets the centre's source before the new set is built, so the set reads the right
  // source; a device name that is not found passes null to SelectUsbDevice.
  SwitchSet(index, [this, soundCard, name]() -> CAbstProperty* {
    if (soundCard) {
      m_centre->m_source = RecorderSource::SoundCard;
      return new CJlyShKProperty(m_centre);
    }
    m_centre->m_source = RecorderSource::Usb;
    m_centre->SelectUsbDevice(m_devices ? m_devices->FindDevice(name) : nullptr);
    return new CJlyUsbProperty(m_centre);
  });
  m_switching = false;
  AdjustLayout();
}

bool CJlyPropertyCtrl::RecordChecked() const { return m_centre && m_centre->IsRecording(); }
// The button is enabled only while at least one channel is chosen.
bool CJlyPropertyCtrl::RecordEnabled() const { return m_centre && (m_centre->m_bCh1 || m_centre->m_bCh2); }

void CJlyPropertyCtrl::OnRecord() {
  if (!m_centre) return;
  if (m_centre->IsRecording()) {
    m_centre->StopRecord();
  } else if (auto* set = dynamic_cast<CJlyAbstProperty*>(CurrentSet())) {
    if (!m_centre->StartRecord(set->GetRecordFlags())) AfxMessageBox("启动记录失败！");
  }
  // Rows are greyed exactly while the centre records, including after a failed start.
  if (CurrentSet()) CurrentSet()->EnableProperties(!m_centre->IsRecording());
  if (m_toolBar) m_toolBar->OnUpdateCmdUI();
}

void CJlyPropertyCtrl::RemovedCallback(void* pane, const std::string& displayName) {
  // pane is the this pointer registered in OnCreate.
  if (pane) static_cast<CJlyPropertyCtrl*>(pane)->OnUsbDeviceRemoved(displayName);
}

void CJlyPropertyCtrl::OnUsbDeviceRemoved(const std::string& displayName) {
  // Only removal of the centre's current USB source matters.
  if (!m_centre || !m_centre->m_pUsbWave || m_centre->m_pUsbWave->GetDeviceName() != displayName) return;
  if (m_centre->IsRecordingFromUsb()) {
    // The file is completed and the data-file pane reloads before the source goes.
    m_centre->StopRecord();
    AfxMessageBox("USB设备已移除，记录已停止：" + m_centre->m_recordMng.GetPath());
  }
  // An idle source goes quietly; a sound-card recording goes on untouched.
  m_centre->SelectUsbDevice(std::string());
  // If the sound-card set is already shown, it is kept.
  if (m_centre->m_source == RecorderSource::SoundCard && SourceIndex() == 0 && CurrentSet()) return;
  // The old set goes before the source changes, so no USB set outlives its source.
  SetCurrentSet(nullptr);
  m_centre->m_source = RecorderSource::SoundCard;
  SetSourceIndex(0);
  {
    const QSignalBlocker block(SourceList());
    SourceList()->clear();
    SourceList()->addItem(QString::fromUtf8(kSoundCard));
    SourceList()->setCurrentIndex(0);
  }
  MakeSet(0);
  AdjustLayout();
}

// The record button's command and update requests are handled here; every other update message is
// also consumed.
bool CJlyPropertyCtrl::OnWinMessage(WinMessage& m) {
  if (m.message() == TOOLBAR_COMMAND_MESSAGE && static_cast<int>(m.wParam) == ID_RECORD) {
    OnRecord();
    return true;
  }
  if (m.message() == TOOLBAR_UPDATE_MESSAGE) {
    auto* ui = reinterpret_cast<ToolBarCmdUI*>(m.wParam);
    if (ui && ui->id == ID_RECORD) {
      ui->Enable(RecordEnabled());
      ui->SetCheck(RecordChecked());
    }
    return true;
  }
  return CAbsPropertyCtrl::OnWinMessage(m);
}
