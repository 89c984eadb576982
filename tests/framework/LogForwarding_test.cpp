#include "framework/LogForwarding.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/Log.h"

namespace {

std::vector<std::string> g_messages;

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtInfoMsg && context.category)
    g_messages.push_back(std::string(context.category) + " " + text.toStdString());
}

}  // namespace

// Above the framework each log line is an info message of the Qt logging
// category of the same name, so Qt's rules and handlers see it.
TEST(LogForwarding, LinesBecomeQtMessagesOfTheirCategory) {
  LogCapture capture("usb,files");  // the categories; the sink is replaced below
  InstallLogForwarding();
  g_messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(&Handler);
  Log(LogCategory::Usb, "COM%d: handshake: opening frame sent", 3);
  Log(LogCategory::Audio, "not switched on");
  LogFileFailure("/tmp/a.wav", "write failed", 28);
  qInstallMessageHandler(previous);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"quivarel.usb COM3: handshake: opening frame sent",
                                                  "quivarel.files /tmp/a.wav: write failed: No space left on device"}));
  EXPECT_TRUE(LogCapture::Lines().empty());
}
