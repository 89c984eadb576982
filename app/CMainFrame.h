#pragma once
// The main window: a tabbed MDI frame whose four tabs are the instruments
// (InstrumentTab). It owns the menu bar, the standard, zoom/move and
// track/select toolbars, the two-pane status bar and the docking panes of the
// generator and of the recorder, and switches instruments when a tab is about
// to become active: the generator and recorder tabs swap the pane pairs, the
// oscilloscope tab builds or shows the oscilloscope's own frame and the
// filter-design tab starts the external filter-design program; those two
// tabs never become active.

#include <QString>
#include <cstdint>
#include <functional>

#include "framework/FrameWnd.h"

struct UsbDevBroadcast;
class AutoHideManager;
class DockPane;
class QLabel;
class QToolBar;

// The four instrument tabs, as start-up opens them.
enum class InstrumentTab { Generator = 0, Oscilloscope = 1, Recorder = 2, FilterDesign = 3, None = -1 };
// The tab's label ("函数发生器", "数字存储示波器", "数据记录仪", "滤波器设计").
QString InstrumentTabLabel(InstrumentTab tab);
// The instrument of a tab label (None when it is none of the four).
InstrumentTab InstrumentTabOf(const QString& label);

// The four panes' classes live with their instruments; these make them.
// A missing factory gives a plain pane that shows its caption.
struct MainFramePanes {
  std::function<DockPane*()> hsfProperty, hsfFile, jlyProperty, jlyFile;
};

// Shows the desktop alert owned by owner: slides in, transparency 200,
// closes after 5000 ms, caption "Quivarel".
void ShowDesktopAlert(QWidget* owner, const QString& text, const QString& linkText);

class CMainFrame : public CMDIFrameWnd {
  Q_OBJECT
 public:
  // Resource and command ids of the frame.
  static constexpr int ID_VIEW_ZOOM_TOOLBAR = 33014;
  static constexpr int ID_VIEW_TRACK_TOOLBAR = 33017;
  static constexpr int ID_VIEW_HSF_PROPERTY = 32993;
  static constexpr int ID_VIEW_HSF_FILE = 32994;
  static constexpr int ID_VIEW_JLY_PROPERTY = 33003;
  static constexpr int ID_VIEW_JLY_FILE = 33004;
  static constexpr int ID_VIEW_STATUS_BAR = 59393;
  static constexpr int ID_VIEW_FULLSCREEN = 32830;
  static constexpr int ID_WINDOW_MANAGER = 131;
  static constexpr int ID_USER_MANUAL = 33044;
  static constexpr int ID_VOLUME_CONTROL = 33041;
  static constexpr int ID_LOOK_FIRST = 210;
  static constexpr int ID_LOOK_LAST = 218;
  static constexpr int ID_LOOK_DEFAULT = 217;
  static constexpr int IDR_ZOOM_TOOLBAR = 423;
  static constexpr int IDR_TRACK_TOOLBAR = 435;

  explicit CMainFrame(MainFramePanes panes = {});
  ~CMainFrame() override;

  // Builds the frame from its resources (OnCreate's steps) and restores the
  // saved workspace. False when a bar or pane cannot be created.
  bool LoadFrame(int resourceId);

  struct PaneShowState {
    bool wanted = false;
    bool restoreAutoHide = false;
  };
  PaneShowState m_hsfPropertyShow;
  PaneShowState m_hsfFileShow;
  PaneShowState m_jlyPropertyShow;
  PaneShowState m_jlyFileShow;

  DockPane* m_wndHsfProperty = nullptr;
  DockPane* m_wndHsfFile = nullptr;
  DockPane* m_wndJlyProperty = nullptr;
  DockPane* m_wndJlyFile = nullptr;

  QToolBar* m_wndToolBar = nullptr;
  QToolBar* m_wndZoomToolBar = nullptr;
  QToolBar* m_wndTrackToolBar = nullptr;
  QLabel* m_statusPane0 = nullptr;
  QLabel* m_statusPane1 = nullptr;

  // The widths of the two status-bar panes (a third and two thirds of the
  // frame's width).
  int StatusPaneWidth(int pane) const { return pane == 0 || pane == 1 ? m_statusWidths[pane] : 0; }

  // Sets the wanted flag of all four panes (end of start-up).
  void SetAllPanesWanted();
  void ShowGeneratorPanes();
  void ShowRecorderPanes();

  // The instrument switch; nonzero refuses the change.
  LRESULT OnChangingActiveTab(int index) override;
  void OnApplicationLook(int id);
  void OnUserManual();
  // A USB device arrived or left (from the frame's device watch): handed to
  // the application's device manager.
  long OnDeviceChange(uint32_t event, const UsbDevBroadcast* broadcast);
  // Full-screen mode (command 32830).
  void OnViewFullScreen();
  bool IsFullScreen() const { return m_bFullScreen; }

  // True when the pane is shown (docked and visible, or in auto-hide mode).
  bool IsPaneVisible(const DockPane* pane) const;
  bool IsAutoHideMode(const DockPane* pane) const;
  void TogglePaneAutoHide(DockPane* pane);
  AutoHideManager* AutoHide() const { return m_autoHide; }

  // The external filter-design program: the file name stored in the setting
  // "filterdesignprogram" (a bare file name; default "FilterDesign"), in the
  // running program's folder.
  static QString FilterDesignProgramPath();
  static QString UserManualPath();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int OnCreate();
  bool CreateDockingWindows();
  void BindCommands();
  void TogglePane(DockPane* pane, PaneShowState& state);
  void ToggleBar(QWidget* bar);
  void SwapPanes(DockPane* showProperty, PaneShowState& showPropertyState, DockPane* showFile,
                 PaneShowState& showFileState, DockPane* hideProperty, PaneShowState& hidePropertyState,
                 DockPane* hideFile, PaneShowState& hideFileState);
  void ShowOscilloscopeFrame();
  void StartFilterDesignProgram();
  void ShowWindowsDialog();
  void SaveWorkspace();
  void RestoreWorkspace();

  MainFramePanes m_panes;
  AutoHideManager* m_autoHide = nullptr;
  bool m_bFullScreen = false;
  bool m_workspaceSaved = false;
  int m_statusWidths[2] = {0, 0};
};
