#pragma once
// The oscilloscope: its own top-level frame beside the main frame. It owns
// its menu bar (495 while no view is active, 133 while one is), four
// toolbars, status bar and four docking panes tabbed on the right, the
// calculation pipeline with its thread, every acquisition source, the views
// manager, the filter list, the frame grab and the data-file catalogue.
// Its views are sub-windows of its window area.
//
// The frame is the one data sink of every oscilloscope source: each source
// calls OnWaveUpdate once per block on its own thread.
//
// The main frame builds it on the first click on the oscilloscope tab and
// shows it again on later clicks; closing it destroys it. Teardown, in this
// order: the application's pointer and ready flag are cleared, every view is
// closed (dropping its subscriptions), the USB source is deleted, every
// other source is stopped, then the members go in reverse order (the
// pipeline joins its thread), then the panes and bars.

#include <memory>
#include <string>

#include "acquisition/BasicUsbWave.h"
#include "acquisition/CSbqComCapWave.h"
#include "acquisition/CWaveIn.h"
#include "acquisition/CYanshiWave.h"
#include "dsp/SbqCalCenterMng.h"
#include "framework/FrameWnd.h"
#include "scope/CSbqFilterMng.h"
#include "scope/CSbqRecordMng.h"
#include "scope/CSbqRecordWave.h"
#include "scope/CSbqViewsMng.h"
#include "scope/SbqFileMng.h"

class DockPane;
class QStatusBar;
class QToolBar;

class CSbqMainFrm : public CMDIFrameWnd {
  Q_OBJECT
 public:
  static constexpr int kResourceId = 495;
  static constexpr const char* kCaption = "数字存储示波器";

  // Resource ids of the bars.
  static constexpr int IDR_STANDARD = 495;
  static constexpr int IDR_TRACK = 496;
  static constexpr int IDR_ZOOM = 497;
  static constexpr int IDR_WINDOW = 494;
  static constexpr int ID_STATUS_BAR = 59393;
  // Pane ids.
  static constexpr int ID_ACQUISITION_PANE = 1058;  // "属性设置"
  static constexpr int ID_ANALYSIS_PANE = 1059;     // "波形处理"
  static constexpr int ID_DATA_FILE_PANE = 473;     // "数据记录"
  static constexpr int ID_FILTER_FILE_PANE = 32986; // "滤波器"
  // Show/hide commands.
  static constexpr int ID_VIEW_ACQUISITION = 32845;
  static constexpr int ID_VIEW_ANALYSIS = 32846;
  static constexpr int ID_VIEW_DATA_FILE = 33020;
  static constexpr int ID_VIEW_FILTER_FILE = 33021;
  static constexpr int ID_VIEW_STANDARD_BAR = 59392;
  static constexpr int ID_VIEW_ZOOM_BAR = 33014;
  static constexpr int ID_VIEW_TRACK_BAR = 33017;
  static constexpr int ID_VIEW_FULLSCREEN = 32830;
  static constexpr int ID_USER_MANUAL = 33044;
  static constexpr int ID_WINDOW_ARRANGE = 57649;
  static constexpr int ID_WINDOW_CASCADE = 57650;
  static constexpr int ID_WINDOW_TILE_HORZ = 57651;  // "垂直平铺(&T)": side by side
  static constexpr int ID_WINDOW_TILE_VERT = 57652;  // "水平平铺": one above the other

  CSbqMainFrm();
  ~CSbqMainFrm() override;

  // Builds the window from its resources (bars, status bar, panes), hidden.
  // False when it cannot.
  bool LoadFrame(int resourceId);

  // The first views (opened by the main frame after the first showing).
  void OpenAnalysisView();
  void OpenWaveformView();

  // Builds, loads and registers a new frame as the application's oscilloscope
  // frame (hidden); null when it cannot be loaded (nothing is left behind).
  static CSbqMainFrm* CreateForApp();
  // Shows the frame normally and brings it to the front.
  static void ShowAgain(CSbqMainFrm* frame);
  // Closes the application's oscilloscope frame, if any, and deletes it
  // before returning.
  static void CloseForApp();

  // The sink of every oscilloscope source (user = the frame): the frame grab
  // sees the block, then the pipeline takes it (at most 500 ms); true always.
  // On return nothing reads the message any more.
  static bool OnWaveUpdate(void* user, WaveUpdateMsg* msg);

  // Replaces the current USB source by one on the device of that display
  // name ("" only deletes it). A name starting "Ovi-0.1" gets the small
  // device's source.
  void SelectUsbDevice(const std::string& name);
  // True, after telling the user which one, when a live source acquires.
  bool IsOtherSourceRunning();
  // The data-file pane's import (UI thread): plays a text waveform file into
  // the views as one block (CSbqRecordWave::LoadTxtFile). False when another
  // source runs (after its message) or the file does not read.
  bool PlayTxtFile(const std::string& path);
  // The volume control (33041).
  void OnVolumeControl();

  // Panes (the acquisition, analysis, data-file and filter-file panes) and
  // bars. A pane whose own class is not built yet is a plain pane of its id
  // and title.
  DockPane* AcquisitionPane() const { return m_wndSbqProperty; }
  DockPane* AnalysisPane() const { return m_wndFengxiProperty; }
  DockPane* DataFilePane() const { return m_wndFileProperty; }
  DockPane* FilterFilePane() const { return m_wndFilterFileProperty; }
  QToolBar* StandardBar() const { return m_wndToolBar; }
  QToolBar* TrackBar() const { return m_wndTrackBar; }
  QToolBar* ZoomBar() const { return m_wndZoomBar; }
  QToolBar* WindowBar() const { return m_wndWindowBar; }
  QStatusBar* StatusBar() const { return m_wndStatusBar; }

  // ---- Members, in construction order (public: the oscilloscope's panes,
  // property sets, views and sources reach them through the frame).
 private:
  QToolBar* m_wndToolBar = nullptr;     // 495 standard
  QToolBar* m_wndTrackBar = nullptr;    // 496 tracking/selection
  QToolBar* m_wndZoomBar = nullptr;     // 497 zoom/move
  QToolBar* m_wndWindowBar = nullptr;   // 494 window layout
  QStatusBar* m_wndStatusBar = nullptr;
  DockPane* m_wndSbqProperty = nullptr;         // acquisition
  DockPane* m_wndFengxiProperty = nullptr;      // analysis
  DockPane* m_wndFileProperty = nullptr;        // data files
  DockPane* m_wndFilterFileProperty = nullptr;  // filter files

 public:
  SbqCalCenterMng m_calCenterMng;  // its constructor starts the calculation thread
  CWaveIn m_waveIn;
  CYanshiWave m_yanshiWave;
  CSbqViewsMng m_viewsMng;
  CSbqFilterMng m_filterMng;
  CSbqRecordMng m_recordMng;
  CSbqComCapWave m_comCapWave;
  std::unique_ptr<BasicUsbWave> m_pUsbWave;
  SbqFileMng m_fileMng;
  CSbqRecordWave m_recordWave;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  int OnCreate();
  bool CreatePanes();
  void BindCommands();
  void ToggleWidget(QWidget* w);
  // Clears the application's pointer and flag, and closes every view.
  void BeginTeardown();
  // Stops every source (the USB source is deleted).
  void StopSources();

  bool m_bTornDown = false;
};
