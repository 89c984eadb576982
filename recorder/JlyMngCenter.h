#pragma once
// The recorder's control centre: owned by the application object, created in
// start-up after the generator's. It owns the sound-card source, at most one
// USB recorder source, the record files, the data-file catalogue, the tracks
// the recorder view draws and the WAV import.
//
// A recording writes the chosen channels of the chosen source into a record
// file and, at once, into file-backed tracks over that file, which the view
// shows scrolling with the data. The tracks hold exactly what reached the
// file. A stop stops the source first (which hands on its part-filled
// block), then completes the file. A write error ends the recording with a
// message and keeps everything written; a file that would pass the WAV limit
// is followed by a new record file, the tracks going on over it.
//
// Threads: everything runs on the UI thread except OnWaveData, the sink of
// both sources, which runs on the source's thread and touches only the
// record files, the tracks and the plot (each with its own lock); what it
// needs from the UI thread (the end of a failed recording, the data-file
// pane's reload after a roll-over) it queues there.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/CJlyUsbWave.h"
#include "acquisition/CWaveIn.h"
#include "recorder/CJlyFileMng.h"
#include "recorder/CJlyRecordMng.h"
#include "recorder/Import.h"
#include "wavedata/WaveMng.h"

class CJlyView;
class CMultiDocTemplate;
class QTimer;
class TempFileMng;

// The recorder's sources (int32 codes).
enum class RecorderSource : int32_t { SoundCard = 1, Usb = 2 };

class JlyMngCenter {
 public:
  // tempFiles: where the tracks' summaries go; null takes the application's.
  explicit JlyMngCenter(TempFileMng* tempFiles = nullptr);
  virtual ~JlyMngCenter();
  JlyMngCenter(const JlyMngCenter&) = delete;
  JlyMngCenter& operator=(const JlyMngCenter&) = delete;

  // The first CJlyView over the template's documents becomes the view.
  bool FindView(CMultiDocTemplate* tmpl);
  void SetView(CJlyView* view) { m_pView = view; }
  CJlyView* GetView() const { return m_pView.load(); }

  // The sink of both sources (WaveSinkCallback); always true.
  static bool OnWaveData(void* centre, WaveUpdateMsg* msg);

  // The sound card's capture format check ("格式不支持！"); true for USB.
  bool IsFormatSupported();
  // Starts a recording of the chosen channels of the chosen source; false
  // (nothing recording, the source stopped) when it cannot start.
  bool StartRecord(RecordFlags flags);
  // Ends the recording: source, part-filled block, file, view text, the
  // data-file pane's reload.
  void StopRecord();
  // Ends a recording before the windows go (program exit): the source
  // stops and the file is completed; no window is touched.
  void EndForShutdown();
  bool IsRecording() { return m_recordMng.IsRecording(); }
  // True while a recording from the USB source runs.
  bool IsRecordingFromUsb() { return (m_sourceRunning || IsRecording()) && m_recSource == RecorderSource::Usb; }
  // True when path is the record file being written (it must not be deleted).
  bool IsActiveRecordFile(const std::string& path);

  // Imports a WAV file into the tracks (refused while recording); true when
  // the whole file was imported.
  bool ImportFile(const std::string& path);
  // Replaces the USB source by one for the named device; an empty name
  // drops it.
  void SelectUsbDevice(const std::string& name);
  void SelectUsbDevice(UsbDev* device);

  // Where WM_DATA_FILE_SAVED goes after each finished file; the main frame's
  // recorder data-file pane unless set.
  void SetDataFilePane(QObject* pane) { m_dataFilePane = pane; }
  // Called on the UI thread whenever a recording has ended (stop, failure).
  void SetRecordEndedHandler(std::function<void()> handler) { m_onRecordEnded = std::move(handler); }

  // Members (the settings sets read and write them directly).
  bool m_bCh1 = false;
  bool m_bCh2 = false;
  RecorderSource m_source = RecorderSource::SoundCard;
  CWaveIn m_waveIn;
  std::unique_ptr<CJlyUsbWave> m_pUsbWave;
  CJlyRecordMng m_recordMng;
  CJlyFileMng m_fileMng;
  WaveMng m_waveMng;
  Import m_import;

  // Blocks the sink could not record (a stereo block missing a channel).
  int64_t DroppedBlocks() const { return m_droppedBlocks.load(); }
  // Sound-card overruns of the current (or last) recording.
  int64_t Overruns() const;
  // The status text while recording ("<path>  记录中...", with the overruns).
  std::string RecordingText();

 private:
  void OnBlock(WaveUpdateMsg* msg);
  void StopSource();
  void FinishRecording(bool sourceStopped);
  void FinishAfterFailure();
  void AnnounceFile();  // WM_DATA_FILE_SAVED to the data-file pane
  void SetViewText(const std::string& text);
  void RefreshRecordingText();
  QObject* DataFilePane() const;

  std::atomic<CJlyView*> m_pView{nullptr};  // the sink reads it
  QPointer<QObject> m_dataFilePane;
  std::function<void()> m_onRecordEnded;
  std::unique_ptr<QObject> m_ui;  // queued calls from the sink land here
  QTimer* m_textTimer = nullptr;  // child of m_ui
  std::atomic<bool> m_recCh1{false}, m_recCh2{false};  // channels of the running recording
  std::atomic<bool> m_sourceRunning{false};
  std::atomic<bool> m_failureQueued{false};
  std::atomic<int64_t> m_droppedBlocks{0};
  std::atomic<int64_t> m_overruns{0};
  RecorderSource m_recSource = RecorderSource::SoundCard;
  std::string m_shownText;
};
