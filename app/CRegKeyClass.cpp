/*
 * Reads and writes named values in one group of a QSettings file, chosen by a backslash key path.
 * Each call opens its own QSettings. Every read and every write first needs the file to exist
 * already, so nothing here creates it. Writes sync the file and report its status.
 * WriteMissingDefaults fills in only the defaults that cannot be read.
 */
#include "app/CRegKeyClass.h"

#include <QFileInfo>
#include <QSettings>

#include "app/SettingDefaults.h"
#include "framework/DecimalText.h"

namespace {

// Read access: the store must exist and parse.
bool OpenForRead(const CRegKeyClass& key, QSettings& s) {
  return key.KeyExists() && s.status() == QSettings::NoError;
}

// Write access: as read, and the file must be writable.
bool OpenForWrite(const CRegKeyClass& key, QSettings& s) { return OpenForRead(key, s) && s.isWritable(); }

// Success means the sync left QSettings without an error.
bool Commit(QSettings& s) {
  s.sync();
  return s.status() == QSettings::NoError;
}

}  // namespace

// For example "Software\\Org\\App\\A\\B" gives organisation Org, application App and group "A/B".
// A leading Software is dropped in any letter case, and empty segments are skipped, so a doubled
// backslash changes nothing.
CRegKeyClass::CRegKeyClass(const QString& subkey) : m_subkey(subkey) {
  QStringList parts = subkey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (!parts.isEmpty() && parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) parts.removeFirst();
  if (parts.size() > 0) m_org = parts[0];
  if (parts.size() > 1) m_app = parts[1];
  if (parts.size() > 2) m_group = parts.mid(2).join(QLatin1Char('/'));
}

QString CRegKeyClass::FileName() const { return QSettings(m_org, m_app).fileName(); }

// A missing, non-regular or unreadable file counts as no key.
bool CRegKeyClass::KeyExists() const {
  QFileInfo fi(FileName());
  return fi.exists() && fi.isFile() && fi.isReadable();
}

bool CRegKeyClass::ReadString(const QString& name, QString& out) const {
  QSettings s(m_org, m_app);
  if (!OpenForRead(*this, s)) return false;
  s.beginGroup(m_group);
  QVariant v = s.value(name);
  // Lists are turned down here, so a text with commas that reads as a list is left to
  // ReadMultiString.
  if (!v.isValid() || !v.canConvert<QString>() || v.typeId() == QMetaType::QStringList) return false;
  out = v.toString();
  return true;
}

bool CRegKeyClass::WriteString(const QString& value, const QString& name) {
  QSettings s(m_org, m_app);
  if (!OpenForWrite(*this, s)) return false;
  s.beginGroup(m_group);
  s.setValue(name, value);
  s.endGroup();
  return Commit(s);
}

// The bounds 0 and 0xFFFFFFFF cover the whole range of uint32_t.
bool ParseDword(const QString& text, uint32_t& out) {
  int64_t v = 0;
  if (!ReadWholeDecimal(text, 0, 0xFFFFFFFFll, &v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// The value is read as text and then parsed, which also accepts a number stored in decimal text.
bool CRegKeyClass::ReadDword(const QString& name, uint32_t& out) const {
  QString text;
  if (!ReadString(name, text)) return false;
  return ParseDword(text, out);
}

bool CRegKeyClass::WriteDword(const QString& name, uint32_t value) {
  QSettings s(m_org, m_app);
  if (!OpenForWrite(*this, s)) return false;
  s.beginGroup(m_group);
  s.setValue(name, static_cast<qulonglong>(value));
  s.endGroup();
  return Commit(s);
}

void CRegKeyClass::ReadStdString(const QString& name, std::string& out) const {
  QString text;
  if (ReadString(name, text)) out = text.toStdString();
}

// Splits NUL-separated texts. For example "a\0\0b\0" with size 5 gives "a", "" and "b", and "a\0b"
// with size 3 gives "a" and "b". Null data or fewer than 2 bytes gives nothing.
std::vector<std::string> SplitMultiString(const char* data, size_t size) {
  std::vector<std::string> texts;
  if (!data || size < 2) return texts;
  size_t pos = 0;
  // Texts start below size - 1: the last byte is the closing NUL.
  while (pos < size - 1) {
    size_t end = pos;
    while (end < size && data[end] != '\0') ++end;
    texts.emplace_back(data + pos, end - pos);
    pos = end + 1;
  }
  return texts;
}

// A multi-text value is a list (written as one by QSettings or by hand), a
// single text (one text), or raw multi-text bytes.
bool CRegKeyClass::ReadMultiString(const QString& name, QStringList& out) const {
  QSettings s(m_org, m_app);
  if (!OpenForRead(*this, s)) return false;
  s.beginGroup(m_group);
  QVariant v = s.value(name);
  if (!v.isValid()) return false;
  if (v.typeId() == QMetaType::QByteArray) {
    QByteArray raw = v.toByteArray();
    for (const std::string& t : SplitMultiString(raw.constData(), static_cast<size_t>(raw.size())))
      out.append(QString::fromStdString(t));
    return true;
  }
  if (v.typeId() == QMetaType::QStringList) {
    out.append(v.toStringList());
    return true;
  }
  if (!v.canConvert<QString>()) return false;
  out.append(v.toString());
  return true;
}

// False when the file is missing or a write fails. It stops at the first failure, and each value
// written before that is already committed to the file.
bool CRegKeyClass::WriteMissingDefaults() {
  if (!KeyExists()) return false;
  for (const SettingDefault& row : SettingDefaults()) {
    if (row.type == REG_SZ) {
      // Any readable text is kept (a text with commas that was written by
      // hand reads as a list; it is still the user's value).
      QString text;
      QStringList list;
      if (ReadString(row.name, text) || ReadMultiString(row.name, list)) continue;
      if (!WriteString(row.text, row.name)) return false;
    } else {
      uint32_t n = 0;
      if (ReadDword(row.name, n)) continue;
      if (!WriteDword(row.name, row.number)) return false;
    }
  }
  return true;
}
