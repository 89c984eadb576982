/*
 * Runs a WAV import as a job that the UI thread hands to one worker thread. Start stores the job
 * under m_lock, wakes the worker and runs the modal CJlyLoadFilePro until the job ends. The
 * worker's LoadFile checks the header and reads the first block. It then replaces the registry's
 * tracks with file-backed ones and appends the samples block by block, queuing progress to the
 * dialog. Results go back under m_lock: the outcome, block count, span, frames and track names.
 * The end reaches the dialog as a queued Finish, and job ids keep a stale job's updates out of a
 * later run. A cancel sets m_abort, which the worker checks before each block.
 */
#include "recorder/Import.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <new>
#include <vector>

#include "platform/MessageBox.h"
#include "plot/AdvDsoPlot.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyTrackStyle.h"
#include "wavedata/AdvWaveFile.h"
#include "wavedata/ImportHeader.h"
#include "wavedata/WaveMng.h"
#include "wavedata/WaveTrackInfo.h"
#include "wavedata/lineattribute.h"

using jly::FileKey;
using jly::kCh1Colour;
using jly::kCh2Colour;

namespace {


// Both 24-bit and 32-bit files map to Int32, which matches the 4-byte slot that LoadFile uses for
// every depth other than 8 and 16.
SampleType TrackSampleType(int bits) {
  return bits == 8 ? sampletype::Int8 : bits == 16 ? sampletype::Int16 : sampletype::Int32;
}

// The message of an import refused by its header check (empty for none).
std::string RefusalText(wavimport::Verdict v, const std::string& path) {
  // Unreadable, and any value outside the listed cases, falls through to the generic unreadable
  // message after the switch.
  switch (v) {
    case wavimport::Verdict::Ok:
      return {};
    case wavimport::Verdict::TooLarge:
      return "最大支持4G的文件载入！";
    case wavimport::Verdict::TooManyChannels:
      return "该版本只支持2个通道载入！";
    case wavimport::Verdict::Unsupported:
      return "只支持8、16、24、32位整数PCM的WAV文件载入！";
    case wavimport::Verdict::NoRate:
      return "不支持采样率为0 Hz的WAV文件载入！";
    case wavimport::Verdict::NoFrames:
      return "该WAV文件没有可载入的数据：" + path;
    case wavimport::Verdict::Unreadable:
      break;
  }
  return "无法读取该WAV文件：" + path;
}

// What an import tells when it read fewer frames than the header claims.
std::string ShortReadText(int64_t read, int64_t claimed, const std::string& path) {
  // For example, a header that claims 3000000 frames in a file that yields 2500000 gives a message
  // with both counts; the frames read stay loaded.
  return "文件头声明" + std::to_string(claimed) + "帧，只读到" + std::to_string(read) + "帧并已载入：" + path;
}

}  // namespace

// ---------------------------------------------------------------------------

CJlyLoadFilePro::CJlyLoadFilePro(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("记录仪导入文件"));
  setModal(true);
  m_bar = new QProgressBar(this);
  m_bar->setRange(0, 100);
  m_bar->setTextVisible(false);
  m_text = new QLabel(this);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  // With auto-default off and accept() overridden to do nothing, Enter neither clicks cancel nor
  // ends the dialog.
  cancel->setAutoDefault(false);
  cancel->setObjectName("cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(m_text, 1);
  row->addWidget(cancel);
  auto* col = new QVBoxLayout(this);
  col->addWidget(m_bar);
  col->addLayout(row);
  resize(390, 85);
  // The closing timer runs only while the dialog is shown. Once the job has finished, its first
  // tick closes the dialog.
  m_timer = new QTimer(this);
  m_timer->setInterval(1500);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  // Import never issues job 0, because ids start at 1. Updates arriving before the first real
  // Reset are therefore dropped.
  Reset(0);
}

void CJlyLoadFilePro::Reset(uint64_t job) {
  m_job = job;
  m_finished = false;
  // Clears the code left by the previous exec.
  setResult(0);
  m_bar->setValue(0);
  m_text->setText(QString::fromUtf8("完成...0 %"));
}

void CJlyLoadFilePro::SetProgress(uint64_t job, int percent) {
  // Posts that an older job queued before a new Reset carry the old id and are dropped here.
  if (job != m_job) return;
  m_bar->setValue(percent);
  m_text->setText(QString::fromUtf8("完成...%1 %").arg(percent));
}

