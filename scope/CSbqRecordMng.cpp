/*
 * Implements the frame grab: StartGrab reads the folder and resets the counter, OnBlock writes
 * each qualifying block through WriteFrame and moves the counter on, and either the last frame or
 * CancelGrab pushes the counter past the frame count, which is the one state every caller tests
 * for "not grabbing". Every field is guarded by m_lock. The folder callback runs outside the lock,
 * and pane notices are posted only after the lock is released. WriteFrame is called only from
 * OnBlock, with the lock held.
 */
#include "scope/CSbqRecordMng.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "framework/WinMessage.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "scope/SbqFileMng.h"
#include "wavedata/TimeNamedFile.h"
#include "wavedata/TxtWaveFile.h"
#include "wavedata/WaveUpdateMsg.h"

namespace {

const char* const kCaption = "数字存储示波器";
const char* const kWriteFailed = "写入抓帧文件失败：";

// The samples of a channel's first entry when they are 32-bit integers.
bool Int32Samples(const WaveUpdateMsg& msg, int32_t channel, const int32_t** data, int64_t* count) {
  const SampleType type = msg.GetSampleType(channel);
  // Any other sample type counts as the channel being absent, so OnBlock treats the block as no
  // frame.
  if (type != sampletype::Int32Live && type != sampletype::Int32) return false;
  *data = static_cast<const int32_t*>(msg.GetData(channel));
  *count = std::max<int32_t>(0, msg.GetCount(channel));
  // A null data pointer also counts as the channel being absent.
  return *data != nullptr;
}

}  // namespace

CSbqRecordMng::CSbqRecordMng() : m_folderSource(&SbqFileMng::DataFolder) {}

CSbqRecordMng::~CSbqRecordMng() = default;

void CSbqRecordMng::SetFolderSource(FolderSource source) {
  std::lock_guard<std::mutex> g(m_lock);
  // Passing an empty function restores the default instead, so StartGrab's empty-folder branch is
  // not reached through this setter.
  m_folderSource = source ? std::move(source) : FolderSource(&SbqFileMng::DataFolder);
}

void CSbqRecordMng::SetNoticeTargets(QObject* acquisitionPane, QObject* dataFilePane) {
  std::lock_guard<std::mutex> g(m_lock);
  // CancelGrab and OnBlock copy these under the lock and post from the copy, so a concurrent reset
  // here cannot change a notice that is already being sent.
  m_targets = {acquisitionPane, dataFilePane};
}

void CSbqRecordMng::StartGrab(bool ch1, bool ch2, int32_t frames) {
  // The callback is copied under the lock and called outside it, so a slow settings read does not
  // hold up OnBlock on source threads.
  FolderSource source;
  {
    std::lock_guard<std::mutex> g(m_lock);
    source = m_folderSource;
  }
  // The folder of the setting now: a folder changed in the data-file pane
  // takes the next grab.
  const std::string folder = source ? source() : std::string();
  // The lock is taken a second time, so a block that arrives between the two locks is still judged
  // by the previous grab's state.
  std::lock_guard<std::mutex> g(m_lock);
  m_bGrabCh1 = ch1;
  m_bGrabCh2 = ch2;
  m_nFrames = frames;
  // With frames 3, counter 1 means frames 1 to 3 remain. With frames 0 or below, 1 is already past
  // the end, so the grab never runs.
  m_nCounter = 1;
  m_startTime = std::time(nullptr);
  m_folder = folder;
  // The previous grab's files and failure are cleared here, not when it ends, so GetFiles and
  // GetFailure report the last grab until the next start.
  m_files.clear();
  m_failure.clear();
}

void CSbqRecordMng::CancelGrab() {
  bool wrote = false;
  Targets targets;
  {
    std::lock_guard<std::mutex> g(m_lock);
    // A grab that is not running has nothing to cancel and sends no notice.
    if (m_nCounter < 1 || m_nCounter > m_nFrames) return;
    // Frames plus one is the same "ended" value that OnBlock sets, so IsGrabbing becomes false at
    // once.
    m_nCounter = m_nFrames + 1;
    wrote = !m_files.empty();
    targets = m_targets;
  }
  // Only the data-file pane is told, and only when files exist: a cancelled grab that wrote
  // nothing posts nothing.
  if (wrote) PostWinMessage(targets.dataFile, WM_DATA_FILE_SAVED, 0, reinterpret_cast<LPARAM>(this));
}

