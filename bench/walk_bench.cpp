// Files per second of the source walk: over the extracted corpus folder and
// over a synthetic tree of 10,000 files with nested .gitignore files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarvek_core/discovery.h"
#include "tarvek_core/walk.h"

namespace {

namespace fs = std::filesystem;

// 100 folders of 100 files (a mix of sources and other files), each folder
// with a .gitignore that rules one name out; made once under the temp folder.
std::string synthetic_tree() {
  const fs::path root = fs::temp_directory_path() / "tarvek-walk-bench";
  if (fs::exists(root / ".complete")) return root.string();
  fs::remove_all(root);
  for (int d = 0; d < 100; ++d) {
    const fs::path dir = root / ("block_" + std::to_string(d)) / "rtl";
    fs::create_directories(dir);
    std::ofstream(dir / ".gitignore") << "ignored_*.v\n!ignored_0.v\nbuild/\n";
    for (int f = 0; f < 100; ++f) {
      const char* ext = f % 10 == 9 ? ".txt" : (f % 2 ? ".sv" : ".v");
      const std::string name = (f == 7 ? "ignored_" : "unit_") + std::to_string(f) + ext;
      std::ofstream(dir / name) << "module m; endmodule\n";
    }
  }
  std::ofstream(root / ".complete") << "";
  return root.string();
}

void walk(benchmark::State& state, const std::string& root) {
  if (root.empty()) {
    state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
    return;
  }
  std::size_t files = 0;
  for (auto _ : state) {
    tarvek_core::config::Discovery discovery;
    const auto sources = tarvek_core::walk::collect_sources({root}, {}, discovery);
    files = sources.files.size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(files * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WalkCorpus(benchmark::State& state) {
  const char* dir = std::getenv("TARVEK_CORPUS_DIR");
  walk(state, dir == nullptr ? "" : dir);
}

void BM_WalkSynthetic10000(benchmark::State& state) {
  static const std::string root = synthetic_tree();
  walk(state, root);
}

}  // namespace

BENCHMARK(BM_WalkCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkSynthetic10000)->Unit(benchmark::kMillisecond);
