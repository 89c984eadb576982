#pragma once
// The oscilloscope's frame grab ("抓帧"): the next N blocks that carry the
// grabbed channels are written, as the source delivered them (before the
// trigger aligns them), one text waveform file per block, into the
// oscilloscope's data folder read at the grab's start. A file is named after
// the grab's start in local time and the frame number, "M-D+h-m-s+n.txt";
// it never replaces a file ("-1", "-2", ... is added before ".txt" when the
// name exists). A two-channel file holds as many lines as the shorter
// channel has samples, and that length in its header.
//
// The frame's sink hands every block to OnBlock on the source's thread; the
// file is written there under the grab lock in one buffered write. A grab
// ends after its last frame or at the first file that cannot be created or
// written (that file is removed, every earlier one is kept, and a message
// box is queued to the UI thread; a relative or empty folder is refused
// there, the message naming it). Either way WM_DATA_FILE_SAVED (lParam the
// manager) is posted after the lock is released, first to the acquisition
// pane, then to the data-file pane, so no source thread waits for the UI.

#include <QObject>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class WaveUpdateMsg;

class CSbqRecordMng {
 public:
  CSbqRecordMng();
  virtual ~CSbqRecordMng();
  CSbqRecordMng(const CSbqRecordMng&) = delete;
  CSbqRecordMng& operator=(const CSbqRecordMng&) = delete;

  // The folder of a new grab, asked at every start. The default reads the
  // settings "appdirtory" and "sbqfiledirtory".
  using FolderSource = std::function<std::string()>;
  void SetFolderSource(FolderSource source);
  // Where the end of a grab is posted (either may be null). The frame sets
  // its two panes once they exist and clears them when its teardown starts.
  void SetNoticeTargets(QObject* acquisitionPane, QObject* dataFilePane);

  // The grab's channel count and sample rate, written by the acquisition
  // pane before it starts a grab. The header's rate is this one (a rate
  // below 1 takes the block's own); its channel count is that of the
  // channels written, which the pane sets to the same.
  int32_t m_nSampleRate = 0;
  int32_t m_nChannelCount = 0;

  // UI thread. Starts a grab of the next frames blocks carrying the chosen
  // channels (a running grab is replaced); the folder is read here.
  void StartGrab(bool ch1, bool ch2, int32_t frames);
  // Ends a running grab at once. When it wrote files, the data-file pane is
  // told (the acquisition pane ended the grab itself).
  void CancelGrab();
  // Any source thread, for every block; nothing is kept after the call.
  void OnBlock(WaveUpdateMsg* msg);

  bool IsGrabbing() const;
  // The files of the current (or last) grab, in order.
  std::vector<std::string> GetFiles() const;
  // The failure that ended the last grab; empty when none did.
  std::string GetFailure() const;

 private:
  struct Targets {
    QObject* acquisition = nullptr;
    QObject* dataFile = nullptr;
  };
  // Writes the block as the current frame's file; false (failure recorded)
  // when the file cannot be made or written. Lock held.
  bool WriteFrame(const int32_t* first, const int32_t* second, int64_t count, int32_t rate);
  void Announce(const Targets& targets);

  mutable std::mutex m_lock;
  bool m_bGrabCh1 = false;
  bool m_bGrabCh2 = false;
  int32_t m_nFrames = 0;
  int32_t m_nCounter = 0;  // the next frame's number; a grab runs while 1 <= counter <= frames
  std::time_t m_startTime = 0;
  std::string m_folder;  // of the current grab
  FolderSource m_folderSource;
  Targets m_targets;
  std::vector<std::string> m_files;
  std::string m_failure;
};
