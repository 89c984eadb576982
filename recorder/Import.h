#pragma once
// The WAV import of the recorder: loads a WAV file into the recorder's tracks
// on a worker thread while a modal progress dialog (CJlyLoadFilePro) shows
// the percentage and offers cancel.
//
// The samples are not copied: the import makes one file-backed track per
// channel over the WAV file itself and passes the samples through the tracks
// block by block (2^20 frames), so that the tracks build their summaries and
// the view can draw the whole file at any zoom.
//
// Threads: Start runs on the UI thread; the worker only reads the file and
// appends to the track registry (which has its own lock). Whatever the
// worker wants shown (progress, the end of the job, messages) is queued to
// the UI thread; the worker never waits for the UI thread, so the UI thread
// may wait for it.

#include <QDialog>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AdvWaveFile;
class CJlyView;
class WaveMng;
class QLabel;
class QProgressBar;
class QTimer;

// The progress dialog "记录仪导入文件": a bar, "完成...N %" and "取消". It
// ends itself with kDone on the first timer tick once the import has
// finished, with kFailed as soon as an import ended early (its message is
// shown separately), and with Rejected when the user cancels (button or
// Escape). Enter does not end it.
class CJlyLoadFilePro : public QDialog {
 public:
  static constexpr int kDone = 10;
  static constexpr int kFailed = 11;

  explicit CJlyLoadFilePro(QWidget* parent = nullptr);

  // UI thread. Prepares the dialog for job `job`: 0 %, no result.
  void Reset(uint64_t job);
  // UI thread; updates of another job than the current one are ignored.
  void SetProgress(uint64_t job, int percent);
  void Finish(uint64_t job, bool ok);
  // The interval of the closing timer (1500 ms).
  void SetCloseInterval(int ms);
  int Progress() const;

  void accept() override {}

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void OnTimer();

  QProgressBar* m_bar = nullptr;
  QLabel* m_text = nullptr;
  QTimer* m_timer = nullptr;
  uint64_t m_job = 0;
  bool m_finished = false;
};

class Import {
 public:
  Import();
  virtual ~Import();
  Import(const Import&) = delete;
  Import& operator=(const Import&) = delete;

  // UI thread. Loads path into tracks (all their tracks are replaced) while
  // the progress dialog runs; sets the view's X range to the file when done.
  // -1 when the user cancelled (nothing of the import is left in the
  // tracks), 0 when the import was refused or failed (with a message; the
  // tracks are as before), 1 when done (with a message when the file held
  // fewer frames than its header claimed).
  int8_t Start(const std::string& path, WaveMng* tracks, CJlyView* view);
  // True while the worker has a job.
  bool IsBusy() const { return m_busy.load(); }
  // The size in bytes of the file of the last import (0 until one was opened).
  uint64_t FileLength() const { return m_fileLength.load(); }
  // The progress dialog (made by the first Start; tests drive it).
  CJlyLoadFilePro* Dialog() const { return m_dialog; }
  // How long Start waits for a worker that is still ending an earlier job.
  void SetBusyWaitMs(int ms) { m_busyWaitMs = ms; }
  // The progress dialog's closing timer (1500 ms; tests shorten it).
  void SetCloseInterval(int ms);

 private:
  enum class Outcome { None, Done, Failed, Cancelled };
  struct Job {
    std::string path;
    WaveMng* tracks = nullptr;
    uint64_t id = 0;
  };

  void ThreadProc();
  Outcome LoadFile(const Job& job);
  static int64_t ReadBlock(AdvWaveFile& file, std::vector<uint8_t>* buf, int64_t first, int64_t frames);
  void MakeTracks(const Job& job, AdvWaveFile& file, int64_t blocks, double span, std::string* names);
  // UI thread, after a finished import: the view over the file, and a word
  // when the file held fewer frames than its header claimed.
  void ShowImported(const std::string& path, CJlyView* view);
  bool WaitIdle(int ms);
  void Post(uint64_t job, int percent);
  void PostEnd(uint64_t job, bool ok);
  // A failed job and the message it leaves for the user.
  Outcome Fail(const std::string& message);

  CJlyLoadFilePro* m_dialog = nullptr;  // owned; lives until the worker has ended
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_busy{false};
  std::atomic<uint64_t> m_fileLength{0};
  int m_busyWaitMs = 10000;
  int m_closeMs = 1500;

  std::mutex m_lock;
  std::condition_variable m_wake;  // quit or a job
  std::condition_variable m_idle;  // the worker finished a job
  bool m_quit = false;
  bool m_hasJob = false;
  Job m_job;
  uint64_t m_nextId = 0;
  // Of the last finished job (under m_lock).
  Outcome m_outcome = Outcome::None;
  int64_t m_blocks = 0;
  double m_blockSpan = 0;
  int64_t m_framesRead = 0;
  int64_t m_framesClaimed = 0;
  std::string m_tracksMade[2];
  std::string m_failure;  // the worker's, for its current job
  std::thread m_worker;
};
