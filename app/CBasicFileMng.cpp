/*
 * Builds the data-file catalogue by listing each added folder once, sorting its regular files with
 * LessByName and splitting them by case-insensitive extension into one type record per configured
 * extension. The walks step through the owning vectors by pointer position. The filemng helpers
 * hold the matching, ordering and formatting rules, and GetFileTipText joins ReadFileStatus with
 * the two formatters. Nothing is rescanned: a folder's lists change only when ClearFolders and
 * AddFolder run again.
 */
#include "app/CBasicFileMng.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace filemng {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Writes two decimals in fixed notation, without locale; on a conversion error the text is 0.00.
std::string FixedTwo(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.00");
}

}  // namespace

std::string FolderName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MatchesExtension(const std::string& name, const std::string& extension) {
  // The name needs room for the dot: "a.csv" with extension "csv" gives dot = 5 - 3 - 1 = 1. A
  // bare ".csv" also matches, and an empty extension matches any name ending in '.'.
  if (name.size() < extension.size() + 1) return false;
  const size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    if (LowerAscii(name[dot + 1 + i]) != LowerAscii(extension[i])) return false;
  }
  return true;
}

bool LessByName(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = LowerAscii(a[i]);
    const char y = LowerAscii(b[i]);
    // Bytes are compared unsigned, so bytes of 0x80 and above sort after every ASCII character.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  // A name that is a prefix of a longer one comes first. Names equal without case fall back to
  // byte order, so "A" sorts before "a" and the order stays total.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> ListRegularFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
  // An error opening or advancing the iterator ends the listing quietly with the names gathered so
  // far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    // Entries whose type cannot be read are left out, as are folders and other non-regular
    // entries.
    if (!it->is_regular_file(typeError) || typeError) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), LessByName);
  return names;
}

std::string FormatFileSize(uint64_t bytes) {
  // For example, 1023 gives "1023B", 1536 gives 1536 / 1024 = 1.5, shown as "1.50KB", and 1048576
  // gives "1.00MB"; there is no larger unit.
  if (bytes < 1024) return std::to_string(bytes) + "B";
  if (bytes < 1048576) return FixedTwo(static_cast<double>(bytes) / 1024.0) + "KB";
  return FixedTwo(static_cast<double>(bytes) / 1048576.0) + "MB";
}

std::string FormatCreationTime(int64_t secondsSinceEpoch) {
  long long year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
  const time_t t = static_cast<time_t>(secondsSinceEpoch);
  struct tm parts {};
  // The first test rejects values that do not fit time_t. On that, or on a localtime_r failure,
  // the text reads "0年0月0日-1;-1;-1".
  if (static_cast<int64_t>(t) == secondsSinceEpoch && localtime_r(&t, &parts) != nullptr) {
    year = static_cast<long long>(parts.tm_year) + 1900;
    month = parts.tm_mon + 1;
    day = parts.tm_mday;
    hour = parts.tm_hour;
    minute = parts.tm_min;
    second = parts.tm_sec;
  }
  return std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) + "日" +
         std::to_string(hour) + ";" + std::to_string(minute) + ";" + std::to_string(second);
}

bool ReadFileStatus(const std::string& path, uint64_t& size, int64_t& creationSeconds) {
  struct statx st {};
  // Flags 0 follow a final symbolic link, so the status is that of the target.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0) return false;
  // statx may leave out requested fields; without the size the status counts as unreadable.
  if (!(st.stx_mask & STATX_SIZE)) return false;
  size = st.stx_size;
  // The birth time where the file system keeps one, else the last change of
  // the contents (the closest to a creation date a file without one has).
  if ((st.stx_mask & STATX_BTIME) && st.stx_btime.tv_sec != 0) {
    creationSeconds = st.stx_btime.tv_sec;
  } else {
    creationSeconds = st.stx_mtime.tv_sec;
  }
  return true;
}

}  // namespace filemng

// ---------------------------------------------------------------------------

FileTypes::FileTypes(const char* first, const char* second, const char* third, const char* fourth) {
  for (const char* t : {first, second, third, fourth}) {
    // FileTypes("csv", nullptr, "txt") thus yields two extensions, csv and txt.
    if (t != nullptr) types.emplace_back(t);
  }
}

