// The data-file catalogue and the pane's tree fill for 1 000, 10 000 and
// 50 000 files, against the bare cost of the same work: listing the folder
// with readdir and reading every file's status once.
//
//   BM_Catalogue    AddFolder (list, match, sort) into a cleared catalogue
//   BM_CatalogueTip the catalogue plus the tip text of every file (what a fill reads)
//   BM_TreeFill     the catalogue, the tip texts and the tree items with their
//                   data, then the reload's DeleteAllItemData and clear (Qt only)
//   BM_SelectRange  a range selection over every item, count and walk (Qt only)
//   BM_PeerReaddir  readdir of the folder and one statx per entry
//
// At the end each is printed as a ratio against the peer of the same size.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/CBasicFileMng.h"

#ifdef QUIVAREL_BENCH_TREE
#include <QApplication>
#include "app/CTipTreeCtrl.h"
#endif

namespace fs = std::filesystem;

namespace {

class BenchFileMng : public CBasicFileMng {
 public:
  BenchFileMng() : CBasicFileMng(FileTypes("wav")) {}
  void InitRoots() override {}
};

fs::path g_root;

// A folder of n record files (and a tenth as many other files), made once.
const std::string& Folder(int64_t n) {
  static std::map<int64_t, std::string> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  const fs::path dir = g_root / fs::path("n").concat(std::to_string(n));
  fs::create_directories(dir);
  char name[64];
  for (int64_t i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "20261215-%06lld.wav", static_cast<long long>(i));
    std::ofstream(dir / name).put('x');
    if (i % 10 == 0) {
      std::snprintf(name, sizeof name, "grab-%06lld.txt", static_cast<long long>(i));
      std::ofstream(dir / name).put('x');
    }
  }
  return made[n] = dir.string();
}

void BM_PeerReaddir(benchmark::State& state) {
  const std::string& dir = Folder(state.range(0));
  for (auto _ : state) {
    int64_t count = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) state.SkipWithError("opendir");
    while (dirent* e = d ? readdir(d) : nullptr) {
      struct statx st {};
      const std::string path = dir + "/" + e->d_name;
      if (statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) == 0) ++count;
    }
    if (d) closedir(d);
    benchmark::DoNotOptimize(count);
  }
}

void BM_Catalogue(benchmark::State& state) {
  const std::string& dir = Folder(state.range(0));
  BenchFileMng mng;
  for (auto _ : state) {
    mng.ClearFolders();
    mng.AddFolder(dir, 1);
    benchmark::DoNotOptimize(mng.GetFirstFolder());
  }
}

// Walks the catalogue as a pane fill does and hands each file with its tip on.
template <typename Sink>
int64_t WalkWithTips(const BenchFileMng& mng, Sink&& sink) {
  int64_t files = 0;
  std::string tip;
  for (const FileTreeInfo* f = mng.GetFirstFolder(); f; f = mng.GetNextFolder(f)) {
    for (const FileTypeInfo* t = f->GetFirstType(); t; t = f->GetNextType(t)) {
      for (std::string name = t->GetFirstFile(); !name.empty(); name = t->GetNextFile(name)) {
        if (CBasicFileMng::GetFileTipText(f->path + "/" + name, tip)) ++files;
        sink(*f, *t, name, tip);
      }
    }
  }
  return files;
}

void BM_CatalogueTip(benchmark::State& state) {
  const std::string& dir = Folder(state.range(0));
  BenchFileMng mng;
  for (auto _ : state) {
    mng.ClearFolders();
    mng.AddFolder(dir, 1);
    benchmark::DoNotOptimize(WalkWithTips(mng, [](auto&, auto&, auto&, auto&) {}));
  }
}

#ifdef QUIVAREL_BENCH_TREE
void BM_TreeFill(benchmark::State& state) {
  const std::string& dir = Folder(state.range(0));
  BenchFileMng mng;
  CTipTreeCtrl tree;
  tree.resize(300, 600);
  tree.show();
  for (auto _ : state) {
    tree.DeleteAllItemData();
    tree.clear();
    mng.ClearFolders();
    mng.AddFolder(dir, 1);
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* group = nullptr;
    const FileTypeInfo* groupType = nullptr;
    WalkWithTips(mng, [&](const FileTreeInfo& f, const FileTypeInfo& t, const std::string& name,
                          const std::string& tip) {
      if (!root) root = new QTreeWidgetItem(&tree, QStringList{QString::fromStdString(f.name)});
      if (groupType != &t) {
        group = new QTreeWidgetItem(root, QStringList{QString::fromStdString(t.label)});
        groupType = &t;
      }
      auto* item = new QTreeWidgetItem(group, QStringList{QString::fromStdString(name)});
      tree.SetItemData(item, new TTipItemData(QString::fromStdString(tip)));
    });
    tree.expandAll();
    QApplication::processEvents();
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
  tree.DeleteAllItemData();
  tree.clear();
}
BENCHMARK(BM_TreeFill)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A range selection over every item, then the pane's count and walk of it.
void BM_SelectRange(benchmark::State& state) {
  CTipTreeCtrl tree;
  tree.resize(300, 600);
  auto* root = new QTreeWidgetItem(&tree, QStringList{"root"});
  QTreeWidgetItem* last = nullptr;
  for (int64_t i = 0; i < state.range(0); ++i) last = new QTreeWidgetItem(root, QStringList{QString::number(i)});
  tree.expandAll();
  tree.show();
  QApplication::processEvents();
  for (auto _ : state) {
    tree.SelectRange(root, last);
    int64_t walked = 0;
    for (QTreeWidgetItem* it = tree.GetFirstSelectedItem(); it; it = tree.GetNextSelectedItem(it)) ++walked;
    benchmark::DoNotOptimize(walked + tree.GetSelectedCount());
    tree.ClearSelection();
  }
}
BENCHMARK(BM_SelectRange)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_PeerReaddir)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueTip)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Keeps every run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatio against readdir + statx of the same folder (lower is better):\n");
    for (const char* name : {"BM_Catalogue", "BM_CatalogueTip", "BM_TreeFill", "BM_SelectRange"}) {
      for (const char* n : {"1000", "10000", "50000"}) {
        const std::string suffix = std::string("/") + n;
        auto own = times_.find(std::string(name) + suffix);
        auto peer = times_.find("BM_PeerReaddir" + suffix);
        if (own == times_.end() || peer == times_.end() || peer->second <= 0) continue;
        std::printf("  %-16s %6s files: %8.2f ms  = %5.2f x peer\n", name, n, own->second,
                    own->second / peer->second);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/filemng-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  g_root = pattern;
#ifdef QUIVAREL_BENCH_TREE
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
