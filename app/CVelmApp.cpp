#include "app/CVelmApp.h"

#include "app/CChildFilterFrame.h"
#include "app/CFilterView.h"
#include "app/CMainFrame.h"
#include "app/CTorvDoc.h"
#include "app/CVelmDoc.h"
#include "app/DataFolders.h"
#include "app/SettingDefaults.h"
#include "framework/IdleUpdate.h"
#include "framework/QtTranslation.h"
#include "resources/Resources.h"

CVelmApp* VelmApp() { return dynamic_cast<CVelmApp*>(AfxGetApp()); }

CVelmApp::CVelmApp(InstrumentParts parts)
    : CWinApp(QString::fromStdString(LoadResString(res::IDS_APP_TITLE))),
      m_regKey(QStringLiteral("Software\\tamsordianzi\\Quivarel\\Settings")),
      m_usbDevMng(parts.usbDetect ? parts.usbDetect() : nullptr),
      m_parts(std::move(parts)) {
  m_bHiColorIcons = 1;
  OnCommand(res::ID_APP_ABOUT, [this] { OnAppAbout(); });
}

CVelmApp::~CVelmApp() {
  SetUsbVendorNameSource(nullptr);
  // Windows first (when the message loop did not get to it), then what the
  // application owns: generator centre, recorder centre; the members follow
  // backwards: temporary folder, USB device manager, settings store.
  DestroyMainWindow();
  m_pMainFrame = nullptr;
  if (m_pHsfMngCenter && m_parts.deleteHsfCentre) m_parts.deleteHsfCentre(m_pHsfMngCenter);
  m_pHsfMngCenter = nullptr;
  if (m_pJlyMngCenter && m_parts.deleteJlyCentre) m_parts.deleteJlyCentre(m_pJlyMngCenter);
  m_pJlyMngCenter = nullptr;
}

void CVelmApp::AddTemplates() {
  auto velmDoc = NewObject<CVelmDoc>;
  auto torvDoc = NewObject<CTorvDoc>;
  auto filterFrame = [] {
    auto* f = new CChildFilterFrame;
    return static_cast<CMDIChildWnd*>(f);
  };
  auto jlyFrame = [] {
    auto* f = new CChildFilterFrame;
    f->m_nMenuId = res::IDR_JLYTYPE;
    return static_cast<CMDIChildWnd*>(f);
  };
  auto add = [this](int id, CMultiDocTemplate::DocFactory d, CMultiDocTemplate::FrameFactory f,
                    CMultiDocTemplate::ViewFactory v) {
    auto* t = new CMultiDocTemplate(id, std::move(d), std::move(f), std::move(v));
    AddDocTemplate(t);
    return t;
  };
  m_pHsfTemplate = add(res::IDR_HSFTYPE, velmDoc, m_parts.hsfFrame, m_parts.hsfView);
  m_pSbqTabTemplate = add(res::IDR_HSFTYPE, torvDoc, filterFrame, m_parts.sbqTabView);
  m_pJlyTemplate = add(res::IDR_JLYTYPE, torvDoc, jlyFrame, m_parts.jlyView);
  add(res::IDR_HSFTYPE, torvDoc, filterFrame, NewObject<CFilterView>);
  m_pSbqBoxingTemplate = add(res::IDR_SBQTYPE, m_parts.sbqDoc, m_parts.sbqFrame, m_parts.sbqBoxingView);
  m_pSbqLisaruTemplate = add(res::IDR_SBQTYPE, m_parts.sbqDoc, m_parts.sbqFrame, m_parts.sbqLisaruView);
  m_pSbqFenxiTemplate = add(res::IDR_SBQTYPE, m_parts.sbqDoc, m_parts.sbqFrame, m_parts.sbqFenxiView);
}