void CJlyLoadFilePro::Finish(uint64_t job, bool ok) {
  if (job != m_job) return;
  m_finished = true;
  if (!ok) {
    // A failed job ends the running exec with kFailed at once. The worker shows the failure
    // message on its own.
    if (isVisible()) done(kFailed);
    return;
  }
  // On success the bar is set to 100 %, but the dialog waits for the next timer tick so that the
  // full bar is seen. OnTimer needs both m_finished and a value of 100.
  SetProgress(job, 100);
}

void CJlyLoadFilePro::SetCloseInterval(int ms) { m_timer->setInterval(ms); }

int CJlyLoadFilePro::Progress() const { return m_bar->value(); }

void CJlyLoadFilePro::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  m_timer->start();
}

void CJlyLoadFilePro::hideEvent(QHideEvent* e) {
  m_timer->stop();
  QDialog::hideEvent(e);
}

void CJlyLoadFilePro::OnTimer() {
  if (m_finished && m_bar->value() >= 100) {
    m_timer->stop();
    done(kDone);
  }
}

// ---------------------------------------------------------------------------

Import::Import() {
  try {
    // If the thread cannot be created, m_worker stays unjoinable and Start refuses every job with
    // a message.
    m_worker = std::thread([this] { ThreadProc(); });
  } catch (...) {
  }
}

// m_quit is set under the lock so the worker's wait predicate cannot miss it. m_abort also stops a
// running load before its next block. The join comes before the dialog is deleted because the
// worker posts to m_dialog.
Import::~Import() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_quit = true;
  }
  m_abort = true;
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  delete m_dialog;
}

void Import::SetCloseInterval(int ms) {
  m_closeMs = ms;
  if (m_dialog) m_dialog->SetCloseInterval(ms);
}

bool Import::WaitIdle(int ms) {
  std::unique_lock<std::mutex> g(m_lock);
  // Returns false when the wait times out with the worker still holding a job.
  return m_idle.wait_for(g, std::chrono::milliseconds(ms), [this] { return !m_hasJob; });
}

int8_t Import::Start(const std::string& path, WaveMng* tracks, CJlyView* view) {
  // A null registry returns 0 with no message.
  if (!tracks) return 0;
  // An earlier job is still running, for example after a cancel the worker has not yet seen. It is
  // aborted, and Start waits up to m_busyWaitMs (10000 ms by default) for it.
  if (m_busy) {
    m_abort = true;
    if (!WaitIdle(m_busyWaitMs)) {
      ShowMessageBox("上一个文件的导入还未结束，请稍后再导入！");
      return 0;
    }
  }
  if (!m_worker.joinable()) {
    ShowMessageBox("无法启动导入线程！");
    return 0;
  }
  if (!m_dialog) {
    // The dialog is made on the first Start, on the UI thread, with no parent.
    m_dialog = new CJlyLoadFilePro;
    m_dialog->SetCloseInterval(m_closeMs);
  }
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> g(m_lock);
    id = ++m_nextId;
    m_job = Job{path, tracks, id};
    m_hasJob = true;
    // All job fields and flags change together under the lock. The worker copies m_job only after
    // it sees m_hasJob.
    m_outcome = Outcome::None;
    m_abort = false;
    m_busy = true;
  }
  // Reset happens before exec, and posts are queued to this thread, so every update of this job id
  // runs after the dialog already carries the id.
  m_dialog->Reset(id);
  m_wake.notify_all();

  // exec blocks here in its own event loop, and the worker's queued SetProgress and Finish calls
  // run inside it.
  const int code = m_dialog->exec();
  if (code == CJlyLoadFilePro::kDone) {
    ShowImported(path, view);
    return 1;
  }
  if (code == CJlyLoadFilePro::kFailed) return 0;

  // Cancelled (also when the program quits during the import): the worker
  // stops before its next block and removes what it made. Should it have
  // finished before it saw the cancel, its tracks go here.
  m_abort = true;
  // The outcome and track names are final only once the worker is idle. On a timeout, Start
  // returns -1 without touching the tracks.
  if (WaitIdle(m_busyWaitMs)) {
    std::string made[2];
    bool done = false;
    {
      std::lock_guard<std::mutex> g(m_lock);
      done = m_outcome == Outcome::Done;
      made[0] = m_tracksMade[0];
      made[1] = m_tracksMade[1];
    }
    // The worker finished before it saw the abort, so its tracks are removed here. A worker that
    // saw the abort has already removed its own.
    if (done)
      for (const std::string& name : made)
        if (!name.empty()) tracks->RemoveTrack(name);
  }
  return -1;
}

