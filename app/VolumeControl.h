#pragma once
// "windows 录音控制台" (command 33041) of the main frame and of the
// oscilloscope frame: starts the desktop's volume control, the program
// named by the setting "volumecontrolprogram" (default "pavucontrol"),
// with no shell in between. A program that cannot be started is reported
// with "启动Windows录音控制台失败！".

class QWidget;

inline const char* const kVolumeControlSetting = "volumecontrolprogram";
inline const char* const kVolumeControlDefault = "pavucontrol";

// True when the program was started.
bool StartVolumeControl();
