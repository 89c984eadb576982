/*
 * Exercises CRegKeyClass, a settings store addressed by a backslash key path, together with its
 * helpers ParseDword, SplitMultiString and the SettingDefaults table. The Store helper gives each
 * test a key path and a QSettings handle built from the same organisation and application names.
 * Values written through one side are expected to be read through the other. Tests that need a key
 * first call CreateKey, because operations on a key whose settings file does not exist are
 * expected to fail and create nothing.
 */
#include "app/CRegKeyClass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "app/SettingDefaults.h"
#include "TestEnv.h"

namespace {

// A store of its own per test: organisation "qvtest", application = name.
struct Store {
  // Must equal the third component of the key path, so SetRaw writes into the same store that key
  // reads.
  QString app;
  CRegKeyClass key;
  explicit Store(const QString& name) : app(name), key("Software\\qvtest\\" + name + "\\Settings") {}
  // What the framework's profile loading does: make the settings file.
  void CreateKey() {
    // Makes the parent folders first, since opening the file below cannot create missing
    // directories.
    QDir().mkpath(QFileInfo(key.FileName()).absolutePath());
    QFile f(key.FileName());
    // Append mode creates an empty file without truncating one that already exists.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
  }
  QByteArray Bytes() const {
    QFile f(key.FileName());
    // An unreadable or missing file yields empty bytes, so a before/after comparison still works.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void SetRaw(const QString& name, const QVariant& v) {
    QSettings s("qvtest", app);
    s.setValue("Settings/" + name, v);
    // Flushes to disk so the value is there before the key reads the file.
    s.sync();
  }
};

}  // namespace

// Number values are whole decimal texts within 32 bits; anything else, and a
// number whose digits would wrap, is no number.
TEST(CRegKeyClass, ParseDwordTable) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {{"0", true, 0},        {" 4294967295 ", true, 0xFFFFFFFFu}, {"4294967296", false, 0},
               {"-1", false, 0},      {"12x", false, 0},                   {"", false, 0},
               {"18446744073709551621", false, 0}};
  for (const Case& c : cases) {
    // Starts at 7 so a failing parse can be seen to leave the out argument untouched.
    uint32_t n = 7;
    EXPECT_EQ(ParseDword(c.text, n), c.ok) << c.text;
    EXPECT_EQ(n, c.ok ? c.value : 7u) << c.text;
  }
}

// Ten defaults are written once; the second call must leave the file byte for byte the same, so
// nothing is rewritten when no value is missing.
TEST(CRegKeyClass, FreshKeyGetsTheTenDefaultsOnceAndKeepsWhatIsThere) {
  Store st("Fresh");
  st.CreateKey();
  ASSERT_TRUE(st.key.WriteMissingDefaults());
  QString text;
  uint32_t n = 0;
  ASSERT_TRUE(st.key.ReadString("appdirtory", text));
  EXPECT_EQ(text, QDir::homePath() + "/Quivarel");
  ASSERT_TRUE(st.key.ReadString("hsffiledirtory", text));
  EXPECT_EQ(text, QStringLiteral("函数发生器"));
  for (auto [name, value] : std::vector<std::pair<const char*, uint32_t>>{
           {"HsfShengKaJiaoZhunEn", 1}, {"HsfShengKaJiaoZhunSampleValue", 32767},
           {"HsfShengKaJiaoZhunRealValue", 1000}, {"rfd", 4}}) {
    ASSERT_TRUE(st.key.ReadDword(name, n)) << name;
    EXPECT_EQ(n, value) << name;
  }
  ASSERT_TRUE(st.key.ReadString("usbvendorname", text));
  EXPECT_EQ(text, QStringLiteral("tamsordianzi"));
  QSettings s("qvtest", "Fresh");
  s.beginGroup("Settings");
  // Exactly ten keys, so no stray entries are written beside the defaults.
  EXPECT_EQ(s.childKeys().size(), 10);

  QByteArray before = st.Bytes();
  ASSERT_TRUE(st.key.WriteMissingDefaults());
  EXPECT_EQ(st.Bytes(), before);
}

TEST(CRegKeyClass, PresetValuesAreKeptAndBrokenNumbersReplaced) {
  Store st("Preset");
  st.CreateKey();
  // Each of the 300 characters takes 3 bytes in UTF-8, giving 900 bytes after the prefix.
  QString longRoot = "/data/" + QString(300, QChar(0x6CE2));  // far over 250 bytes
  ASSERT_TRUE(st.key.WriteString(longRoot, "appdirtory"));
  // A text that is not a number counts as missing, so the default 4 replaces it below.
  st.SetRaw("rfd", "not a number");
  st.SetRaw("HsfShengKaJiaoZhunRealValue", "4294967296");  // does not fit 32 bits
  ASSERT_TRUE(st.key.WriteMissingDefaults());
  QString text;
  ASSERT_TRUE(st.key.ReadString("appdirtory", text));
  EXPECT_EQ(text, longRoot);
  uint32_t n = 0;
  ASSERT_TRUE(st.key.ReadDword("rfd", n));
  EXPECT_EQ(n, 4u);
  ASSERT_TRUE(st.key.ReadDword("HsfShengKaJiaoZhunRealValue", n));
  EXPECT_EQ(n, 1000u);
}

