#pragma once
// The recorder's record files: one new WAV file per recording, named after
// the local time of its start ("M-D+h-m-s.wav", "-1", "-2", ... added when
// that name exists, so no file is ever replaced), in the recorder folder read
// at each start. The UI thread starts and stops files; the centre's sink
// writes blocks on the source's thread; one lock serialises them.
//
// Nothing written is lost: every block is flushed to the file when it has
// been stored, and the WAV sizes are rewritten with it, so the file on disk
// is a complete WAV file after every block (a killed program loses at most
// the block in hand). A write that does not reach the file (a full disk, a
// file-size limit) closes the file at once with everything that reached it
// and records the failure; the recording is then over. Before a file would
// pass the WAV limit (4 GiB) the recording goes on in a new record file:
// each file holds a whole number of track blocks, so the tracks can go on
// over the new file without a gap.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wavedata/WaveUpdateMsg.h"

class AdvWaveFile;

// What a settings set asks of a recording (bit values).
using RecordFlags = int32_t;
namespace recordflags {
constexpr RecordFlags WriteFile = 2;  // write the recording to a record file
}

class CJlyRecordMng {
 public:
  CJlyRecordMng();
  virtual ~CJlyRecordMng();  // completes an open file
  CJlyRecordMng(const CJlyRecordMng&) = delete;
  CJlyRecordMng& operator=(const CJlyRecordMng&) = delete;

  // The folder of new record files, asked at every start (and roll-over).
  // The default reads the settings "appdirtory" and "jlyfiledirtory".
  using FolderSource = std::function<std::string()>;
  void SetFolderSource(FolderSource source);
  static std::string SettingsFolder();

  // The format of the next file, set by the centre before StartFile.
  int m_channels = 0;
  int m_sampleRate = 48000;
  int m_bits = 16;
  // Frames per track block; every file but the last holds a multiple of it.
  void SetBlockFrames(int64_t frames);
  // The largest data size of one file (bytes); the WAV limit unless a test
  // sets a smaller one.
  void SetFileLimit(int64_t dataBytes);

  // With flags WriteFile: completes a file still open, then creates the next
  // record file. False (no file open) when it cannot be created; a relative
  // or empty folder is refused with a box "写入记录文件失败：<folder>".
  bool StartFile(RecordFlags flags);
  // Completes and closes the open file; false when samples of it did not all
  // reach the disk. Nothing (true) without an open file.
  bool StopFile();
  // One channel's samples of a block (channel index 0 or 1; a two-channel
  // file takes channel 0, then channel 1 with the same count). Samples of
  // type 0x4000A go to 16-bit files, 0x10001 to 8-bit files; anything else,
  // or no open file, writes nothing. Flushed once the block is complete.
  void WriteData(int channel, const void* samples, int64_t count, SampleType type);
  // A whole block: first holds the file's first channel, second its second
  // (two-channel files; ignored for one channel). Writes at most
  // FramesBeforeRoll() frames and returns the frames that reached the file
  // (-1 without an open file); fewer than asked means the write failed and
  // the file is closed.
  int64_t WriteBlock(const void* first, const void* second, int64_t frames, SampleType type);
  // Frames the open file takes before the recording must go on in the next
  // one; INT64_MAX without an open file.
  int64_t FramesBeforeRoll();
  // Completes the open file and goes on in the next record file of the same
  // format. False (recording ended, failure recorded) when it cannot be made.
  bool RollOver();

  bool IsRecording();
  // The path of the last file started (kept after it is closed).
  std::string GetPath();
  // Every file of the current (or last) recording, in order.
  std::vector<std::string> GetFiles();
  // The failure that ended the recording (empty while none did); cleared by
  // the next start.
  std::string GetFailure();

 private:
  bool OpenNextFile();  // lock held
  void FailAndClose(const std::string& what);  // lock held
  int64_t FramesPerFile() const;  // lock held

  std::mutex m_lock;
  FolderSource m_folderSource;
  std::string m_folder;  // of the current recording
  std::string m_path;
  std::vector<std::string> m_files;
  std::string m_failure;
  std::unique_ptr<AdvWaveFile> m_file;
  int64_t m_blockFrames = 1;
  int64_t m_fileLimit;
};
