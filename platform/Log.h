#pragma once
// The category log: short lines that say what a device, port, sound card,
// pipeline or file did, so that a person with a misbehaving device can see
// why. Silent by default; the environment variable QUIVAREL_LOG switches
// categories on by name, separated by commas ("usb,audio"; "all" for every
// one). Below the framework layer lines go to standard error as
// "quivarel.<category>: <text>"; the framework forwards them to Qt's logging
// (categories of the same names), where Qt's own rules and handlers apply.
// Any thread; a line is written whole.

#include <cstdint>
#include <string_view>

enum class LogCategory : uint32_t {
  Usb = 1,
  Serial = 2,
  Audio = 4,
  Pipeline = 8,
  Files = 16,
};

// "usb", "serial", "audio", "pipeline", "files".
const char* LogCategoryName(LogCategory category);

// True when the category is switched on (QUIVAREL_LOG is read at first use).
bool LogEnabled(LogCategory category);

// Switches on exactly the categories a list names (as QUIVAREL_LOG does);
// unknown names are ignored. For tests.
void SetLogCategories(std::string_view names);
// Switches on what QUIVAREL_LOG names now (none when it is not set); the
// first use of the log does this by itself.
void ReadLogCategoriesFromEnvironment();

// Writes one line when the category is on (printf format, no line end).
void Log(LogCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One "files" line for a failed file operation: "<path>: <what>: <reason>",
// the reason from the error number (0: none given).
void LogFileFailure(const char* path, const char* what, int err);

// Where lines go: null restores standard error. The sink is called on the
// logging thread with the line's text (no line end).
using LogSink = void (*)(LogCategory category, const char* text);
void SetLogSink(LogSink sink);
