/*
 * Builds and runs the main window: LoadFrame loads the menu, OnCreate builds three toolbars, a
 * two-pane status bar and four docking panes in two pairs, binds commands, then saved geometry and
 * dock state are restored. When a tab becomes active, OnChangingActiveTab picks the instrument
 * from the tab's label. It swaps the two pane pairs, using PaneShowState to remember which panes
 * were wanted and which were in auto-hide mode, or it opens the oscilloscope frame or starts the
 * filter design program. On close, the application stops its instruments, then the workspace is
 * saved once, then documents close.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/CPaneShell.h"
#include "app/CVelmApp.h"
#include "app/UsbDevWatch.h"
#include "app/VolumeControl.h"
#include "framework/AutoHide.h"
#include "framework/DesktopAlert.h"
#include "framework/Shell.h"
#include "framework/VisualLook.h"
#include "platform/MessageBox.h"
#include "resources/Resources.h"

namespace {


// A pane's caption and the id passed to DockPane::Create.
struct PaneDef {
  const char* caption;
  int id;
};
constexpr PaneDef kHsfProperty{"属性设置", 448};
constexpr PaneDef kHsfFile{"数据生成", 449};
constexpr PaneDef kJlyProperty{"属性设置", 32908};
constexpr PaneDef kJlyFile{"数据记录", 489};

// SaveWorkspace and RestoreWorkspace both use this, so they read and write the same store: the
// application's registry key and name when there is an application, otherwise a fixed pair of
// names.
QSettings Profile() {
  CWinApp* app = AfxGetApp();
  return app ? QSettings(app->m_pszRegistryKey, app->m_pszAppName) : QSettings(QStringLiteral("tamsordianzi"),
                                                                               QStringLiteral("Quivarel"));
}

}  // namespace

// The labels are also how InstrumentTabOf recognises a tab, so changing one here changes which
// tabs OnChangingActiveTab acts on; None gets an empty string.
QString InstrumentTabLabel(InstrumentTab tab) {
  switch (tab) {
    case InstrumentTab::Generator: return QStringLiteral("函数发生器");
    case InstrumentTab::Oscilloscope: return QStringLiteral("数字存储示波器");
    case InstrumentTab::Recorder: return QStringLiteral("数据记录仪");
    case InstrumentTab::FilterDesign: return QStringLiteral("滤波器设计");
    case InstrumentTab::None: break;
  }
  return QString();
}

// Reverse of InstrumentTabLabel by comparing text; any label that matches none of the four
// instruments, including an empty one, gives None.
InstrumentTab InstrumentTabOf(const QString& label) {
  for (InstrumentTab t : {InstrumentTab::Generator, InstrumentTab::Oscilloscope, InstrumentTab::Recorder,
                          InstrumentTab::FilterDesign})
    if (label == InstrumentTabLabel(t)) return t;
  return InstrumentTab::None;
}

void ShowDesktopAlert(QWidget* owner, const QString& text, const QString& linkText) {
  CDesktopAlertWnd::Options o;
  o.animationSpeed = 50;
  o.transparency = 200;
  o.autoCloseMs = 5000;
  o.largeCaption = true;
  o.caption = QStringLiteral("Quivarel");
  auto* alert = new CDesktopAlertWnd(owner, o);
  alert->Create(text, linkText);
}

// ---- CMainFrame

CMainFrame::CMainFrame(MainFramePanes panes) : m_panes(std::move(panes)) {
  // The stored look is read here, before OnCreate applies it; ID_LOOK_DEFAULT is used when nothing
  // is stored.
  setObjectName(QStringLiteral("mainFrame"));
  if (CVelmApp* app = VelmApp())
    app->m_nAppLook = app->GetProfileInt(QString(), QStringLiteral("ApplicationLook"), ID_LOOK_DEFAULT);
}

CMainFrame::~CMainFrame() = default;

// Order matters: the menu must load first, OnCreate builds the toolbars and docks, and only then
// can RestoreWorkspace put them back where they were saved. The 1024x720 size is replaced by any
// saved geometry.
bool CMainFrame::LoadFrame(int resourceId) {
  if (!LoadMenuBar(resourceId)) return false;
  m_nDefaultMenuId = resourceId;
  setWindowTitle(QString::fromStdString(LoadResString(res::IDS_APP_TITLE)));
  resize(1024, 720);
  if (OnCreate() == -1) return false;
  RestoreWorkspace();
  return true;
}

int CMainFrame::OnCreate() {
  CVelmApp* app = VelmApp();
  // The stored look.
  OnApplicationLook(app ? app->m_nAppLook : ID_LOOK_DEFAULT);

  // Toolbars: standard, zoom/move, track/select (the row reads standard,
  // track/select, zoom/move).
  m_wndToolBar = CreateToolBar(res::IDR_MAINFRAME, QString::fromStdString(LoadResString(124)));
  m_wndZoomToolBar = CreateToolBar(IDR_ZOOM_TOOLBAR, QString::fromStdString(LoadResString(431)));
  m_wndTrackToolBar = CreateToolBar(IDR_TRACK_TOOLBAR, QString::fromStdString(LoadResString(111)));
  // If any of the three toolbars failed, OnCreate stops and LoadFrame returns false.
  if (!m_wndToolBar || !m_wndZoomToolBar || !m_wndTrackToolBar) return -1;
  for (QToolBar* tb : {m_wndToolBar, m_wndTrackToolBar, m_wndZoomToolBar}) {
    tb->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, tb);
  }

  // Status bar: two panes without borders, {separator, 33041}.
  QStatusBar* sb = statusBar();
  sb->setObjectName(QStringLiteral("statusBar"));
  sb->setSizeGripEnabled(false);
  // Removes the frame that is drawn around each status bar item.
  sb->setStyleSheet(QStringLiteral("QStatusBar::item { border: 0px; }"));
  m_statusPane0 = new QLabel(sb);
  m_statusPane0->setObjectName(QStringLiteral("statusPane0"));
  m_statusPane1 = new QLabel(QString::fromStdString(CommandText(ID_VOLUME_CONTROL)), sb);
  m_statusPane1->setObjectName(QStringLiteral("statusPane1"));
  // With a zero minimum and an Ignored horizontal policy, label text never widens the bar; the
  // stretch factors below split the width 1:2, and resizeEvent caps each label to match.
  for (QLabel* l : {m_statusPane0, m_statusPane1}) {
    l->setMinimumWidth(0);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  sb->addWidget(m_statusPane0, 1);
  sb->addWidget(m_statusPane1, 2);

  // The panes, then docking with auto-hide on every side.
  if (!CreateDockingWindows()) return -1;
  // Auto-hide is enabled only after CreateDockingWindows has made the panes.
  m_autoHide = AutoHideManager::EnableAutoHide(this);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);

  // Recorder pair, docked and tabbed, then hidden; the same for the generator.
  auto dockPair = [this](DockPane* property, DockPane* file) {
    for (DockPane* p : {property, file}) p->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, property);
    tabifyDockWidget(property, file);
    file->raise();
    // Gives the tabbed pair a width of 220 pixels before both panes are hidden.
    resizeDocks({property}, {220}, Qt::Horizontal);
    property->hide();
    file->hide();
  };
  dockPair(m_wndJlyProperty, m_wndJlyFile);
  // All four states start with nothing wanted and nothing to put back into auto-hide, so SwapPanes
  // shows no pane until SetAllPanesWanted or TogglePane changes them.
  m_hsfPropertyShow = m_hsfFileShow = m_jlyPropertyShow = m_jlyFileShow = PaneShowState{};
  dockPair(m_wndHsfProperty, m_wndHsfFile);

  BindCommands();

  // The document menu at the right of the tab area: every choice goes
  // through the tab veto.
  auto* docMenu = new QToolButton(GetTabBar()->parentWidget());
  docMenu->setObjectName(QStringLiteral("documentMenu"));
  docMenu->setText(QStringLiteral("▾"));
  docMenu->setAutoRaise(true);
  docMenu->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(docMenu);
  // The menu is rebuilt each time it opens, so it always lists the current children; each action
  // keeps its tab index and activates that tab through MDIActivateTab.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (int i = 0; i < static_cast<int>(MDIChildren().size()); ++i) {
      QAction* a = menu->addAction(TabLabel(i));
      a->setCheckable(true);
      a->setChecked(MDIGetActive() == MDIChildren()[i]);
      connect(a, &QAction::triggered, this, [this, i] { MDIActivateTab(i); });
    }
  });
  docMenu->setMenu(menu);
  docMenu->raise();
  // Keyboard: the next and the previous tab.
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
  connect(next, &QShortcut::activated, this, [this] { MDINext(); });
  auto* prev = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
  // Steps back with wrap-around, for example with 4 tabs and tab 0 active: (0 + 4 - 1) % 4 = 3.
  // With one tab or none it does nothing.
  connect(prev, &QShortcut::activated, this, [this] {
    const int n = static_cast<int>(MDIChildren().size());
    if (n > 1) MDIActivateTab((TabIndexOf(MDIGetActive()) + n - 1) % n);
  });

  // Device notifications: the watch on the udev monitor hands arrivals and
  // removals to OnDeviceChange on this thread.
  if (app) {
    // The watch is a child of the frame, and its callback only forwards to OnDeviceChange.
    auto* watch = new UsbDevWatch(
        app->m_usbDevMng, [this](uint32_t event, const UsbDevBroadcast* b) { return OnDeviceChange(event, b); }, this);
    watch->RegisterNotification();  // shows its own warning; devices are then found at start-up only
  }
  return 0;
}

// Each pane comes from its factory in m_panes when one is given and it returns a pane, otherwise
// it is a CPaneShell. A pane whose Create fails is deleted. The && chain then stops, so the later
// panes are not made and OnCreate returns -1.
bool CMainFrame::CreateDockingWindows() {
  auto make = [this](const std::function<DockPane*()>& factory, const PaneDef& def) -> DockPane* {
    DockPane* pane = factory ? factory() : nullptr;
    if (!pane) pane = new CPaneShell;
    pane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    pane->resize(220, 220);
    if (!pane->Create(QString::fromUtf8(def.caption), this, def.id)) {
      delete pane;
      return nullptr;
    }
    return pane;
  };
  return (m_wndHsfProperty = make(m_panes.hsfProperty, kHsfProperty)) &&
         (m_wndHsfFile = make(m_panes.hsfFile, kHsfFile)) &&
         (m_wndJlyProperty = make(m_panes.jlyProperty, kJlyProperty)) &&
         (m_wndJlyFile = make(m_panes.jlyFile, kJlyFile));
}

void CMainFrame::BindCommands() {
  OnCommandRange(ID_LOOK_FIRST, ID_LOOK_LAST, [this](int id) { OnApplicationLook(id); });
  // Puts a radio mark on the menu item whose id equals the stored look.
  OnUpdateCommandRange(ID_LOOK_FIRST, ID_LOOK_LAST, [](CCmdUI* ui) {
    CVelmApp* app = VelmApp();
    ui->SetRadio(app && app->m_nAppLook == ui->m_nID);
  });
  auto bar = [this](int id, QWidget* w) {
    OnCommand(id, [this, w] { ToggleBar(w); });
    // isVisibleTo(this) reports the bar as shown even while the frame itself is hidden.
    OnUpdateCommand(id, [this, w](CCmdUI* ui) { ui->SetCheck(w->isVisibleTo(this)); });
  };
  bar(ID_VIEW_ZOOM_TOOLBAR, m_wndZoomToolBar);
  bar(ID_VIEW_TRACK_TOOLBAR, m_wndTrackToolBar);
  bar(ID_VIEW_STATUS_BAR, statusBar());
  auto pane = [this](int id, DockPane* p, PaneShowState& state) {
    // The state is captured by reference; it is one of the frame's own members, so it lives as
    // long as these handlers.
    OnCommand(id, [this, p, &state] { TogglePane(p, state); });
    OnUpdateCommand(id, [this, p](CCmdUI* ui) { ui->SetCheck(IsPaneVisible(p)); });
  };
  pane(ID_VIEW_HSF_PROPERTY, m_wndHsfProperty, m_hsfPropertyShow);
  pane(ID_VIEW_HSF_FILE, m_wndHsfFile, m_hsfFileShow);
  pane(ID_VIEW_JLY_PROPERTY, m_wndJlyProperty, m_jlyPropertyShow);
  pane(ID_VIEW_JLY_FILE, m_wndJlyFile, m_jlyFileShow);
  OnCommand(ID_WINDOW_MANAGER, [this] { ShowWindowsDialog(); });
  OnCommand(126, [] {});
  OnCommand(ID_USER_MANUAL, [this] { OnUserManual(); });
  OnCommand(ID_VOLUME_CONTROL, [] { StartVolumeControl(); });
  OnCommand(ID_VIEW_FULLSCREEN, [this] { OnViewFullScreen(); });
  OnUpdateCommand(ID_VIEW_FULLSCREEN, [this](CCmdUI* ui) { ui->SetCheck(m_bFullScreen); });
}

void CMainFrame::ToggleBar(QWidget* bar) { bar->setVisible(!bar->isVisibleTo(this)); }

bool CMainFrame::IsAutoHideMode(const DockPane* pane) const {
  return m_autoHide && pane && m_autoHide->IsAutoHideMode(pane);
}

bool CMainFrame::IsPaneVisible(const DockPane* pane) const {
  return pane && (pane->isVisibleTo(this) || IsAutoHideMode(pane));
}

void CMainFrame::TogglePaneAutoHide(DockPane* pane) {
  if (m_autoHide && pane) m_autoHide->ToggleAutoHide(pane);
}

// A pane that is visible only because it is in auto-hide mode is first taken out of that mode,
// then hidden. Afterwards wanted records whether the pane ended up visible, and SwapPanes later
// uses that flag to decide whether to show it again.
void CMainFrame::TogglePane(DockPane* pane, PaneShowState& state) {
  if (IsPaneVisible(pane)) {
    if (IsAutoHideMode(pane)) TogglePaneAutoHide(pane);
    pane->hide();
  } else {
    pane->show();
    pane->raise();
    pane->activateWindow();
  }
  state.wanted = IsPaneVisible(pane);
}

void CMainFrame::SetAllPanesWanted() {
  // Marks all four panes as wanted, so the next SwapPanes shows the pair it brings in unless that
  // pair was in auto-hide mode.
  for (PaneShowState* s : {&m_hsfPropertyShow, &m_hsfFileShow, &m_jlyPropertyShow, &m_jlyFileShow}) s->wanted = true;
}

void CMainFrame::SwapPanes(DockPane* showProperty, PaneShowState& showPropertyState, DockPane* showFile,
                           PaneShowState& showFileState, DockPane* hideProperty, PaneShowState& hidePropertyState,
                           DockPane* hideFile, PaneShowState& hideFileState) {
  // In full-screen mode the panes stay as they are.
  if (m_bFullScreen) return;
  if (IsAutoHideMode(hideProperty) || IsAutoHideMode(hideFile)) {
    // The pair goes back into auto-hide mode when its instrument returns.
    // Only a pane that is in auto-hide mode is toggled (out of it): toggling
    // a docked one would put it into auto-hide mode instead.
    for (auto [pane, state] : {std::pair{hideProperty, &hidePropertyState}, std::pair{hideFile, &hideFileState}}) {
      state->restoreAutoHide = true;
      if (IsAutoHideMode(pane)) TogglePaneAutoHide(pane);
      pane->hide();
    }
  } else {
    // The outgoing pair was docked, so it will come back docked. Only panes that are visible are
    // hidden.
    hidePropertyState.restoreAutoHide = hideFileState.restoreAutoHide = false;
    for (DockPane* pane : {hideProperty, hideFile})
      if (pane->isVisibleTo(this)) pane->hide();
  }
  // Example: the recorder pair is in auto-hide mode when the generator tab is chosen, so both
  // recorder states get restoreAutoHide. When the recorder tab is chosen again, both recorder
  // panes are shown and put back into auto-hide mode, whatever wanted says.
  for (auto [pane, state] : {std::pair{showProperty, &showPropertyState}, std::pair{showFile, &showFileState}}) {
    if (state->restoreAutoHide) {
      pane->show();
      if (!IsAutoHideMode(pane)) TogglePaneAutoHide(pane);
    } else if (state->wanted) {
      pane->show();
    }
  }
}

// Shows the Hsf pair and hides the Jly pair.
void CMainFrame::ShowGeneratorPanes() {
  SwapPanes(m_wndHsfProperty, m_hsfPropertyShow, m_wndHsfFile, m_hsfFileShow, m_wndJlyProperty, m_jlyPropertyShow,
            m_wndJlyFile, m_jlyFileShow);
}

// Shows the Jly pair and hides the Hsf pair.
void CMainFrame::ShowRecorderPanes() {
  SwapPanes(m_wndJlyProperty, m_jlyPropertyShow, m_wndJlyFile, m_jlyFileShow, m_wndHsfProperty, m_hsfPropertyShow,
            m_wndHsfFile, m_hsfFileShow);
}

// Returns 1 for the oscilloscope and the filter design tabs, and 0 in every other case, including
// every early return.
LRESULT CMainFrame::OnChangingActiveTab(int index) {
  CVelmApp* app = VelmApp();
  // Start-up opening the tabs and closing removing them switch nothing.
  if (!app || !app->m_bStarted) return 0;
  if (index < 0 || index >= static_cast<int>(MDIChildren().size())) return 0;
  // The tab's label says which instrument it is; a label out of its place
  // is allowed and does nothing.
  const InstrumentTab tab = InstrumentTabOf(TabLabel(index));
  // A tab counts only when its label names an instrument and its index equals that instrument's
  // InstrumentTab value.
  if (tab == InstrumentTab::None || static_cast<int>(tab) != index) return 0;
  switch (tab) {
    case InstrumentTab::Generator: ShowGeneratorPanes(); return 0;
    case InstrumentTab::Recorder: ShowRecorderPanes(); return 0;
    case InstrumentTab::Oscilloscope: ShowOscilloscopeFrame(); return 1;
    case InstrumentTab::FilterDesign: StartFilterDesignProgram(); return 1;
    case InstrumentTab::None: break;
  }
  return 0;
}

// An existing frame is shown again and not rebuilt. Each step in parts is optional and is skipped
// when it is empty.
void CMainFrame::ShowOscilloscopeFrame() {
  CVelmApp* app = VelmApp();
  const InstrumentParts& parts = app->Parts();
  if (app->m_pSbqMainFrm) {
    if (parts.showSbqFrame) parts.showSbqFrame(app->m_pSbqMainFrm);
    return;
  }
  // The ready flag stays false while the frame is created and its analysis view opens. It becomes
  // true before the waveform view opens.
  app->m_bSbqFrameReady = false;
  CSbqMainFrm* frame = parts.newSbqFrame ? parts.newSbqFrame() : nullptr;
  if (!frame) {
    // Nothing is left behind, and the user is told.
    app->m_pSbqMainFrm = nullptr;
    AfxMessageBox("创建示波器窗口失败！", mb::OK | mb::ICONERROR);
    return;
  }
  app->m_pSbqMainFrm = frame;
  if (parts.showSbqFrame) parts.showSbqFrame(frame);
  if (parts.sbqOpenAnalysisView) parts.sbqOpenAnalysisView(frame);
  app->m_bSbqFrameReady = true;
  if (parts.sbqOpenWaveformView) parts.sbqOpenWaveformView(frame);
}

// Only the file-name part of the stored setting is used, so the program is always looked for in
// the application's folder. For example " ../tools/fd " gives "fd". An empty value, or "..", gives
// FilterDesign instead.
QString CMainFrame::FilterDesignProgramPath() {
  QString name;
  if (CVelmApp* app = VelmApp()) app->m_regKey.ReadString(QStringLiteral("filterdesignprogram"), name);
  // Only a file name: the program always lies in our own folder.
  name = QFileInfo(name.trimmed()).fileName();
  if (name.isEmpty() || name == QStringLiteral("..")) name = QStringLiteral("FilterDesign");
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

QString CMainFrame::UserManualPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/使用说明书.pdf");
}

// Any nonzero code from ShellStartProgram is shown to the user with the code in the text.
void CMainFrame::StartFilterDesignProgram() {
  const int err = ShellStartProgram(FilterDesignProgramPath().toStdString(), {});
  if (err != 0) AfxMessageBox(QString::asprintf("启动滤波器设计软件失败！ (%d)\n", err).toStdString(), mb::OK);
}

void CMainFrame::OnUserManual() {
  const QString path = UserManualPath();
  if (!ShellOpenFile(path.toStdString())) ShowMessageBox(path.toStdString(), "打开文件失败", mb::OK, this);
}

// Returns 0 when there is no application; otherwise it returns what the device manager returns.
long CMainFrame::OnDeviceChange(uint32_t event, const UsbDevBroadcast* broadcast) {
  CVelmApp* app = VelmApp();
  return app ? app->m_usbDevMng.OnDeviceChange(event, broadcast) : 0;
}

// The wait cursor covers the whole switch. Docking animation follows the look's smartDocking flag,
// every child widget is repainted, and the id is written to the profile so the constructor reads
// it on the next start.
void CMainFrame::OnApplicationLook(int id) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CVelmApp* app = VelmApp();
  if (app) app->m_nAppLook = id;
  const VisualLook look = VisualLookOf(id);
  ApplyVisualLook(look);
  QMainWindow::DockOptions opts = dockOptions();
  opts.setFlag(QMainWindow::AnimatedDocks, look.smartDocking);
  setDockOptions(opts);
  update();
  for (QWidget* w : findChildren<QWidget*>()) w->update();
  if (app) app->WriteProfileInt(QString(), QStringLiteral("ApplicationLook"), id);
  QApplication::restoreOverrideCursor();
}

// Flips the flag first, so the full-screen command's check mark and SwapPanes see the new state.
void CMainFrame::OnViewFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  if (m_bFullScreen)
    showFullScreen();
  else
    showNormal();
}

// The list rows are tab indices in MDIChildren order, so the chosen row goes straight to
// MDIActivateTab. Closing the dialog, or having no row selected, activates nothing.
void CMainFrame::ShowWindowsDialog() {
  // The windows of the frame: activation only (instrument documents are
  // never closed).
  QDialog dlg(this);
  dlg.setWindowTitle(QString::fromStdString(LoadResString(132)).remove(QLatin1Char('&')));
  auto* list = new QListWidget(&dlg);
  for (int i = 0; i < static_cast<int>(MDIChildren().size()); ++i) list->addItem(TabLabel(i));
  list->setCurrentRow(TabIndexOf(MDIGetActive()));
  auto* buttons = new QDialogButtonBox(&dlg);
  QPushButton* activate = buttons->addButton(QStringLiteral("激活"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Close);
  connect(activate, &QPushButton::clicked, &dlg, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* lay = new QVBoxLayout(&dlg);
  lay->addWidget(list);
  lay->addWidget(buttons);
  if (dlg.exec() == QDialog::Accepted && list->currentRow() >= 0) MDIActivateTab(list->currentRow());
}

void CMainFrame::SaveWorkspace() {
  // Runs only once per frame, even when closeEvent is reached more than once.
  if (m_workspaceSaved) return;
  m_workspaceSaved = true;
  QSettings s = Profile();
  s.setValue(QStringLiteral("Workspace/Geometry"), saveGeometry());
  s.setValue(QStringLiteral("Workspace/State"), saveState());
  s.sync();
}

void CMainFrame::RestoreWorkspace() {
  QSettings s = Profile();
  const QByteArray geometry = s.value(QStringLiteral("Workspace/Geometry")).toByteArray();
  const QByteArray state = s.value(QStringLiteral("Workspace/State")).toByteArray();
  // Empty values are skipped, so a profile with nothing saved leaves the layout built by OnCreate.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  if (!state.isEmpty()) restoreState(state);
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
  if (m_statusPane0 && m_statusPane1) {
    // Maximum widths, so that the bar's margins never make the window wider.
    const int w = width();
    // For example, a width of 1024 caps the panes at 341 and 682, the same 1:2 split as the
    // stretch factors.
    m_statusWidths[0] = w / 3;
    m_statusWidths[1] = 2 * w / 3;
    m_statusPane0->setMaximumWidth(m_statusWidths[0]);
    m_statusPane1->setMaximumWidth(m_statusWidths[1]);
  }
  CMDIFrameWnd::resizeEvent(e);
  // Keeps the document menu button in the rightmost 20 pixels of the tab area, as tall as the tab
  // bar and raised above it. It is placed after the base class has laid out the frame.
  if (auto* docMenu = findChild<QToolButton*>(QStringLiteral("documentMenu"))) {
    QWidget* area = docMenu->parentWidget();
    docMenu->setGeometry(area->width() - 20, 0, 20, GetTabBar()->height());
    docMenu->raise();
  }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  CVelmApp* app = VelmApp();
  if (app) {
    // Clearing m_bStarted first makes OnChangingActiveTab ignore the tab changes that closing
    // documents causes. The oscilloscope frame and the instruments are stopped before the
    // workspace is saved and the documents close.
    app->m_bStarted = false;
    app->CloseOscilloscopeFrame();  // synchronously, first
    app->StopInstruments();         // before any instrument view goes
  }
  SaveWorkspace();
  if (app) app->CloseAllDocuments();
  e->accept();
  CMDIFrameWnd::closeEvent(e);
}