bool CVelmApp::InitInstance() {
  // 1-2. Controls and OLE: nothing to initialise here. Qt's own dialogs
  //      and buttons speak the program's language.
  InstallQtChineseTranslation();
  m_bStarted = false;
  // 3. The profile: organisation "tamsordianzi"; loading it makes the
  //    settings file, the key of the settings store.
  SetRegistryKey(QStringLiteral("tamsordianzi"));
  LoadStdProfileSettings(4);
  // 4. The managers: context menus, and the idle command-update pass.
  InitContextMenuManager();
  InstallIdleUpdatePass();
  // 5. The seven document templates.
  AddTemplates();
  // 6. Missing settings defaults.
  if (!m_regKey.WriteMissingDefaults()) AfxMessageBox("注册表的初始化写入失败！", mb::OK);
  UseVendorNameSetting();
  // 7. Data folders.
  if (!CreateDefaultFolders()) AfxMessageBox("创建默认目录失败！", mb::OK);
  // 8. The generator's centre, then the recorder's.
  if (m_parts.newHsfCentre) m_pHsfMngCenter = m_parts.newHsfCentre();
  if (m_parts.newJlyCentre) m_pJlyMngCenter = m_parts.newJlyCentre();
  // 9. The main frame (the popup menus are registered before it loads).
  PreLoadState();
  m_pMainFrame = new CMainFrame(m_parts.panes);
  if (!m_pMainFrame->LoadFrame(res::IDR_MAINFRAME)) {
    delete m_pMainFrame;
    m_pMainFrame = nullptr;
    return false;
  }
  m_pMainWnd = m_pMainFrame;
  // 10. The four instrument tabs, whatever the command line says.
  for (CMultiDocTemplate* t : {m_pHsfTemplate, m_pSbqTabTemplate, m_pJlyTemplate, GetDocTemplates()[3].get()})
    t->OpenDocumentFile(QString(), true, m_pMainFrame);
  // 11. Show.
  m_pMainFrame->show();
  // 12. Panes.
  m_pMainFrame->SetAllPanesWanted();
  m_pMainFrame->ShowGeneratorPanes();
  // 13.
  m_bStarted = true;
  // 14. The centres find their views.
  if (m_pHsfMngCenter && m_parts.hsfFindView) m_parts.hsfFindView(m_pHsfMngCenter, m_pHsfTemplate);
  if (m_pJlyMngCenter && m_parts.jlyFindView) m_parts.jlyFindView(m_pJlyMngCenter, m_pJlyTemplate);
  // 15. USB devices.
  m_usbDevMng.OpenAllDevices();
  return true;
}

int CVelmApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CVelmApp::PreLoadState() {
  CContextMenuManager* m = GetContextMenuManager();
  if (!m) return;
  for (const MenuDef& def : PopupMenuResources()) {
    QString name = def.id == 119 ? QString::fromStdString(LoadResString(res::IDS_EDIT_MENU))
                                 : QString::fromStdString(def.name);
    m->AddMenu(name, def.id);
  }
}

// The USB handshake reads the expected vendor name from the store at each
// identity it judges (on the device's monitor thread: each call opens its
// own QSettings), so a changed setting applies to the next device.
void CVelmApp::UseVendorNameSetting() {
  SetUsbVendorNameSource([key = m_regKey] {
    std::string name = kDefaultUsbVendorName;
    key.ReadStdString(QString::fromLatin1(setting::UsbVendorName), name);
    return name;
  });
}

bool CVelmApp::CreateDefaultFolders() { return ::CreateDefaultFolders(m_regKey); }

void CVelmApp::CloseOscilloscopeFrame() {
  if (m_pSbqMainFrm && m_parts.closeSbqFrame) m_parts.closeSbqFrame();
}

void CVelmApp::StopInstruments() {
  if (m_instrumentsStopped) return;
  m_instrumentsStopped = true;
  if (m_pHsfMngCenter && m_parts.hsfStop) m_parts.hsfStop(m_pHsfMngCenter);
  if (m_pJlyMngCenter && m_parts.jlyStop) m_parts.jlyStop(m_pJlyMngCenter);
}

void CVelmApp::OnAppAbout() {
  ShowMessageBox("Quivarel\n虚拟仪器：函数发生器、数字存储示波器、数据记录仪", "关于 Quivarel", mb::OK | mb::ICONINFORMATION,
                 AfxGetMainWnd());
}
