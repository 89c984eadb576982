#pragma once
// Files named after a moment in local time that never replace an existing
// file. The name is folder + "/" + stem + extension; when that file exists
// the stem gets "-1", "-2", ... until a free name is found. The file is made
// with O_CREAT | O_EXCL, so two callers that pick the same name in the same
// second (two threads, two processes) each get a file of their own.

#include <cstdint>
#include <ctime>
#include <string>

namespace timenamed {

// The local time of a moment: month 1-12, day 1-31, hour, minute, second.
// False (fields untouched) when the moment cannot be converted.
struct LocalTimeFields {
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool LocalTimeOf(std::time_t when, LocalTimeFields* out);

// "M-D+h-m-s" in decimal without leading zeros, e.g. "12-14+9-5-7" for
// 14 December, 09:05:07. A moment that cannot be converted gives
// "0-0+-1--1--1" (day and month 0, the time fields -1).
std::string TimeStem(std::time_t when);

// A folder that files the program creates may go to: an absolute path. A
// relative or empty folder would put them wherever the program happens to
// run, so it is refused.
bool TakesNewFiles(const std::string& folder);

// Creates a new, empty file folder/stem[-n]extension (extension with its
// dot, e.g. ".wav"), mode 0666 less the umask. Returns the open descriptor
// (write only, close-on-exec; the caller closes it) and stores the path in
// *path; -1 (errno kept) when the folder is missing or not writable or no
// free name is found among the first `maxTries` candidates; -1 with errno
// EINVAL, nothing tried, when the folder is refused (TakesNewFiles).
int CreateUnique(const std::string& folder, const std::string& stem, const std::string& extension,
                 std::string* path, int64_t maxTries = 100000);

}  // namespace timenamed
