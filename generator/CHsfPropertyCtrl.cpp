/*
 * Runs the generator's source pane: a combo listing the sound card and every USB device that can
 * generate, with a property set shown for the chosen source. OnCreate falls back to the
 * application's centre and device manager, then installs the sound-card set. The drop-down
 * rebuilds the list each time it opens. Selecting a source switches sets, except for the
 * placeholder entry, which shows a notice and reverts the selection.
 */
#include "generator/CHsfPropertyCtrl.h"

#include <QFontDatabase>
#include <QSignalBlocker>

#include "acquisition/UsbDevMng.h"
#include "app/CMainFrame.h"
#include "app/CVelmApp.h"
#include "generator/CHsfShKProperty.h"
#include "generator/CHsfsqView.h"

namespace {
const char* const kSoundCard = "声卡";
const char* const kUsbPlaceholder = "USB模块";
}  // namespace

CHsfPropertyCtrl::CHsfPropertyCtrl(HsfMngCenter* centre, UsbDevMng* devices, QWidget* parent)
    : CAbsPropertyCtrl(parent), m_centre(centre), m_devices(devices) {
  // The sound-card set is counted as active only while the main frame's active view is a
  // CHsfsqView.
  m_viewActive = [] {
    CVelmApp* app = VelmApp();
    CMainFrame* frame = app ? app->m_pMainFrame : nullptr;
    return frame && dynamic_cast<CHsfsqView*>(frame->GetActiveView()) != nullptr;
  };
}

CAbstProperty* CHsfPropertyCtrl::NewSoundCardSet() {
  // With no predicate set, the sound-card set treats its view as always active.
  return new CHsfShKProperty(m_centre, [this] { return !m_viewActive || m_viewActive(); });
}

int CHsfPropertyCtrl::OnCreate() {
  if (CAbsPropertyCtrl::OnCreate() == -1) return -1;
  // Only a centre or device manager missing from the constructor is filled in from the
  // application.
  if (CVelmApp* app = VelmApp()) {
    if (!m_centre) m_centre = app->m_pHsfMngCenter;
    if (!m_devices) m_devices = &app->m_usbDevMng;
  }
  SetSourceIndex(0);
  QComboBox* list = SourceList();
  list->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  list->addItems({QString::fromUtf8(kSoundCard), QString::fromUtf8(kUsbPlaceholder)});
  list->setCurrentIndex(0);
  if (!CurrentSet()) {
    CAbstProperty* set = NewSoundCardSet();
    // A set that fails to create is destroyed, and the pane is left without a current set.
    if (set->Create(this) == -1) {
      set->DestroyWindow();
      delete set;
    } else {
      SetCurrentSet(set);
    }
  }
  return 0;
}

void CHsfPropertyCtrl::OnSourceDropDown() {
  QComboBox* list = SourceList();
  if (!list) return;
  // Signals are blocked while the list is cleared and refilled, so the rebuild does not trigger
  // OnSourceSelect.
  const QSignalBlocker block(list);
  list->clear();
  list->addItem(QString::fromUtf8(kSoundCard));
  bool any = false;
  if (m_devices) {
    std::vector<std::string> names;
    m_devices->GetDeviceNames(&names);
    for (const std::string& name : names) {
      UsbDev* dev = m_devices->FindDevice(name);
      // Only devices that report the generator capability are listed.
      if (dev && (dev->GetCapabilityFlags() & UsbCapGenerator)) {
        list->addItem(QString::fromStdString(name));
        any = true;
      }
    }
  }
  if (!any) list->addItem(QString::fromUtf8(kUsbPlaceholder));
  // The remembered index is kept while it still fits the new list; otherwise the selection falls
  // back to the sound card.
  list->setCurrentIndex(SourceIndex() < list->count() ? SourceIndex() : 0);
}

void CHsfPropertyCtrl::OnSourceSelect() {
  QComboBox* list = SourceList();
  if (!list) return;
  const int index = list->currentIndex();
  // The placeholder is not a real source. Choosing it shows a notice and restores the previous
  // selection without signalling.
  if (list->currentText() == QString::fromUtf8(kUsbPlaceholder)) {
    ShowDesktopAlert(VelmApp() ? VelmApp()->m_pMainFrame : nullptr,
                     QStringLiteral("我们将在发布正式版时推出我们的产品，敬请你的关注！"), QString());
    const QSignalBlocker block(list);
    list->setCurrentIndex(SourceIndex());
  } else if (index >= 0 && index != SourceIndex()) {
    const bool soundCard = list->currentText() == QString::fromUtf8(kSoundCard);
    // SwitchSet lays the pane out (through this handler, with the new index).
    SwitchSet(index, [this, soundCard]() -> CAbstProperty* { return soundCard ? NewSoundCardSet() : nullptr; });
    return;
  }
  // Reached after the placeholder is refused, or when the index did not change.
  CAbsPropertyCtrl::OnSourceSelect();
}