FileTypes::FileTypes(std::vector<std::string> extensions) : types(std::move(extensions)) {}

FileTypes::~FileTypes() = default;

// ---------------------------------------------------------------------------

FileTypeInfo::FileTypeInfo(std::string folderPath, std::string ext, std::vector<std::string> names)
    : folder(std::move(folderPath)),
      extension(std::move(ext)),
      label(extension + "文件"),
      files(std::move(names)) {}

FileTypeInfo::~FileTypeInfo() = default;

std::string FileTypeInfo::GetFirstFile() const { return files.empty() ? std::string() : files.front(); }

std::string FileTypeInfo::GetNextFile(const std::string& name) const {
  // The listing is sorted with LessByName, a total order on distinct names,
  // so the name is found by a binary search.
  auto it = std::lower_bound(files.begin(), files.end(), name, filemng::LessByName);
  // An absent name gives the empty name, and so does one that differs only by case from a listed
  // one.
  if (it == files.end() || *it != name) return std::string();
  ++it;
  return it == files.end() ? std::string() : *it;
}

// ---------------------------------------------------------------------------

FileTreeInfo::FileTreeInfo(std::string folderPath, int32_t folderFlag,
                           const std::vector<std::string>& extensions)
    : flag(folderFlag), path(std::move(folderPath)), name(filemng::FolderName(path)) {
  // One listing of the folder serves every extension.
  const std::vector<std::string> all = filemng::ListRegularFiles(path);
  types_.reserve(extensions.size());
  // Every extension gets a record in the order given, even with no matching file. A file can fall
  // under two records, since "x.tar.gz" matches both "gz" and "tar.gz".
  for (const std::string& ext : extensions) {
    std::vector<std::string> matching;
    for (const std::string& file : all) {
      if (filemng::MatchesExtension(file, ext)) matching.push_back(file);
    }
    types_.push_back(std::make_unique<FileTypeInfo>(path, ext, std::move(matching)));
  }
}

FileTreeInfo::~FileTreeInfo() = default;

namespace {

// The record after the given one in an owning list, by position.
template <typename T>
const T* NextByPosition(const std::vector<std::unique_ptr<T>>& list, const T* current) {
  // The record is found by pointer identity, so a null or foreign pointer ends the walk with null.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == current) return i + 1 < list.size() ? list[i + 1].get() : nullptr;
  }
  return nullptr;
}

}  // namespace

const FileTypeInfo* FileTreeInfo::GetFirstType() const {
  return types_.empty() ? nullptr : types_.front().get();
}

const FileTypeInfo* FileTreeInfo::GetNextType(const FileTypeInfo* type) const {
  return NextByPosition(types_, type);
}

// ---------------------------------------------------------------------------

CBasicFileMng::CBasicFileMng(const FileTypes& types) : extensions_(types.types) {}

CBasicFileMng::~CBasicFileMng() { ClearFolders(); }

bool CBasicFileMng::AddFolder(const std::string& path, int flag) {
  // The folder is listed now; a missing or unreadable folder still gets a record whose type lists
  // are all empty.
  folders_.push_back(std::make_unique<FileTreeInfo>(path, flag, extensions_));
  return true;
}

void CBasicFileMng::ClearFolders() { folders_.clear(); }

const FileTreeInfo* CBasicFileMng::GetFirstFolder() const {
  return folders_.empty() ? nullptr : folders_.front().get();
}

const FileTreeInfo* CBasicFileMng::GetNextFolder(const FileTreeInfo* folder) const {
  return NextByPosition(folders_, folder);
}

bool CBasicFileMng::GetFileTipText(const std::string& path, std::string& out) {
  uint64_t size = 0;
  int64_t created = 0;
  if (!filemng::ReadFileStatus(path, size, created)) return false;
  out = path + "\r\n" + "文件大小 " + filemng::FormatFileSize(size) + "\r\n" + "创建日期 " +
        filemng::FormatCreationTime(created) + "\r\n";
  return true;
}
