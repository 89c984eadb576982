/*
 * Writes a recording into successive WAV record files under one mutex shared by the UI and the
 * source's thread. StartFile reads the folder and opens the first file. WriteBlock or WriteData
 * append samples and flush them, while FramesBeforeRoll and RollOver split the recording into
 * block-aligned files below the size limit, and StopFile completes the last file. The first
 * failure is kept and closes the file.
 */
#include "recorder/CJlyRecordMng.h"

#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "app/CRegKeyClass.h"
#include "app/DataFolders.h"
#include "app/SettingDefaults.h"
#include "platform/MessageBox.h"
#include "wavedata/AdvWaveFile.h"
#include "wavedata/TimeNamedFile.h"

namespace {
const char* const kSettingsKey = "Software\\tamsordianzi\\Quivarel\\Settings";
}

// By default the folder comes from the settings, and the limit is the WAV maximum.
CJlyRecordMng::CJlyRecordMng() : m_folderSource(&CJlyRecordMng::SettingsFolder), m_fileLimit(wavfile::kMaxDataBytes) {}

CJlyRecordMng::~CJlyRecordMng() { StopFile(); }

std::string CJlyRecordMng::SettingsFolder() {
  QString folder;
  if (!ReadDataFolder(CRegKeyClass(QString::fromUtf8(kSettingsKey)), QString::fromUtf8(setting::JlyDir), folder))
    return {};
  return folder.toStdString();
}

void CJlyRecordMng::SetFolderSource(FolderSource source) {
  std::lock_guard<std::mutex> g(m_lock);
  // An empty source restores the settings reader.
  m_folderSource = source ? std::move(source) : FolderSource(&CJlyRecordMng::SettingsFolder);
}

void CJlyRecordMng::SetBlockFrames(int64_t frames) {
  std::lock_guard<std::mutex> g(m_lock);
  // Values below 1 become 1, so FramesPerFile never divides by zero.
  m_blockFrames = std::max<int64_t>(1, frames);
}

void CJlyRecordMng::SetFileLimit(int64_t dataBytes) {
  std::lock_guard<std::mutex> g(m_lock);
  // The limit is clamped to the range 1 to kMaxDataBytes.
  m_fileLimit = std::clamp<int64_t>(dataBytes, 1, wavfile::kMaxDataBytes);
}

bool CJlyRecordMng::StartFile(RecordFlags flags) {
  std::string refused;
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Without WriteFile the call succeeds, opens nothing and keeps the previous state.
    if (!(flags & recordflags::WriteFile)) return true;
    // A still-open file is completed before the file list is cleared.
    if (m_file) m_file->CloseWrite(), m_file.reset();
    m_failure.clear();
    m_files.clear();
    m_folder = m_folderSource ? m_folderSource() : std::string();
    // If TakesNewFiles accepts the folder but OpenNextFile fails, false is returned with no
    // failure text and no box.
    if (timenamed::TakesNewFiles(m_folder)) return OpenNextFile();
    // A relative or empty folder (unreadable settings among them) is
    // refused, never taken as the folder the program runs in.
    m_failure = refused = "写入记录文件失败：" + m_folder;
  }
  ShowMessageBox(refused);  // the lock released: the box runs a loop of its own
  return false;
}

bool CJlyRecordMng::OpenNextFile() {
  std::string path;
  // CreateUnique creates the file to claim its name; the descriptor is closed at once because
  // AdvWaveFile opens the file by path.
  const int fd = timenamed::CreateUnique(m_folder, timenamed::TimeStem(std::time(nullptr)), ".wav", &path);
  if (fd < 0) return false;
  close(fd);
  // A negative sample rate is written as 0.
  auto file = std::make_unique<AdvWaveFile>(m_channels, static_cast<uint32_t>(std::max(0, m_sampleRate)), m_bits);
  if (!file->OpenWrite(path)) {
    unlink(path.c_str());  // our own empty file: nothing was recorded into it
    return false;
  }
  m_file = std::move(file);
  m_path = path;
  m_files.push_back(path);
  return true;
}

bool CJlyRecordMng::StopFile() {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_file) return true;
  const bool ok = m_file->CloseWrite();
  // Only the first failure is kept.
  if (!ok && m_failure.empty()) m_failure = "写入记录文件失败：" + m_path;
  m_file.reset();
  return ok;
}

void CJlyRecordMng::FailAndClose(const std::string& what) {
  if (m_failure.empty()) m_failure = what;
  if (m_file) m_file->CloseWrite();  // keeps every frame that reached the file
  m_file.reset();
}