TEST(CRegKeyClass, RoundTripsAndOutArgumentsOnFailure) {
  Store st("Round");
  st.CreateKey();
  // Backslashes, a comma, a semicolon, quotes and an equals sign are all characters that an
  // INI-style file has to escape.
  QString tricky = "C:\\数据\\a, b; \"c\" = d";
  ASSERT_TRUE(st.key.WriteString(tricky, "t"));
  QString text = "unchanged";
  ASSERT_TRUE(st.key.ReadString("t", text));
  EXPECT_EQ(text, tricky);
  ASSERT_TRUE(st.key.WriteDword("d", 0xFFFFFFFFu));
  uint32_t n = 7;
  ASSERT_TRUE(st.key.ReadDword("d", n));
  EXPECT_EQ(n, 0xFFFFFFFFu);

  // Reset so that each failed read below can be shown to leave its out argument alone.
  text = "unchanged";
  n = 7;
  std::string s = "unchanged";
  EXPECT_FALSE(st.key.ReadString("missing", text));
  EXPECT_FALSE(st.key.ReadDword("missing", n));
  // ReadStdString's result is not checked here; only its out argument is.
  st.key.ReadStdString("missing", s);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(s, "unchanged");
  st.key.ReadStdString("t", s);
  EXPECT_EQ(s, tricky.toStdString());
}

// No CreateKey here, so the settings file is absent and every call must fail without creating it.
TEST(CRegKeyClass, MissingKeyFailsEverythingAndCreatesNothing) {
  Store st("NoKey");
  QString text;
  uint32_t n = 0;
  QStringList list;
  EXPECT_FALSE(st.key.WriteMissingDefaults());
  EXPECT_FALSE(st.key.WriteString("x", "a"));
  EXPECT_FALSE(st.key.WriteDword("a", 1));
  EXPECT_FALSE(st.key.ReadString("a", text));
  EXPECT_FALSE(st.key.ReadDword("a", n));
  EXPECT_FALSE(st.key.ReadMultiString("a", list));
  EXPECT_FALSE(QFileInfo::exists(st.key.FileName()));
}

TEST(CRegKeyClass, StoreThatCannotBeWrittenReportsFalse) {
  // The organisation's folder is a regular file: nothing can be stored.
  QString orgPath = QString::fromStdString(testenv::configHome()) + "/qvblocked";
  QFile f(orgPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  CRegKeyClass key("Software\\qvblocked\\App\\Settings");
  EXPECT_FALSE(key.WriteMissingDefaults());
  EXPECT_FALSE(key.WriteString("v", "n"));
  EXPECT_FALSE(key.WriteDword("n", 1));
}

// Reading stops at an empty entry or at the buffer's end: a lone NUL gives nothing, two NULs give
// one empty text, and an unterminated tail is still returned.
TEST(CRegKeyClass, SplitMultiStringStaysInBounds) {
  struct Case {
    std::string data;
    std::vector<std::string> texts;
  } cases[] = {
      {std::string(), {}},
      {std::string("\0", 1), {}},
      {std::string("\0\0", 2), {""}},
      {std::string("a\0b\0\0", 5), {"a", "b"}},
      {std::string("abc", 3), {"abc"}},           // no final NUL
      {std::string("ab\0cd", 5), {"ab", "cd"}},   // no closing NUL
      {std::string("x\0", 2), {"x"}},
  };
  for (const Case& c : cases) {
    // A copy of exactly the data's size, so ASan sees any read past it.
    std::vector<char> buf(c.data.begin(), c.data.end());
    EXPECT_EQ(SplitMultiString(buf.data(), buf.size()), c.texts) << c.data.size();
  }
  // A null buffer with a nonzero size must yield nothing rather than be read.
  EXPECT_TRUE(SplitMultiString(nullptr, 5).empty());
}

TEST(CRegKeyClass, ReadMultiStringAppendsInOrder) {
  Store st("Multi");
  st.CreateKey();
  // Three stored shapes: a string list, NUL-separated bytes, and a single string.
  st.SetRaw("list", QStringList{"/a/b", "/c"});
  st.SetRaw("raw", QByteArray("x\0y\0\0", 5));
  st.SetRaw("one", "/only");
  QStringList out{"kept"};
  ASSERT_TRUE(st.key.ReadMultiString("list", out));
  ASSERT_TRUE(st.key.ReadMultiString("raw", out));
  ASSERT_TRUE(st.key.ReadMultiString("one", out));
  EXPECT_EQ(out, (QStringList{"kept", "/a/b", "/c", "x", "y", "/only"}));
  EXPECT_FALSE(st.key.ReadMultiString("none", out));
  // The failed read of "none" appended nothing and kept the six entries.
  EXPECT_EQ(out.size(), 6);
}

TEST(SettingDefaults, TableOrderAndTypes) {
  const std::vector<SettingDefault>& t = SettingDefaults();
  ASSERT_EQ(t.size(), 10u);
  const char* names[] = {"appdirtory", "hsffiledirtory", "sbqfiledirtory", "sbqfilterfiledirtory", "jlyfiledirtory",
                         "HsfShengKaJiaoZhunEn", "HsfShengKaJiaoZhunSampleValue", "HsfShengKaJiaoZhunRealValue", "rfd",
                         "usbvendorname"};
  for (size_t i = 0; i < t.size(); ++i) {
    // Positions 0 to 4 and 9 are text defaults; the other four are 32-bit numbers.
    const bool text = i < 5 || i == 9;
    EXPECT_EQ(t[i].name, names[i]);
    EXPECT_EQ(t[i].type, text ? REG_SZ : REG_DWORD);
    // A text size counts the UTF-8 bytes plus a closing NUL, so "tamsordianzi" (12 bytes) gives
    // 13; every number is 4.
    EXPECT_EQ(t[i].size, text ? uint32_t(t[i].text.toUtf8().size() + 1) : 4u);
  }
  EXPECT_EQ(t[9].text, QStringLiteral("tamsordianzi"));
}
