#pragma once
// The program's private temporary folder for the summary files (".sm") of
// file-backed tracks. One instance, owned by the application object.
//
// The base folder is made with mkdtemp as "<temp>/Pelvoranth-XXXXXX" (mode
// 0700), so two running programs never share or delete each other's files.
// Each track key gets a sub-folder named by the local time when the key was
// first seen (month from 0, day, hour, minute, second, run together); its
// files are 0.sm, 1.sm, ... The destructor removes the whole tree without
// following symbolic links.

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TempFileMngRec {
 public:
  TempFileMngRec(std::string key, std::string folder) : key(std::move(key)), folder(std::move(folder)) {}
  virtual ~TempFileMngRec() = default;

  std::string key;
  std::string folder;  // ends with '/'
  int counter = 0;     // number of the last file name handed out (-1: none yet)
};

class TempFileMng {
 public:
  // tempPath: the folder to make the base folder in; empty = the system's
  // temporary path ($TMPDIR, else /tmp).
  explicit TempFileMng(const std::string& tempPath = {});
  virtual ~TempFileMng();

  TempFileMng(const TempFileMng&) = delete;
  TempFileMng& operator=(const TempFileMng&) = delete;

  // A fresh summary file name for the key; empty for an empty key. Thread-safe.
  std::string NextSummaryFileName(const std::string& key);
  // The key's sub-folder (made for a new key); ends with '/'. Thread-safe.
  std::string GetFolder(const std::string& key);

  // The base folder, ending with '/'. Empty when it could not be made.
  std::string BaseFolder() const { return m_made ? m_base : std::string(); }

  // Replaces the local-time source (tests).
  void SetClock(std::function<std::tm()> clock);

 private:
  TempFileMngRec* FindRec(const std::string& key);
  std::string NewFolderLocked();

  std::string m_base;   // ends with '/'
  bool m_made = false;  // the base folder exists (mkdtemp succeeded)
  std::vector<std::unique_ptr<TempFileMngRec>> m_recs;
  std::mutex m_lock;
  std::function<std::tm()> m_clock;
};

// The system's temporary path: $TMPDIR when set and a folder, else "/tmp".
std::string SystemTempPath();

// Deletes the folder tree at path without following symbolic links (a link
// is removed, never its target). Returns whether path itself is gone.
bool DeleteFolderTree(const std::string& path);

// The sub-folder name of a key first seen at t: month (0-11), day, hour,
// minute and second in decimal without padding or separators.
std::string TimeStampFolderName(const std::tm& t);
