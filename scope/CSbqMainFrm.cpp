/*
 * Builds and runs the oscilloscope's top-level frame: it creates the bars, status bar and four
 * tabbed panes, and binds the menu commands. It registers and unregisters itself with the
 * application and routes every source's blocks into the frame grab and then the calculation
 * pipeline. Teardown can begin from closeEvent or from the destructor. BeginTeardown runs only
 * once, and the destructor then stops the sources, so views drop their subscriptions before any
 * source or member goes.
 */
#include "scope/CSbqMainFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "acquisition/CSbqUsbWave.h"
#include "acquisition/CSbqUsbWaveOvi.h"
#include "app/CVelmApp.h"
#include "app/VolumeControl.h"
#include "framework/DockPane.h"
#include "scope/CSbqFileProperty.h"
#include "scope/CSbqFilterFileProperty.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"
#include "scope/CSbqPropertyCtrl.h"
#include "scope/SbqFrameHost.h"

namespace {

struct PaneDef {
  int id;
  const char* title;
};
// Creation order; all four end up tabbed together on the right.
constexpr PaneDef kAnalysisPane{CSbqMainFrm::ID_ANALYSIS_PANE, "波形处理"};
constexpr PaneDef kAcquisitionPane{CSbqMainFrm::ID_ACQUISITION_PANE, "属性设置"};
constexpr PaneDef kDataFilePane{CSbqMainFrm::ID_DATA_FILE_PANE, "数据记录"};
constexpr PaneDef kFilterFilePane{CSbqMainFrm::ID_FILTER_FILE_PANE, "滤波器"};

// A dock pane counts as shown by its toggle action's check state, which follows whether the pane
// is open rather than which tab is in front. Other widgets use visibility relative to the frame,
// and a null widget is never shown.
bool IsShown(QWidget* w, QWidget* frame) {
  if (auto* pane = qobject_cast<QDockWidget*>(w)) return pane->toggleViewAction()->isChecked();
  return w && w->isVisibleTo(frame);
}

}  // namespace

// All four sources get the same static sink with this frame as the user pointer, so each block
// they deliver ends in OnWaveUpdate.
CSbqMainFrm::CSbqMainFrm()
    : m_waveIn(this, &CSbqMainFrm::OnWaveUpdate),
      m_yanshiWave(this, &CSbqMainFrm::OnWaveUpdate),
      m_viewsMng(this),
      m_comCapWave(this, &CSbqMainFrm::OnWaveUpdate),
      m_recordWave(this, &CSbqMainFrm::OnWaveUpdate) {
  // The close attribute means a user's close deletes the frame from the event loop. CloseForApp
  // deletes it directly instead.
  setObjectName(QStringLiteral("sbqMainFrm"));
  // A user's close destroys the frame.
  setAttribute(Qt::WA_DeleteOnClose);
  UseSubWindowArea();
  m_nDefaultMenuId = kResourceId;
}

// BeginTeardown may already have run from closeEvent; its flag makes this second call return at
// once.
CSbqMainFrm::~CSbqMainFrm() {
  BeginTeardown();
  StopSources();
  // The members go in reverse order (the pipeline joins its thread last);
  // the panes and bars, child widgets, after them.
}

void CSbqMainFrm::BeginTeardown() {
  // Closing and destruction both call this, so the flag keeps the views from being closed twice.
  if (m_bTornDown) return;
  m_bTornDown = true;
  // The application's pointer is cleared only while it still names this frame, so a frame that has
  // replaced it stays registered.
  if (CVelmApp* app = VelmApp(); app && app->m_pSbqMainFrm == this) {
    app->m_pSbqMainFrm = nullptr;
    app->m_bSbqFrameReady = false;
  }
  // No grab tells a pane any more; every view drops its subscriptions while
  // the pipeline is whole.
  m_recordMng.SetNoticeTargets(nullptr, nullptr);
  m_viewsMng.CloseAllViews();
}

void CSbqMainFrm::StopSources() {
  // The USB source is deleted rather than stopped, and it goes first; the other sources stay as
  // members and are only stopped.
  m_pUsbWave.reset();
  m_comCapWave.Stop();
  m_yanshiWave.StopCh1();
  m_yanshiWave.StopCh2();
  m_waveIn.StopAll();
}

bool CSbqMainFrm::LoadFrame(int resourceId) {
  // Only the oscilloscope's own resource id builds; any other id fails without creating anything.
  if (resourceId != kResourceId) return false;
  setWindowTitle(QStringLiteral("数字存储示波器/频谱仪"));
  resize(1280, 800);
  return OnCreate() != -1;
}