int64_t CJlyRecordMng::FramesPerFile() const {
  // For example, a limit of 1000 bytes with 2 channels of 16 bits gives a frameBytes of 4 and 250
  // frames; with 64-frame blocks that rounds down to 192. With 300-frame blocks it gives 300, so a
  // file holds at least one block even past the limit.
  const int64_t frameBytes = std::max<int64_t>(1, static_cast<int64_t>(m_file->GetChannels()) * (m_file->GetBits() / 8));
  const int64_t frames = m_fileLimit / frameBytes;
  return std::max(m_blockFrames, frames / m_blockFrames * m_blockFrames);
}

int64_t CJlyRecordMng::FramesBeforeRoll() {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_file) return std::numeric_limits<int64_t>::max();
  const int64_t frameBytes = static_cast<int64_t>(m_file->GetChannels()) * (m_file->GetBits() / 8);
  // Already-written frames count against that quota, and the result is never negative.
  return std::max<int64_t>(0, FramesPerFile() - m_file->GetDataBytes() / frameBytes);
}

bool CJlyRecordMng::RollOver() {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_file) return false;
  const std::string done = m_path;
  // A failed close still resets the file through FailAndClose, ending the recording.
  if (!m_file->CloseWrite()) {
    FailAndClose("写入记录文件失败：" + done);
    return false;
  }
  m_file.reset();
  if (!OpenNextFile()) {
    FailAndClose("无法创建新的记录文件，记录已停止：" + done);
    return false;
  }
  return true;
}

namespace {
// 8-bit files store unsigned samples (128 = 0); the sources give signed ones.
std::vector<uint8_t> ToUnsigned8(const void* samples, int64_t count) {
  const auto* s = static_cast<const int8_t*>(samples);
  std::vector<uint8_t> v(static_cast<size_t>(count));
  // -128 becomes 0, 0 becomes 128 and 127 becomes 255.
  for (int64_t i = 0; i < count; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(s[i] + 128);
  return v;
}
}  // namespace

void CJlyRecordMng::WriteData(int channel, const void* samples, int64_t count, SampleType type) {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_file || !samples || count < 0) return;
  const int bits = m_file->GetBits();
  bool ok;
  if (bits == 16 && type == sampletype::Int32Live) {
    ok = m_file->WriteSamples16(channel, static_cast<const int32_t*>(samples), count);
  } else if (bits == 8 && type == sampletype::Int8) {
    const std::vector<uint8_t> u = ToUnsigned8(samples, count);
    ok = m_file->WriteSamples8(channel, u.data(), count);
  } else {
    return;
  }
  // The block is complete after channel 1, or after channel 0 in a mono file, and only then is it
  // flushed.
  const bool complete = m_file->GetChannels() == 1 || channel == 1;
  if (ok && complete) ok = m_file->Flush();
  if (!ok) FailAndClose("写入记录文件失败：" + m_path);
}

int64_t CJlyRecordMng::WriteBlock(const void* first, const void* second, int64_t frames, SampleType type) {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_file) return -1;
  const int channels = m_file->GetChannels();
  const int bits = m_file->GetBits();
  // An empty request, or a two-channel file with no second buffer, writes nothing and returns 0.
  if (frames <= 0 || !first || (channels == 2 && !second)) return 0;
  const int64_t frameBytes = static_cast<int64_t>(channels) * (bits / 8);
  const int64_t before = m_file->GetDataBytes() / frameBytes;
  // For example, with 150 of 192 frames already written, at most 42 more are taken; the caller
  // rolls over for the rest.
  frames = std::min(frames, std::max<int64_t>(0, FramesPerFile() - before));
  if (frames == 0) return 0;
  bool ok;
  if (bits == 16 && type == sampletype::Int32Live) {
    const auto* a = static_cast<const int32_t*>(first);
    const auto* b = static_cast<const int32_t*>(second);
    ok = m_file->WriteSamples16(0, a, frames) && (channels == 1 || m_file->WriteSamples16(1, b, frames));
  } else if (bits == 8 && type == sampletype::Int8) {
    const std::vector<uint8_t> a = ToUnsigned8(first, frames);
    ok = m_file->WriteSamples8(0, a.data(), frames);
    if (ok && channels == 2) {
      const std::vector<uint8_t> b = ToUnsigned8(second, frames);
      ok = m_file->WriteSamples8(1, b.data(), frames);
    }
  } else {
    return 0;  // a type this file does not take: nothing written
  }
  ok = ok && m_file->Flush();
  const int64_t after = m_file->GetDataBytes() / frameBytes;
  if (!ok) FailAndClose("写入记录文件失败，记录已停止：" + m_path);
  // Frames are counted from the file's data size, so a partial write reports only what reached the
  // file.
  return std::max<int64_t>(0, after - before);
}

bool CJlyRecordMng::IsRecording() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_file != nullptr;
}

std::string CJlyRecordMng::GetPath() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_path;
}

std::vector<std::string> CJlyRecordMng::GetFiles() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_files;
}

std::string CJlyRecordMng::GetFailure() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_failure;
}
