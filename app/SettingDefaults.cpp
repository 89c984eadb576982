/*
 * Builds the table of settings that must exist, with their types and defaults. Two helpers make
 * the rows: a text row, whose size counts UTF-8 bytes plus the terminating NUL, and a number row,
 * whose size is always 4. The table is a function-local static, built once on the first call and
 * shared by every later caller.
 */
#include "app/SettingDefaults.h"

#include <QDir>

#include "acquisition/UsbDevDescriptor.h"

namespace {

SettingDefault Text(const char* name, const QString& text) {
  // The size counts UTF-8 bytes, not characters: "函数发生器" is five characters of three bytes each,
  // giving 15 + 1 = 16.
  return SettingDefault{QString::fromUtf8(name), REG_SZ, 0, text, static_cast<uint32_t>(text.toUtf8().size() + 1)};
}

SettingDefault Number(const char* name, uint32_t value) {
  return SettingDefault{QString::fromUtf8(name), REG_DWORD, value, QString(), 4};
}

}  // namespace

const std::vector<SettingDefault>& SettingDefaults() {
  // Built on first use, after the test or program environment (HOME) is set.
  static const std::vector<SettingDefault> table = {
      Text(setting::AppDir, QDir::homePath() + QStringLiteral("/Quivarel")),
      Text(setting::HsfDir, QStringLiteral("函数发生器")),
      Text(setting::SbqDir, QStringLiteral("示波器")),
      Text(setting::SbqFilterDir, QStringLiteral("滤波器")),
      Text(setting::JlyDir, QStringLiteral("记录仪")),
      Number(setting::HsfCalibrationOn, 1),
      Number(setting::HsfCalibrationSample, 32767),
      Number(setting::HsfCalibrationReal, 1000),
      Number(setting::Rfd, 4),
      Text(setting::UsbVendorName, QString::fromLatin1(kDefaultUsbVendorName)),
  };
  return table;
}
