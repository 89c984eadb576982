#include "wavedata/TempFileMng.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

bool IsDir(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SystemTempPath() {
  const char* t = std::getenv("TMPDIR");
  if (t && *t && IsDir(t)) {
    std::string s(t);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  return "/tmp";
}

std::string TimeStampFolderName(const std::tm& t) {
  return std::to_string(t.tm_mon) + std::to_string(t.tm_mday) + std::to_string(t.tm_hour) +
         std::to_string(t.tm_min) + std::to_string(t.tm_sec);
}

bool DeleteFolderTree(const std::string& path) {
  std::error_code ec;
  // remove_all removes symbolic links themselves and never walks into them.
  fs::remove_all(fs::path(path), ec);
  struct stat st{};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

TempFileMng::TempFileMng(const std::string& tempPath) : m_clock(LocalNow) {
  std::string dir = tempPath.empty() ? SystemTempPath() : tempPath;
  std::string pattern = dir + "/Pelvoranth-XXXXXX";
  // When mkdtemp fails, names are still formed below the unmade pattern
  // path, so that the summary writes fail and report it.
  m_made = ::mkdtemp(pattern.data()) != nullptr;  // mkdtemp makes it 0700
  m_base = pattern + "/";
}

TempFileMng::~TempFileMng() {
  if (m_made) DeleteFolderTree(m_base.substr(0, m_base.size() - 1));
  m_recs.clear();
}

void TempFileMng::SetClock(std::function<std::tm()> clock) {
  std::lock_guard<std::mutex> g(m_lock);
  m_clock = clock ? std::move(clock) : std::function<std::tm()>(LocalNow);
}

TempFileMngRec* TempFileMng::FindRec(const std::string& key) {
  for (auto& r : m_recs)
    if (r->key == key) return r.get();
  return nullptr;
}

// A new key's folder: the time stamp name; when that folder is already one
// of ours (two keys within one second, or two different times that read the
// same without separators) or exists on disk, "-1", "-2", ... is appended.
std::string TempFileMng::NewFolderLocked() {
  const std::string stamp = TimeStampFolderName(m_clock());
  for (int n = 0;; ++n) {
    std::string name = n == 0 ? stamp : stamp + "-" + std::to_string(n);
    std::string folder = m_base + name + "/";
    bool used = false;
    for (auto& r : m_recs)
      if (r->folder == folder) used = true;
    if (used) continue;
    if (!m_made) return folder;  // no base folder: names are still handed out
    if (::mkdir((m_base + name).c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return folder;  // the summary writes will report the failure
  }
}

std::string TempFileMng::GetFolder(const std::string& key) {
  std::lock_guard<std::mutex> g(m_lock);
  if (TempFileMngRec* r = FindRec(key)) return r->folder;
  // The key keeps this folder; no file name has been handed out for it yet.
  m_recs.push_back(std::make_unique<TempFileMngRec>(key, NewFolderLocked()));
  m_recs.back()->counter = -1;
  return m_recs.back()->folder;
}

std::string TempFileMng::NextSummaryFileName(const std::string& key) {
  if (key.empty()) return {};
  std::lock_guard<std::mutex> g(m_lock);
  TempFileMngRec* r = FindRec(key);
  if (r) {
    ++r->counter;
  } else {
    m_recs.push_back(std::make_unique<TempFileMngRec>(key, NewFolderLocked()));
    r = m_recs.back().get();
  }
  return r->folder + std::to_string(r->counter) + ".sm";
}
