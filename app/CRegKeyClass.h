#pragma once
// The program's settings store: named values under one key, kept by
// QSettings (an INI file on Linux: organisation and application from the
// key path, the last part of the path as group). Every operation opens the
// store, does its work and closes it; nothing is cached. Writes sync and
// check the store's status, so a write the store refused reports false.
// The store never creates its key: the framework's profile loading does.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QSettings;

class CRegKeyClass {
 public:
  // subkey: "Software\<organisation>\<application>\<group>".
  explicit CRegKeyClass(const QString& subkey);
  virtual ~CRegKeyClass() = default;

  // Writes the default of every row of SettingDefaults() whose value cannot
  // be read; stops at the first refused write. False when the key does not
  // exist or a write fails.
  bool WriteMissingDefaults();

  bool ReadString(const QString& name, QString& out) const;
  bool WriteString(const QString& value, const QString& name);
  bool ReadDword(const QString& name, uint32_t& out) const;
  bool WriteDword(const QString& name, uint32_t value);
  // out (UTF-8) is assigned only when ReadString succeeds.
  void ReadStdString(const QString& name, std::string& out) const;
  // Appends each text of a multi-text value, in order; true when read.
  bool ReadMultiString(const QString& name, QStringList& out) const;

  // True when the key (the settings file) exists.
  bool KeyExists() const;
  QString Organization() const { return m_org; }
  QString Application() const { return m_app; }
  QString Group() const { return m_group; }
  // The settings file.
  QString FileName() const;

 private:
  QString m_subkey;
  QString m_org;
  QString m_app;
  QString m_group;
};

// Splits raw multi-text data (texts each ending in NUL, the whole closed by
// one more NUL) into its texts without reading past size: a value of size 0
// or 1 holds no text, size 2 one empty text; data without a final NUL ends
// its last text at the end of the data.
std::vector<std::string> SplitMultiString(const char* data, size_t size);

// A 32-bit number from decimal text; false on anything else or overflow.
bool ParseDword(const QString& text, uint32_t& out);
