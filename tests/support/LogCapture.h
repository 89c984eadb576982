#pragma once
// Switches log categories on for one test and keeps the lines they write
// (any thread); the log is silent and writes to standard error again after.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

class LogCapture {
 public:
  explicit LogCapture(std::string_view categories) {
    Clear();
    SetLogSink(&LogCapture::Sink);
    SetLogCategories(categories);
  }
  ~LogCapture() {
    SetLogCategories("");
    SetLogSink(nullptr);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line so far, as "<category>: <text>".
  static std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> g(Lock());
    return Store();
  }
  // A line holds the text.
  static bool Has(std::string_view text) {
    const std::vector<std::string> lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  static void Clear() {
    std::lock_guard<std::mutex> g(Lock());
    Store().clear();
  }

 private:
  static void Sink(LogCategory category, const char* text) {
    std::lock_guard<std::mutex> g(Lock());
    Store().push_back(std::string(LogCategoryName(category)) + ": " + text);
  }
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Store() {
    static std::vector<std::string> lines;
    return lines;
  }
};