int CSbqMainFrm::OnCreate() {
  // Any failure returns -1, which LoadFrame turns into false.
  if (!LoadMenuBar(kResourceId)) return -1;
  m_wndToolBar = CreateToolBar(IDR_STANDARD, QString::fromStdString(LoadResString(124)));
  m_wndZoomBar = CreateToolBar(IDR_ZOOM, QStringLiteral("缩放移动"));
  m_wndTrackBar = CreateToolBar(IDR_TRACK, QStringLiteral("跟踪选择"));
  m_wndWindowBar = CreateToolBar(IDR_WINDOW, QString::fromStdString(LoadResString(102)));
  if (!m_wndToolBar || !m_wndZoomBar || !m_wndTrackBar || !m_wndWindowBar) return -1;
  // The top row reads: standard, tracking/selection, zoom/move, window layout.
  for (QToolBar* tb : {m_wndToolBar, m_wndTrackBar, m_wndZoomBar, m_wndWindowBar}) addToolBar(Qt::TopToolBarArea, tb);

  m_wndStatusBar = new QStatusBar(this);
  m_wndStatusBar->setObjectName(QStringLiteral("statusBar%1").arg(ID_STATUS_BAR));
  // Separator, then the Caps, Num and Scroll indicators (left empty: the
  // platform does not tell the key states).
  for (const char* name : {"indicatorCaps", "indicatorNum", "indicatorScroll"}) {
    auto* l = new QLabel(m_wndStatusBar);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(40);
    m_wndStatusBar->addPermanentWidget(l);
  }
  setStatusBar(m_wndStatusBar);

  // The notice targets need the acquisition and data-file panes, so they are set only after
  // CreatePanes succeeds.
  if (!CreatePanes()) return -1;
  m_recordMng.SetNoticeTargets(m_wndSbqProperty, m_wndFileProperty);
  for (DockPane* p : {m_wndFengxiProperty, m_wndSbqProperty, m_wndFilterFileProperty, m_wndFileProperty})
    p->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  addDockWidget(Qt::RightDockWidgetArea, m_wndFengxiProperty);
  // Every pane is tabbed onto the analysis pane. Each raise brings that pane's tab forward, so the
  // last one raised, the data-file pane, ends in front.
  for (DockPane* p : {m_wndSbqProperty, m_wndFilterFileProperty, m_wndFileProperty}) {
    tabifyDockWidget(m_wndFengxiProperty, p);
    p->show();
    p->raise();
  }
  BindCommands();
  return 0;
}

bool CSbqMainFrm::CreatePanes() {
  // A pane that fails Create is deleted here and yields null. The chain below then stops at the
  // first failure and leaves the later pane pointers null.
  auto make = [this](DockPane* pane, const PaneDef& def) -> DockPane* {
    pane->setObjectName(QStringLiteral("pane%1").arg(def.id));
    pane->setMinimumWidth(220);
    if (!pane->Create(QString::fromUtf8(def.title), this, def.id)) {
      delete pane;
      return nullptr;
    }
    return pane;
  };
  // A pane whose own class is not built yet is a plain pane of its id and title.
  if (!(m_wndFengxiProperty = make(new DockPane, kAnalysisPane))) return false;
  if (!(m_wndSbqProperty = make(NewAcquisitionPane(this), kAcquisitionPane))) return false;
  if (!(m_wndFileProperty = make(new CSbqFileProperty(this), kDataFilePane))) return false;
  if (!(m_wndFilterFileProperty = make(new CSbqFilterFileProperty(this), kFilterFilePane))) return false;
  return true;
}

void CSbqMainFrm::ToggleWidget(QWidget* w) {
  if (!w) return;
  // Showing also raises, so a tabbed pane that was hidden comes back in front of its tab group.
  if (IsShown(w, this)) {
    w->hide();
  } else {
    w->show();
    w->raise();
  }
}

void CSbqMainFrm::BindCommands() {
  // Each toggle registers both the command and its update handler, so the menu check always
  // mirrors IsShown for the same widget.
  auto toggle = [this](int id, QWidget* w) {
    OnCommand(id, [this, w] { ToggleWidget(w); });
    OnUpdateCommand(id, [this, w](CCmdUI* ui) { ui->SetCheck(IsShown(w, this) ? 1 : 0); });
  };
  toggle(ID_VIEW_ACQUISITION, m_wndSbqProperty);
  toggle(ID_VIEW_ANALYSIS, m_wndFengxiProperty);
  toggle(ID_VIEW_DATA_FILE, m_wndFileProperty);
  toggle(ID_VIEW_FILTER_FILE, m_wndFilterFileProperty);
  toggle(ID_VIEW_STANDARD_BAR, m_wndToolBar);
  toggle(ID_VIEW_ZOOM_BAR, m_wndZoomBar);
  toggle(ID_VIEW_TRACK_BAR, m_wndTrackBar);
  toggle(ID_STATUS_BAR, m_wndStatusBar);

  OnCommand(CMainFrame::ID_VOLUME_CONTROL, [this] { OnVolumeControl(); });
  OnCommand(ID_USER_MANUAL, [] {
    if (CVelmApp* app = VelmApp(); app && app->m_pMainFrame) app->m_pMainFrame->OnUserManual();
  });
  OnCommand(res::ID_APP_EXIT, [] {
    // The whole application ends; the main frame closes this frame first,
    // so the close runs from the event loop, not inside this frame's handler.
    CVelmApp* app = VelmApp();
    if (app && app->m_pMainFrame) QTimer::singleShot(0, app->m_pMainFrame, [app] { app->m_pMainFrame->close(); });
  });
  OnCommand(ID_VIEW_FULLSCREEN, [this] {
    if (isFullScreen())
      showNormal();
    else
      showFullScreen();
  });
  OnUpdateCommand(ID_VIEW_FULLSCREEN, [this](CCmdUI* ui) { ui->SetCheck(isFullScreen() ? 1 : 0); });
  OnCommand(ID_WINDOW_CASCADE, [this] { MDICascade(); });
  // The horizontal and vertical tile commands pass true and false to MDITile; the arrange command
  // reuses the horizontal tiling.
  OnCommand(ID_WINDOW_TILE_HORZ, [this] { MDITile(true); });
  OnCommand(ID_WINDOW_TILE_VERT, [this] { MDITile(false); });
  OnCommand(ID_WINDOW_ARRANGE, [this] { MDITile(true); });
}

