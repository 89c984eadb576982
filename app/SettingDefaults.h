#pragma once
// The settings that must exist, with their types and defaults, in the order
// in which the store checks and writes them at start-up.

#include <QString>
#include <cstdint>
#include <vector>

constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_DWORD = 4;

struct SettingDefault {
  QString name;
  uint32_t type = REG_SZ;  // REG_SZ text, REG_DWORD 32-bit number
  uint32_t number = 0;     // default of a number row
  QString text;            // default of a text row
  uint32_t size = 0;       // 4 for number rows; text rows: UTF-8 length plus NUL
};

// The table. The data root's default is the folder "Quivarel" in the user's
// home; the four sub-folders are relative to the root. The last row, the
// vendor name the small USB device's identity must carry, follows the rows
// every installation has had.
const std::vector<SettingDefault>& SettingDefaults();

// The setting names that other parts read.
namespace setting {
inline const char* const AppDir = "appdirtory";
inline const char* const HsfDir = "hsffiledirtory";
inline const char* const SbqDir = "sbqfiledirtory";
inline const char* const SbqFilterDir = "sbqfilterfiledirtory";
inline const char* const JlyDir = "jlyfiledirtory";
inline const char* const HsfCalibrationOn = "HsfShengKaJiaoZhunEn";
inline const char* const HsfCalibrationSample = "HsfShengKaJiaoZhunSampleValue";
inline const char* const HsfCalibrationReal = "HsfShengKaJiaoZhunRealValue";
inline const char* const Rfd = "rfd";
inline const char* const UsbVendorName = "usbvendorname";
inline const char* const HsfExtraDirs = "addhsffiledirtorumultstr";
inline const char* const SbqExtraDirs = "addsbqfiledirtorumultstr";
}  // namespace setting