void Import::ShowImported(const std::string& path, CJlyView* view) {
  // Copied under the lock and used outside it.
  int64_t blocks = 0, read = 0, claimed = 0;
  double span = 0;
  {
    std::lock_guard<std::mutex> g(m_lock);
    blocks = m_blocks;
    span = m_blockSpan;
    read = m_framesRead;
    claimed = m_framesClaimed;
  }
  if (blocks > 0 && view && view->Plot()) {
    // The whole plot: the traces of the file, not only the axis.
    view->Plot()->SetXRange(0, static_cast<double>(blocks) * span, true, false);
    view->Plot()->Invalidate();
  }
  if (read < claimed) ShowMessageBox(ShortReadText(read, claimed, path));
}

void Import::ThreadProc() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> g(m_lock);
      // The predicate covers spurious wakeups and a notify sent before the worker began to wait.
      m_wake.wait(g, [this] { return m_quit || m_hasJob; });
      // A quit wins over a pending job. The flags are cleared and m_idle is notified so that a
      // waiting WaitIdle can return.
      if (m_quit) {
        m_hasJob = false;
        m_busy = false;
        m_idle.notify_all();
        return;
      }
      // The job is copied so the lock is not held during the load.
      job = m_job;
    }
    Outcome outcome = Outcome::Failed;
    m_failure.clear();
    try {
      // Any exception counts as a failure, with a message only if Fail had already set one.
      outcome = LoadFile(job);
    } catch (...) {
      outcome = Outcome::Failed;
    }
    {
      // The outcome and idle flags are published under the lock before the notify, so WaitIdle's
      // predicate sees them.
      std::lock_guard<std::mutex> g(m_lock);
      m_outcome = outcome;
      m_hasJob = false;
      m_busy = false;
    }
    m_idle.notify_all();
    // The dialog learns of the end once the worker is idle.
    if (outcome == Outcome::Failed && !m_failure.empty()) ShowMessageBox(m_failure);  // queued, never waited for
    // A cancelled job posts nothing, because a cancel has already ended the dialog through reject.
    if (outcome == Outcome::Failed || outcome == Outcome::Done) PostEnd(job.id, outcome == Outcome::Done);
  }
}

void Import::Post(uint64_t job, int percent) {
  // m_dialog is read on the worker thread. It was set before the first job was queued and is
  // deleted only after the join.
  CJlyLoadFilePro* d = m_dialog;
  QMetaObject::invokeMethod(d, [d, job, percent] { d->SetProgress(job, percent); }, Qt::QueuedConnection);
}

void Import::PostEnd(uint64_t job, bool ok) {
  CJlyLoadFilePro* d = m_dialog;
  QMetaObject::invokeMethod(d, [d, job, ok] { d->Finish(job, ok); }, Qt::QueuedConnection);
}

Import::Outcome Import::Fail(const std::string& message) {
  m_failure = message;
  return Outcome::Failed;
}

