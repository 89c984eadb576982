/*
 * Tests category logging through LogCapture, which takes a list of category names and collects the
 * lines written while it exists; cases cover list parsing, the environment variable, error text
 * and line length.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LogCapture.h"

// The list names the categories that write; the others stay silent, and a
// line says its category.
TEST(Log, OnlyTheNamedCategoriesWrite) {
  // Names are trimmed of spaces and matched exactly, including case; "all" enables all five
  // categories, and a repeated name still writes once.
  struct Case {
    const char* names;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"usb,audio", {"usb: u", "audio: a"}},
      {" serial , files ", {"serial: s", "files: f"}},
      {"all", {"usb: u", "serial: s", "audio: a", "pipeline: p", "files: f"}},
      {"usb2,USB,pipe", {}},
      {"pipeline,pipeline", {"pipeline: p"}},
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so Lines holds only this case's output.
    LogCapture capture(c.names);
    Log(LogCategory::Usb, "u");
    Log(LogCategory::Serial, "s");
    Log(LogCategory::Audio, "a");
    Log(LogCategory::Pipeline, "p");
    Log(LogCategory::Files, "f");
    EXPECT_EQ(LogCapture::Lines(), c.lines) << '"' << c.names << '"';
  }
}

TEST(Log, TheEnvironmentVariableSwitchesCategoriesOn) {
  LogCapture capture("");
  ASSERT_EQ(setenv("QUIVAREL_LOG", "files,serial", 1), 0);
  ReadLogCategoriesFromEnvironment();
  EXPECT_TRUE(LogEnabled(LogCategory::Files));
  EXPECT_TRUE(LogEnabled(LogCategory::Serial));
  EXPECT_FALSE(LogEnabled(LogCategory::Usb));
  // Written as path, message, then the system's error text for the code.
  LogFileFailure("/x/y.wav", "write failed", ENOSPC);
  EXPECT_EQ(LogCapture::Lines(), std::vector<std::string>{"files: /x/y.wav: write failed: No space left on device"});
  ASSERT_EQ(unsetenv("QUIVAREL_LOG"), 0);
  ReadLogCategoriesFromEnvironment();
  EXPECT_FALSE(LogEnabled(LogCategory::Files));
}

// A long line is cut, never overrun.
TEST(Log, ALongLineIsCut) {
  LogCapture capture("usb");
  const std::string big(5000, 'x');
  Log(LogCategory::Usb, "%s", big.c_str());
  ASSERT_EQ(LogCapture::Lines().size(), 1u);
  // The 5000-character message is cut to 511 characters after the "usb: " prefix.
  EXPECT_EQ(LogCapture::Lines()[0], "usb: " + std::string(511, 'x'));
}
