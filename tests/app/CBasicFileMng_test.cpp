/*
 * Tests the catalogue that scans root folders into per-folder, per-extension sorted file lists,
 * along with the helpers behind its tooltips. TestFileMng feeds it fixed roots, and Walk follows
 * GetFirstFile and GetNextFile until an empty name. Temporary folders filled by Touch hold the
 * files, and the shell's stat and date supply the expected date text. Cases cover extension
 * matching and name order, walks off the end or from another catalogue's records, duplicates,
 * snapshots that change only on reload, and size and date formatting in the tip text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "app/CBasicFileMng.h"

namespace fs = std::filesystem;

namespace {

// A catalogue that adds the folders it is given.
class TestFileMng : public CBasicFileMng {
 public:
  TestFileMng(const FileTypes& types, std::vector<std::string> roots)
      : CBasicFileMng(types), roots_(std::move(roots)) {
    // The qualified call runs this class's scan once the base is built, so the roots are listed as
    // soon as the object exists.
    TestFileMng::InitRoots();
  }
  // Only the first root gets flag 1; roots {a, b, c} get flags 1, 0, 0.
  void InitRoots() override {
    int flag = 1;
    for (const auto& r : roots_) {
      AddFolder(r, flag);
      flag = 0;
    }
  }

 private:
  std::vector<std::string> roots_;
};

// The file is created empty and then extended by resize_file. The 5 GiB case relies on this being
// sparse.
void Touch(const fs::path& p, uintmax_t size = 0) {
  std::ofstream(p).close();
  if (size) fs::resize_file(p, size);
}

std::vector<std::string> Walk(const FileTypeInfo* t) {
  std::vector<std::string> names;
  // The walk stops at the first empty name, which the catalogue returns after the last file.
  for (std::string n = t->GetFirstFile(); !n.empty(); n = t->GetNextFile(n)) names.push_back(n);
  return names;
}

// A nonzero exit fails the test. Trailing CR and LF are trimmed so the output can be spliced into
// a further command.
std::string Shell(const std::string& cmd) {
  std::string out;
  EXPECT_EQ(testenv::runCommand(cmd, &out), 0) << cmd;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

// Null arguments are dropped and order is kept; duplicates stay, as a later test relies on.
TEST(FileTypes, KeepsGivenExtensionsInOrderAndSkipsNull) {
  FileTypes four("txt", "hex", "wav", "mif");
  EXPECT_EQ(four.types, (std::vector<std::string>{"txt", "hex", "wav", "mif"}));
  FileTypes gaps("wav", nullptr, "txt");
  EXPECT_EQ(gaps.types, (std::vector<std::string>{"wav", "txt"}));
}

// Only regular files whose names end in "." + extension are data files, in
// any case; folders and dot-less names are not; the listing is sorted.
TEST(CBasicFileMng, ScanListsRegularFilesByExtensionSorted) {
  // Names end in "." plus an extension in any case. link.txt points to a regular file and is
  // listed. The dangling link, the "d.txt" folder and "datatxt" are not. Sorting ignores case, so
  // b.TXT falls between a.txt and link.txt, and Z.txt comes last.
  const fs::path dir = testenv::makeTempDir("scan");
  for (const char* n : {"c.wav", "b.TXT", "a.txt", "datatxt", "tx", "Z.txt", "m.txt.bak", "y.Txt"})
    Touch(dir / n);
  fs::create_directory(dir / "xtxt");
  fs::create_directory(dir / "d.txt");
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  fs::create_symlink(dir / "missing", dir / "dangling.txt");

  TestFileMng mng(FileTypes("txt", "wav", "mif"), {dir.string()});
  ASSERT_EQ(mng.GetFolderCount(), 1u);
  const FileTreeInfo* folder = mng.GetFirstFolder();
  EXPECT_EQ(folder->flag, 1);
  EXPECT_EQ(folder->path, dir.string());
  EXPECT_EQ(folder->name, dir.filename().string());

  const FileTypeInfo* txt = folder->GetFirstType();
  ASSERT_NE(txt, nullptr);
  EXPECT_EQ(txt->extension, "txt");
  EXPECT_EQ(txt->label, "txt文件");
  EXPECT_EQ(txt->folder, dir.string());
  EXPECT_EQ(Walk(txt), (std::vector<std::string>{"a.txt", "b.TXT", "link.txt", "y.Txt", "Z.txt"}));

  const FileTypeInfo* wav = folder->GetNextType(txt);
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(wav->label, "wav文件");
  EXPECT_EQ(Walk(wav), (std::vector<std::string>{"c.wav"}));
  const FileTypeInfo* mif = folder->GetNextType(wav);
  ASSERT_NE(mif, nullptr);
  EXPECT_EQ(mif->GetFirstFile(), "");
  EXPECT_EQ(folder->GetNextType(mif), nullptr);
}

TEST(CBasicFileMng, WalkEdgesReturnEmptyOrNull) {
  const fs::path dir = testenv::makeTempDir("walk");
  Touch(dir / "a.wav");
  Touch(dir / "b.wav");
  // The roots are the folder, a missing path (still recorded, with no files) and the folder with a
  // trailing slash, whose name is empty.
  TestFileMng mng(FileTypes("wav"), {dir.string(), (dir / "does-not-exist").string(), dir.string() + "/"});
  const FileTreeInfo* first = mng.GetFirstFolder();
  const FileTypeInfo* wav = first->GetFirstType();
  EXPECT_EQ(wav->GetNextFile("a.wav"), "b.wav");
  EXPECT_EQ(wav->GetNextFile("b.wav"), "");       // the last name
  EXPECT_EQ(wav->GetNextFile("nothere.wav"), "");  // not listed
  EXPECT_EQ(wav->GetNextFile(""), "");

  const FileTreeInfo* missing = mng.GetNextFolder(first);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->flag, 0);
  EXPECT_EQ(missing->GetFirstType()->GetFirstFile(), "");  // a missing folder has no files

  const FileTreeInfo* slash = mng.GetNextFolder(missing);
  ASSERT_NE(slash, nullptr);
  EXPECT_EQ(slash->name, "");  // a path ending in a separator
  EXPECT_EQ(mng.GetNextFolder(slash), nullptr);

  // Records of another catalogue are not found in this one.
  TestFileMng other(FileTypes("wav"), {dir.string()});
  // A record from another catalogue is not found here, so the walk ends with null instead of
  // continuing elsewhere.
  EXPECT_EQ(mng.GetNextFolder(other.GetFirstFolder()), nullptr);
  EXPECT_EQ(first->GetNextType(other.GetFirstFolder()->GetFirstType()), nullptr);
  EXPECT_EQ(filemng::FolderName("no-separator"), "no-separator");
}

// The same folder twice, and an extension named twice: every walk ends and
// visits each record once.
TEST(CBasicFileMng, DuplicateFoldersAndTypesWalkOnce) {
  const fs::path dir = testenv::makeTempDir("dup");
  Touch(dir / "a.txt");
  // Three equal roots with two equal extensions give 3 folders of 2 types, 6 type records. The
  // caps of 10 and 100 end the loops should a walk cycle.
  TestFileMng mng(FileTypes("txt", "txt"), {dir.string(), dir.string(), dir.string()});
  int folders = 0, types = 0;
  for (const FileTreeInfo* f = mng.GetFirstFolder(); f != nullptr && folders < 10; f = mng.GetNextFolder(f)) {
    ++folders;
    for (const FileTypeInfo* t = f->GetFirstType(); t != nullptr && types < 100; t = f->GetNextType(t)) ++types;
  }
  EXPECT_EQ(folders, 3);
  EXPECT_EQ(types, 6);
}

// A reload clears the records and rescans, so new files appear only then.
TEST(CBasicFileMng, SnapshotUntilClearedAndReadded) {
  // b.txt, made after the scan, stays unseen until ClearFolders and InitRoots rescan.
  const fs::path dir = testenv::makeTempDir("snap");
  Touch(dir / "a.txt");
  TestFileMng mng(FileTypes("txt"), {dir.string()});
  Touch(dir / "b.txt");
  EXPECT_EQ(Walk(mng.GetFirstFolder()->GetFirstType()), (std::vector<std::string>{"a.txt"}));
  mng.ClearFolders();
  EXPECT_EQ(mng.GetFirstFolder(), nullptr);
  mng.InitRoots();
  EXPECT_EQ(Walk(mng.GetFirstFolder()->GetFirstType()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// Sizes below 1024 are shown in B, below 1048576 in KB with two decimals, and larger in MB. For
// example, 1536/1024 gives 1.50KB, 1048575 rounds to 1024.00KB, and 5<<30 = 5368709120 bytes gives
// 5120.00MB, which needs more than 32 bits.
TEST(CBasicFileMng, TipTextSizes) {
  const fs::path dir = testenv::makeTempDir("size");
  struct Case {
    uintmax_t size;
    const char* text;
  } cases[] = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1.00KB"},
      {1536, "1.50KB"},
      {1048575, "1024.00KB"},
      {1048576, "1.00MB"},
      {5ull << 30, "5120.00MB"},  // sparse: catches 32-bit sizes
  };
  for (const Case& c : cases) {
    const fs::path p = dir / ("f" + std::to_string(c.size));
    Touch(p, c.size);
    std::string tip;
    ASSERT_TRUE(CBasicFileMng::GetFileTipText(p.string(), tip)) << c.size;
    const std::string line1 = p.string() + "\r\n";
    ASSERT_EQ(tip.rfind(line1, 0), 0u) << tip;
    const std::string line2 = std::string("文件大小 ") + c.text + "\r\n";
    EXPECT_EQ(tip.substr(line1.size(), line2.size()), line2) << c.size;
    const std::string rest = tip.substr(line1.size() + line2.size());
    EXPECT_EQ(rest.rfind("创建日期 ", 0), 0u);
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest.substr(rest.size() - 2), "\r\n");
    // The only LF in rest is its last character, so the tip is exactly path, size and date lines,
    // each ending in CRLF.
    EXPECT_EQ(rest.find('\n'), rest.size() - 1);  // three lines in all
  }
}

TEST(CBasicFileMng, TipTextMissingFileLeavesOutUnchanged) {
  // On a missing file the call returns false and leaves the output string as it was.
  std::string tip = "unchanged";
  EXPECT_FALSE(CBasicFileMng::GetFileTipText(testenv::makeTempDir("none") + "/nope.wav", tip));
  EXPECT_EQ(tip, "unchanged");
}

// The date is the file's birth time where the file system has one, else its
// modification time, written in local time like `date` writes it.
TEST(CBasicFileMng, TipTextDateMatchesDateCommand) {
  QV_REQUIRE_PEER(testenv::haveProgram("stat") && testenv::haveProgram("date"), "stat and date");
  const fs::path p = fs::path(testenv::makeTempDir("date")) / "rec.wav";
  Touch(p, 10);
  // Move the modification time far from now, so a wrong fallback shows.
  ASSERT_EQ(testenv::runCommand("touch -m -d '2010-05-03 14:05:09' '" + p.string() + "'"), 0);
  // stat %W prints the birth time in seconds, or 0 or "-" when the file system has none; the
  // fallback is %Y, the modification time.
  std::string epoch = Shell("stat -c %W '" + p.string() + "'");
  if (epoch == "0" || epoch == "-" || epoch.empty()) epoch = Shell("stat -c %Y '" + p.string() + "'");
  // The %- flags drop zero padding, and semicolons separate hour, minute and second, matching the
  // tip's format.
  const std::string expected = Shell("date -d @" + epoch + " '+%Y年%-m月%-d日%-H;%-M;%-S'");
  std::string tip;
  ASSERT_TRUE(CBasicFileMng::GetFileTipText(p.string(), tip));
  EXPECT_NE(tip.find("创建日期 " + expected + "\r\n"), std::string::npos) << tip << " vs " << expected;
}

TEST(CBasicFileMng, CreationTimeFormat) {
  // Local time, no padding, no blank between day and hour.
  const char* oldTz = getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  // With TZ set to UTC0, local time equals UTC for these fixed values. The old TZ is restored
  // afterwards, and tzset follows each change so that the conversion sees it.
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(filemng::FormatCreationTime(1272895509), "2010年5月3日14;5;9");
  EXPECT_EQ(filemng::FormatCreationTime(0), "1970年1月1日0;0;0");
  // A time too large to convert yields zeros for the date fields and -1 for the time fields.
  EXPECT_EQ(filemng::FormatCreationTime(INT64_MAX), "0年0月0日-1;-1;-1");
  if (oldTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(CBasicFileMng, MatchRulesAndOrder) {
  struct {
    const char* name;
    const char* ext;
    bool match;
  } cases[] = {{"a.txt", "txt", true}, {"A.TXT", "txt", true}, {".txt", "txt", true}, {"txt", "txt", false},
               {"atxt", "txt", false}, {"a.txt.", "txt", false}, {"a.wav", "txt", false}, {"a.mif", "MIF", true}};
  // A match needs a dot right before the extension at the end of the name, compared without case,
  // so ".txt" matches but "txt" and "a.txt." do not.
  for (const auto& c : cases) EXPECT_EQ(filemng::MatchesExtension(c.name, c.ext), c.match) << c.name;
  // Names compare without case first and break ties by bytes, so "B" sorts before "b" and no two
  // different names are equal.
  EXPECT_TRUE(filemng::LessByName("a", "B"));
  EXPECT_TRUE(filemng::LessByName("B", "b"));  // ties by bytes: a total order
  EXPECT_FALSE(filemng::LessByName("b", "B"));
  EXPECT_FALSE(filemng::LessByName("a", "a"));
  EXPECT_TRUE(filemng::LessByName("ab", "abc"));
}
