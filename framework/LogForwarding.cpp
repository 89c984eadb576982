/*
 * Sends the platform log sink into Qt logging, mapping each LogCategory to its own Qt category and
 * writing each message at info level.
 */
#include "framework/LogForwarding.h"

#include <QLoggingCategory>

#include "platform/Log.h"

namespace {

Q_LOGGING_CATEGORY(lcUsb, "quivarel.usb")
Q_LOGGING_CATEGORY(lcSerial, "quivarel.serial")
Q_LOGGING_CATEGORY(lcAudio, "quivarel.audio")
Q_LOGGING_CATEGORY(lcPipeline, "quivarel.pipeline")
Q_LOGGING_CATEGORY(lcFiles, "quivarel.files")

const QLoggingCategory& QtCategory(LogCategory category) {
  switch (category) {
    case LogCategory::Usb:
      return lcUsb();
    case LogCategory::Serial:
      return lcSerial();
    case LogCategory::Audio:
      return lcAudio();
    case LogCategory::Pipeline:
      return lcPipeline();
    case LogCategory::Files:
      // Files, and any value outside the listed cases, fall through to the files category.
      break;
  }
  return lcFiles();
}

// Written at info level to the mapped category, so Qt's category filter rules can switch each one
// off.
void ToQt(LogCategory category, const char* text) { qCInfo(QtCategory(category)).noquote() << text; }

}  // namespace

void InstallLogForwarding() { SetLogSink(&ToQt); }
