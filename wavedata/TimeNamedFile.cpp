/*
 * Names and creates new files after moments in local time: LocalTimeOf splits a time_t into
 * calendar fields, TimeStem joins them into a stem, and CreateUnique tries stem, stem-1, stem-2,
 * ... in an absolute folder, opening each with O_EXCL so that an existing file is never reused or
 * replaced.
 */
#include "wavedata/TimeNamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace timenamed {

bool LocalTimeOf(std::time_t when, LocalTimeFields* out) {
  std::tm t{};
  if (out == nullptr || localtime_r(&when, &t) == nullptr) return false;
  out->month = t.tm_mon + 1;
  out->day = t.tm_mday;
  out->hour = t.tm_hour;
  out->minute = t.tm_min;
  out->second = t.tm_sec;
  return true;
}

std::string TimeStem(std::time_t when) {
  LocalTimeFields f;
  // The -1 time fields mark a moment that localtime_r rejected.
  if (!LocalTimeOf(when, &f)) f = LocalTimeFields{0, 0, -1, -1, -1};
  return std::to_string(f.month) + "-" + std::to_string(f.day) + "+" + std::to_string(f.hour) + "-" +
         std::to_string(f.minute) + "-" + std::to_string(f.second);
}

bool TakesNewFiles(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }

int CreateUnique(const std::string& folder, const std::string& stem, const std::string& extension,
                 std::string* path, int64_t maxTries) {
  if (!TakesNewFiles(folder)) {
    errno = EINVAL;
    return -1;
  }
  // Trailing slashes collapse to exactly one, e.g. "/tmp//" gives "/tmp/", while "/" stays "/".
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.back() != '/') base += '/';
  for (int64_t n = 0; n < maxTries; ++n) {
    std::string candidate = base + stem;
    if (n > 0) candidate.append(1, '-').append(std::to_string(n));
    candidate += extension;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (path != nullptr) *path = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;  // missing folder, no permission, no space: no other name helps
  }
  // Every candidate tried already existed, so EEXIST is what is reported.
  errno = EEXIST;
  return -1;
}

}  // namespace timenamed
