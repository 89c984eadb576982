#pragma once
// Forwards the category log (platform/Log.h) to Qt's logging: one Qt logging
// category per log category ("quivarel.usb", "quivarel.serial",
// "quivarel.audio", "quivarel.pipeline", "quivarel.files"), each line an info
// message. QUIVAREL_LOG still chooses which lines are made; Qt's rules
// (QT_LOGGING_RULES) and message handler decide where they go. The
// application object installs it; any thread may log afterwards.

void InstallLogForwarding();
