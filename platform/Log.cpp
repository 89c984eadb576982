/*
 * Keeps the switched-on categories as a bit mask in one atomic word. The mask is filled from
 * QUIVAREL_LOG by a call_once on the first call of LogEnabled, SetLogCategories or
 * ReadLogCategoriesFromEnvironment, and can be replaced later by either of the last two. Log
 * checks the mask, formats the text into a 512-byte buffer and passes it to the installed sink, or
 * to the standard error writer when no sink is set. LogFileFailure builds its line from an error
 * number and then goes through Log.
 */
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr LogCategory kCategories[] = {LogCategory::Usb, LogCategory::Serial, LogCategory::Audio,
                                       LogCategory::Pipeline, LogCategory::Files};

std::atomic<uint32_t> g_enabled{0};
std::atomic<LogSink> g_sink{nullptr};
std::once_flag g_fromEnvironment;

uint32_t Bit(LogCategory c) { return static_cast<uint32_t>(c); }

// Splits on commas and trims only spaces around each name; empty and unknown names add nothing,
// and "all" anywhere sets every bit. Example: " usb ,audio" gives 1 | 4 = 5.
uint32_t ParseNames(std::string_view names) {
  uint32_t mask = 0;
  while (!names.empty()) {
    const size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (LogCategory c : kCategories)
      if (name == "all" || name == LogCategoryName(c)) mask |= Bit(c);
  }
  return mask;
}

uint32_t FromEnvironment() {
  const char* names = std::getenv("QUIVAREL_LOG");
  return names ? ParseNames(names) : 0;
}

void ReadEnvironmentOnce() {
  // Concurrent first callers wait inside call_once until the environment has been read, so none of
  // them sees the mask still at 0.
  std::call_once(g_fromEnvironment, [] { g_enabled = FromEnvironment(); });
}

void ToStandardError(LogCategory category, const char* text) {
  char line[600];
  // Text from Log has at most 511 characters, and the prefix with the longest category name is 19
  // characters, so prefix, text and line end fit in the 600 bytes.
  const int n = std::snprintf(line, sizeof line, "quivarel.%s: %s\n", LogCategoryName(category), text);
  if (n > 0) std::fwrite(line, 1, std::min(static_cast<size_t>(n), sizeof line - 1), stderr);
}

}  // namespace

const char* LogCategoryName(LogCategory category) {
  switch (category) {
    case LogCategory::Usb:
      return "usb";
    case LogCategory::Serial:
      return "serial";
    case LogCategory::Audio:
      return "audio";
    case LogCategory::Pipeline:
      return "pipeline";
    case LogCategory::Files:
      return "files";
  }
  return "";
}

bool LogEnabled(LogCategory category) {
  ReadEnvironmentOnce();
  return (g_enabled.load(std::memory_order_relaxed) & Bit(category)) != 0;
}

void SetLogCategories(std::string_view names) {
  ReadEnvironmentOnce();  // so that a later first use does not undo this
  g_enabled = ParseNames(names);
}

void ReadLogCategoriesFromEnvironment() {
  ReadEnvironmentOnce();
  // The once-read comes first, so a pending first read cannot later overwrite the fresh value.
  g_enabled = FromEnvironment();
}

void SetLogSink(LogSink sink) { g_sink = sink; }

void Log(LogCategory category, const char* format, ...) {
  if (!LogEnabled(category)) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The sink is loaded once, so a concurrent SetLogSink cannot change it between the test and the
  // call.
  const LogSink sink = g_sink.load();
  (sink ? sink : &ToStandardError)(category, text);
}

void LogFileFailure(const char* path, const char* what, int err) {
  if (!LogEnabled(LogCategory::Files)) return;
  // The reason falls back to "incomplete" when err is 0 or no description is found.
  const char* reason = err != 0 ? strerrordesc_np(err) : nullptr;
  Log(LogCategory::Files, "%s: %s: %s", path ? path : "", what, reason ? reason : "incomplete");
}
