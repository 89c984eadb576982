#pragma once
// The application object: owns the settings store, the control centres of
// the generator and the recorder, the USB device manager and the temporary
// folder; registers the seven document templates; starts up in fifteen
// steps (InitInstance) and tears down in a fixed order (destructor).
//
// main() builds it after QApplication and destroys it before. The instrument
// classes (views, frames, centres) live above this layer; main() hands their
// factories in through InstrumentParts.

#include <functional>

#include "acquisition/UsbDevMng.h"
#include "app/CMainFrame.h"
#include "app/CRegKeyClass.h"
#include "framework/DocTemplate.h"
#include "framework/WinApp.h"
#include "wavedata/TempFileMng.h"

class CSbqMainFrm;
class HsfMngCenter;
class JlyMngCenter;

struct InstrumentParts {
  CMultiDocTemplate::FrameFactory hsfFrame;  // CHsfChildFrame
  CMultiDocTemplate::ViewFactory hsfView;    // CHsfsqView
  CMultiDocTemplate::ViewFactory sbqTabView; // CSbqView
  CMultiDocTemplate::ViewFactory jlyView;    // CJlyView
  CMultiDocTemplate::DocFactory sbqDoc;      // CSbqDoc
  CMultiDocTemplate::FrameFactory sbqFrame;  // CSbqChildFrm
  CMultiDocTemplate::ViewFactory sbqBoxingView, sbqLisaruView, sbqFenxiView;

  std::function<HsfMngCenter*()> newHsfCentre;
  std::function<void(HsfMngCenter*)> deleteHsfCentre;
  std::function<bool(HsfMngCenter*, CMultiDocTemplate*)> hsfFindView;
  std::function<JlyMngCenter*()> newJlyCentre;
  std::function<void(JlyMngCenter*)> deleteJlyCentre;
  std::function<bool(JlyMngCenter*, CMultiDocTemplate*)> jlyFindView;
  // The shutdown step of each centre (StopInstruments): stop what feeds its
  // view before the documents close. Run at most once per centre.
  std::function<void(HsfMngCenter*)> hsfStop;
  std::function<void(JlyMngCenter*)> jlyStop;

  // The oscilloscope frame: a new one, built and loaded hidden and stored in
  // m_pSbqMainFrm (null, and the pointer cleared, when it cannot be loaded);
  // showing it; its first views.
  std::function<CSbqMainFrm*()> newSbqFrame;
  std::function<void(CSbqMainFrm*)> showSbqFrame;
  std::function<void(CSbqMainFrm*)> sbqOpenAnalysisView;
  std::function<void(CSbqMainFrm*)> sbqOpenWaveformView;
  // Closes the oscilloscope frame synchronously (it clears m_pSbqMainFrm).
  std::function<void()> closeSbqFrame;

  // The main frame's four panes.
  MainFramePanes panes;

  // The USB device manager's detector (udev when not given; tests give a fake).
  std::function<std::unique_ptr<UsbDevDetect>()> usbDetect;
};

class CVelmApp : public CWinApp {
 public:
  explicit CVelmApp(InstrumentParts parts = {});
  ~CVelmApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  // Registers the eleven popup menus with the context-menu manager.
  void PreLoadState();
  // Creates the data root and its four sub-folders when missing.
  bool CreateDefaultFolders();
  // Closes the oscilloscope frame when one is open.
  void CloseOscilloscopeFrame();
  // The generator's and the recorder's shutdown steps (once each).
  void StopInstruments() override;
  const InstrumentParts& Parts() const { return m_parts; }

  // Members in declaration order (destruction runs backwards).
  int m_nAppLook = 217;
  int m_bHiColorIcons = 0;
  CMultiDocTemplate* m_pSbqTabTemplate = nullptr;
  CMultiDocTemplate* m_pHsfTemplate = nullptr;
  CMultiDocTemplate* m_pJlyTemplate = nullptr;
  CMainFrame* m_pMainFrame = nullptr;
  CSbqMainFrm* m_pSbqMainFrm = nullptr;
  bool m_bSbqFrameReady = false;
  CMultiDocTemplate* m_pSbqBoxingTemplate = nullptr;
  CMultiDocTemplate* m_pSbqLisaruTemplate = nullptr;
  CMultiDocTemplate* m_pSbqFenxiTemplate = nullptr;
  CRegKeyClass m_regKey;
  HsfMngCenter* m_pHsfMngCenter = nullptr;
  JlyMngCenter* m_pJlyMngCenter = nullptr;
  UsbDevMng m_usbDevMng;
  bool m_bStarted = false;
  TempFileMng m_tempFileMng;

 private:
  void AddTemplates();
  void OnAppAbout();
  // The USB handshake takes its expected vendor name from the settings store.
  void UseVendorNameSetting();
  InstrumentParts m_parts;
  bool m_instrumentsStopped = false;
};

// The application object (null when none exists).
CVelmApp* VelmApp();