bool CSbqRecordMng::IsGrabbing() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_nCounter >= 1 && m_nCounter <= m_nFrames;
}

std::vector<std::string> CSbqRecordMng::GetFiles() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_files;
}

std::string CSbqRecordMng::GetFailure() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_failure;
}

void CSbqRecordMng::OnBlock(WaveUpdateMsg* msg) {
  if (!msg) return;
  bool ended = false;
  Targets targets;
  std::string failure;
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Blocks outside a grab return before their samples are looked at.
    if (m_nCounter < 1 || m_nCounter > m_nFrames) return;
    const int32_t* ch1 = nullptr;
    const int32_t* ch2 = nullptr;
    int64_t count1 = 0, count2 = 0;
    const bool has1 = Int32Samples(*msg, 1, &ch1, &count1);
    const bool has2 = Int32Samples(*msg, 2, &ch2, &count2);
    // A block without a grabbed channel is no frame.
    if ((!m_bGrabCh1 && !m_bGrabCh2) || (m_bGrabCh1 && !has1) || (m_bGrabCh2 && !has2)) return;
    // With no info entry the block's rate is 0.
    const int32_t blockRate = msg->GetInfoAt(0) ? msg->GetInfoAt(0)->rate : 0;
    // A manager rate of 0 (never set) defers to the block: a block at 48000 then writes 48000 in
    // the header.
    const int32_t rate = m_nSampleRate >= 1 ? m_nSampleRate : blockRate;
    bool written;
    // Two channels are cut to the shorter count: 1000 and 998 samples write 998 lines.
    if (m_bGrabCh1 && m_bGrabCh2)
      written = WriteFrame(ch1, ch2, std::min(count1, count2), rate);
    else if (m_bGrabCh1)
      written = WriteFrame(ch1, nullptr, count1, rate);
    else
      written = WriteFrame(ch2, nullptr, count2, rate);
    // The counter moves only after a written file, so the next file's name takes the next number.
    if (written) ++m_nCounter;
    // A failed write ends the grab at once. With frames 3, the third success makes the counter 4,
    // which also ends it.
    ended = !written || m_nCounter > m_nFrames;
    if (ended) {
      m_nCounter = m_nFrames + 1;
      targets = m_targets;
      // The failure is copied under the lock, because after release a new StartGrab may clear
      // m_failure.
      failure = m_failure;
    }
  }
  if (!ended) return;
  Announce(targets);
  if (!failure.empty()) ShowMessageBox(failure, kCaption);  // queued when this is a source thread
}

bool CSbqRecordMng::WriteFrame(const int32_t* first, const int32_t* second, int64_t count, int32_t rate) {
  // The frame number is the counter, so frame 1 gets "+1".
  const std::string stem = timenamed::TimeStem(m_startTime) + "+" + std::to_string(m_nCounter);
  std::string path;
  // The descriptor only shows that a new file was created. It is closed at once, and the writers
  // work by path.
  const int fd = timenamed::CreateUnique(m_folder, stem, ".txt", &path);
  if (fd < 0) {
    // errno is saved before logging or string building can overwrite it.
    const int error = errno;
    // A refused folder (relative or empty) is named as it is.
    const std::string wanted = timenamed::TakesNewFiles(m_folder) ? m_folder + "/" + stem + ".txt" : m_folder;
    LogFileFailure(wanted.c_str(), "cannot create the grab file", error);
    m_failure = kWriteFailed + wanted;
    return false;
  }
  ::close(fd);
  TxtWaveHeader header;
  header.rate = rate;
  // The two writers take their arguments in different orders.
  const bool ok = second ? WriteTxtWave2(count, first, header, path, second)
                         : WriteTxtWave1(path, header, first, count);
  if (!ok) {
    // What reached the file is not a whole frame: its header promises more.
    ::unlink(path.c_str());
    m_failure = kWriteFailed + path;
    return false;
  }
  // Only whole frames are recorded, in the order they were written.
  m_files.push_back(path);
  return true;
}

void CSbqRecordMng::Announce(const Targets& targets) {
  PostWinMessage(targets.acquisition, WM_DATA_FILE_SAVED, 0, reinterpret_cast<LPARAM>(this));
  PostWinMessage(targets.dataFile, WM_DATA_FILE_SAVED, 0, reinterpret_cast<LPARAM>(this));
}