// The blocks of the file through its tracks. The first block is read before
// any track changes, so a file whose samples cannot be read leaves the
// tracks that were shown.
Import::Outcome Import::LoadFile(const Job& job) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    // These are reset before the header check, so a refused or failed job leaves zero counts and
    // no track names for Start and ShowImported.
    m_blocks = 0;
    m_blockSpan = 0;
    m_framesRead = m_framesClaimed = 0;
    m_tracksMade[0].clear();
    m_tracksMade[1].clear();
  }
  const wavimport::Header h = wavimport::Check(job.path);
  // The size is recorded even when the header check then refuses the file.
  if (h.fileBytes >= 0) m_fileLength = static_cast<uint64_t>(h.fileBytes);
  if (h.verdict != wavimport::Verdict::Ok) return Fail(RefusalText(h.verdict, job.path));
  AdvWaveFile file;
  if (!file.OpenRead(job.path)) return Fail(RefusalText(wavimport::Verdict::Unreadable, job.path));
  const int channels = file.GetChannels();
  // The lesser of the header's count and the reader's count.
  const int64_t frames = std::min(h.frames, file.GetFrameCount());
  // Rounds up. For example, 2500000 frames in blocks of 1048576 give 3 blocks, and the last one
  // holds 402848 frames.
  const int64_t blocks = (frames + wavimport::kBlockFrames - 1) / wavimport::kBlockFrames;
  // The duration of one full block in nanoseconds, used as the tracks' block span.
  const double span = static_cast<double>(wavimport::kBlockFrames) / file.GetRate() * 1e9;
  const int width = file.GetBits() == 8 ? 1 : file.GetBits() == 16 ? 2 : 4;  // the reader's destination by depth

  std::vector<uint8_t> buf[2];
  try {
    // One buffer per channel, each holding one block of destination-width samples.
    for (int c = 0; c < channels; ++c) buf[c].resize(static_cast<size_t>(wavimport::kBlockFrames * width));
  } catch (const std::bad_alloc&) {
    return Fail("内存不足，无法导入：" + job.path);
  }
  // Block 0 is read before MakeTracks, and the loop reuses this result for i = 0.
  int64_t got = ReadBlock(file, buf, 0, std::min(wavimport::kBlockFrames, frames));
  if (got <= 0) return Fail("无法读取该WAV文件的数据：" + job.path);
  // An abort seen here leaves the registry untouched.
  if (m_abort) return Outcome::Cancelled;

  WaveMng& tracks = *job.tracks;
  std::string names[2];
  // From this point the registry's earlier tracks are gone.
  MakeTracks(job, file, blocks, span, names);
  int64_t used = 0, read = 0;  // blocks that got samples, frames read
  for (int64_t i = 0; i < blocks; ++i) {
    // Checked before each block. Only this job's tracks are removed, so a cancelled import leaves
    // an empty registry.
    if (m_abort) {
      for (const std::string& n : names)
        if (!n.empty()) tracks.RemoveTrack(n);
      return Outcome::Cancelled;
    }
    const int64_t first = i * wavimport::kBlockFrames;
    const int64_t want = std::min(wavimport::kBlockFrames, frames - first);
    // Block 0 was read before the loop.
    if (i > 0) got = ReadBlock(file, buf, first, want);
    if (got > 0) {
      // Only the frames read: a file that shrank while loading adds no stale samples.
      for (int c = 0; c < channels; ++c) tracks.AppendTrackSamples(names[c], buf[c].data(), got);
      ++used;
      read += got;
    }
    // A short read ends the load. The frames read fall below the claim, and ShowImported reports
    // the difference.
    if (got < want) break;
    // The last block posts nothing; its 100 % comes from Finish. For example, 3 blocks post 33 and
    // 66.
    if (i + 1 < blocks) Post(job.id, static_cast<int>(100 * (i + 1) / blocks));
  }
  {
    std::lock_guard<std::mutex> g(m_lock);
    // The count of blocks that received samples, not the planned count, so the view's range covers
    // only data that was loaded.
    m_blocks = used;
    m_blockSpan = span;
    m_framesRead = read;
    m_framesClaimed = h.claimedFrames;
  }
  return Outcome::Done;
}

int64_t Import::ReadBlock(AdvWaveFile& file, std::vector<uint8_t>* buf, int64_t first, int64_t frames) {
  // A mono file reads channel 0 into buf[0] only.
  return file.GetChannels() == 2 ? file.ReadBothByDepth(buf[0].data(), buf[1].data(), first, frames)
                                 : file.ReadChannelByDepth(0, buf[0].data(), first, frames);
}

// Replaces every track of the registry by one file-backed track per channel.
void Import::MakeTracks(const Job& job, AdvWaveFile& file, int64_t blocks, double span, std::string* names) {
  WaveMng& tracks = *job.tracks;
  // Every track in the registry is removed, including tracks that no import made.
  tracks.RemoveAllTracks();
  for (int c = 0; c < file.GetChannels(); ++c) {
    const std::string n = std::to_string(c + 1);
    // The track names are the path plus a channel suffix; the labels shown are CH1 and CH2.
    names[c] = job.path + "+chn" + n;
    lineattribute a;
    a.label = "CH" + n;
    a.colour = c == 0 ? kCh1Colour : kCh2Colour;
    // CH1 goes on the left axis (-1) and CH2 on the right axis (1).
    a.axis = c == 0 ? -1 : 1;
    a.penStyle = 0;
    a.width = 1;
    a.factor = 1.0f;
    a.visible = true;
    WaveTrackInfo info(FileKey(job.path), job.path, TrackSampleType(file.GetBits()),
                       c == 0 ? channelcode::First : channelcode::Second, static_cast<int32_t>(file.GetRate()));
    // The capacity in blocks is never below 1.
    tracks.AddWaveTrack(names[c], static_cast<int32_t>(std::max<int64_t>(blocks, 1)), wavimport::kBlockFrames, &info,
                        &a, 0.0, span);
  }
  // The names are published so that a Start cancelled after a Done can remove these tracks.
  std::lock_guard<std::mutex> g(m_lock);
  m_tracksMade[0] = names[0];
  m_tracksMade[1] = names[1];
}
