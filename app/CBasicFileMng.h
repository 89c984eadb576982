#pragma once
// The data-file catalogue behind the data-file panes: a list of folders, each
// holding, per file extension, the names of the matching files found when the
// folder was added. Plain C++ (no Qt), so the benchmarks can build it alone.
//
// Walking: take GetFirstFolder(), then GetNextFolder() until it returns null;
// likewise GetFirstType()/GetNextType() and GetFirstFile()/GetNextFile().
// The walks go by position, so two folders with the same path (or a type list
// that repeats an extension) are each visited once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The extensions (without the dot) a catalogue is built from.
class FileTypes {
 public:
  // Takes one extension and up to three more; a null argument is skipped.
  explicit FileTypes(const char* first, const char* second = nullptr,
                     const char* third = nullptr, const char* fourth = nullptr);
  explicit FileTypes(std::vector<std::string> extensions);
  virtual ~FileTypes();

  std::vector<std::string> types;
};

// The files of one folder that carry one extension, sorted by name.
class FileTypeInfo {
 public:
  FileTypeInfo(std::string folder, std::string extension, std::vector<std::string> files);
  virtual ~FileTypeInfo();

  // A copy of the first name, or the empty name when there is none.
  std::string GetFirstFile() const;
  // The name after the given one; empty when it is the last or not listed.
  std::string GetNextFile(const std::string& name) const;

  const std::string folder;     // the folder's path
  const std::string extension;  // without the dot
  const std::string label;      // extension + "文件", the group caption
  const std::vector<std::string> files;
};

// One folder of the catalogue with one type record per extension.
class FileTreeInfo {
 public:
  FileTreeInfo(std::string path, int32_t flag, const std::vector<std::string>& extensions);
  virtual ~FileTreeInfo();

  const FileTypeInfo* GetFirstType() const;
  // The type record after the given one (by position); null when none follows
  // or when the record is not one of this folder's.
  const FileTypeInfo* GetNextType(const FileTypeInfo* type) const;

  const int32_t flag;      // 1 the instrument's main data folder, 0 an extra one
  const std::string path;  // as given
  const std::string name;  // the text after the last '/' (the whole path without one)
  const std::vector<std::unique_ptr<FileTypeInfo>>& Types() const { return types_; }

 private:
  std::vector<std::unique_ptr<FileTypeInfo>> types_;
};

class CBasicFileMng {
 public:
  explicit CBasicFileMng(const FileTypes& types);
  virtual ~CBasicFileMng();
  CBasicFileMng(const CBasicFileMng&) = delete;
  CBasicFileMng& operator=(const CBasicFileMng&) = delete;

  // The instrument's catalogue adds its folders here.
  virtual void InitRoots() = 0;

  // Scans the folder once and appends it; always true.
  bool AddFolder(const std::string& path, int flag);
  // Deletes every folder record; the panes call it before they reload.
  void ClearFolders();

  const FileTreeInfo* GetFirstFolder() const;
  // The folder after the given record (by position); null when it is the last
  // or not one of this catalogue's records.
  const FileTreeInfo* GetNextFolder(const FileTreeInfo* folder) const;
  size_t GetFolderCount() const { return folders_.size(); }
  const std::vector<std::unique_ptr<FileTreeInfo>>& Folders() const { return folders_; }
  const std::vector<std::string>& Extensions() const { return extensions_; }

  // Tool-tip text of a file: its path, "文件大小 <size>" and "创建日期 <date>",
  // each line ended by "\r\n". False, with out unchanged, when the file's
  // status cannot be read.
  static bool GetFileTipText(const std::string& path, std::string& out);

 private:
  std::vector<std::string> extensions_;
  std::vector<std::unique_ptr<FileTreeInfo>> folders_;
};

// Pieces of the catalogue's rules, kept apart so that they are easy to find.
namespace filemng {

// The text after the last '/' of a path (the whole path when it has none).
std::string FolderName(const std::string& path);
// True when a name ends in "." + extension, compared without case (ASCII).
bool MatchesExtension(const std::string& name, const std::string& extension);
// The order of a listing: by name without case, ties by bytes.
bool LessByName(const std::string& a, const std::string& b);
// The names of the regular files of a folder (links followed), sorted; empty
// when the folder does not exist or cannot be read.
std::vector<std::string> ListRegularFiles(const std::string& folder);
// The size as the tip shows it: "1023B", "1.50KB", "5120.00MB".
std::string FormatFileSize(uint64_t bytes);
// A time (seconds since the epoch) in local time as "2010年5月3日14;5;9"; the
// parts of a time that cannot be converted are 0 (date) and -1 (clock).
std::string FormatCreationTime(int64_t secondsSinceEpoch);
// The size and creation time of a file: its birth time where the file system
// records one, else its modification time. False when the file's status
// cannot be read.
bool ReadFileStatus(const std::string& path, uint64_t& size, int64_t& creationSeconds);

}  // namespace filemng