void CSbqMainFrm::OpenAnalysisView() { m_viewsMng.OpenAnalysisView(); }

void CSbqMainFrm::OpenWaveformView() { m_viewsMng.OpenWaveformView(); }

bool CSbqMainFrm::OnWaveUpdate(void* user, WaveUpdateMsg* msg) {
  auto* frame = static_cast<CSbqMainFrm*>(user);
  // A null frame or message does nothing but still reports true, as every path does.
  if (!frame || !msg) return true;
  // The frame grab sees the block before the pipeline takes it.
  frame->m_recordMng.OnBlock(msg);
  frame->m_calCenterMng.SubmitBlock(*msg);
  return true;
}

void CSbqMainFrm::SelectUsbDevice(const std::string& name) {
  // The old source goes before the name is checked, so an empty name leaves no USB source at all.
  m_pUsbWave.reset();  // its destructor stops it
  if (name.empty()) return;
  CVelmApp* app = VelmApp();
  UsbDev* device = app ? app->m_usbDevMng.FindDevice(name) : nullptr;
  // The first 7 characters are compared, which is the length of the prefix, so any device name
  // starting with it gets the small device's source.
  if (name.compare(0, 7, "Ovi-0.1") == 0)
    m_pUsbWave = std::make_unique<CSbqUsbWaveOvi>(device, this, &CSbqMainFrm::OnWaveUpdate);
  else
    m_pUsbWave = std::make_unique<CSbqUsbWave>(device, this, &CSbqMainFrm::OnWaveUpdate);
}

bool CSbqMainFrm::PlayTxtFile(const std::string& path) { return m_recordWave.LoadTxtFile(path); }

bool CSbqMainFrm::IsOtherSourceRunning() {
  const char* text = nullptr;
  // Sources are checked in a fixed order (sound card, demo, serial, USB), and only the first one
  // running is named in the message.
  if (m_waveIn.IsCh1On() || m_waveIn.IsCh2On())
    text = "请先关闭声卡功能！";
  else if (m_yanshiWave.IsCh1On() || m_yanshiWave.IsCh2On())
    text = "请先关闭仿真功能！";
  else if (m_comCapWave.IsOpen())
    text = "请先关闭串口捕获功能！";
  else if (m_pUsbWave && (m_pUsbWave->IsCh1On() || m_pUsbWave->IsCh2On()))
    text = "请先关闭USB采集卡功能！";
  if (!text) return false;
  ShowMessageBox(text, kCaption, mb::OK, this);
  return true;
}

void CSbqMainFrm::OnVolumeControl() { StartVolumeControl(); }

CSbqMainFrm* CSbqMainFrm::CreateForApp() {
  CVelmApp* app = VelmApp();
  if (!app) return nullptr;
  // The ready flag is cleared and the pointer set before loading. If LoadFrame fails, the delete
  // runs the destructor, whose BeginTeardown clears the pointer because it still names this frame.
  app->m_bSbqFrameReady = false;
  auto* frame = new CSbqMainFrm;
  app->m_pSbqMainFrm = frame;
  if (!frame->LoadFrame(kResourceId)) {
    delete frame;  // clears the pointer
    return nullptr;
  }
  return frame;
}

void CSbqMainFrm::ShowAgain(CSbqMainFrm* frame) {
  if (!frame) return;
  // A minimized frame needs showNormal to restore it; show alone would leave it minimized.
  if (frame->isMinimized())
    frame->showNormal();
  else
    frame->show();
  frame->raise();
  frame->activateWindow();
}

void CSbqMainFrm::CloseForApp() {
  CVelmApp* app = VelmApp();
  CSbqMainFrm* frame = app ? app->m_pSbqMainFrm : nullptr;
  if (!frame) return;
  // close runs closeEvent and with it the teardown. The delete then runs the destructor, where
  // BeginTeardown returns at once, so the frame is gone before this returns.
  frame->close();
  delete frame;  // now, not from the event loop
}

void CSbqMainFrm::closeEvent(QCloseEvent* e) {
  // Views are closed here, before the base close handling, while the pipeline and sources are
  // still whole.
  BeginTeardown();
  CMDIFrameWnd::closeEvent(e);
}
