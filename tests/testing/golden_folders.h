#pragma once

// Golden fixture folders: each folder under `fixtures/<family>` holds a small
// project of Verilog files and an expected.txt with what an operation on it
// must give. Set TARVEK_UPDATE_GOLDENS=1 to rewrite the expected files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "testing/corpus.h"

namespace tarvek_testing {

// A project source as the refactoring engine takes it: path and text.
using GoldenSource = std::pair<std::string, std::string>;

// Where a fixture folder's file at `within` stands in the tree a test
// writes: the project is the folder `rtl/`, and beside it stand the
// headers the project's files include from outside it. A folder that holds
// an `rtl/` folder is laid out as it is, every other top-level folder
// standing beside the project (`common/flops.svh`, reached by no include
// path); in any other folder, the files under `outside/` stand beside it
// (`../outside/x.svh`) and the rest is the project.
inline std::filesystem::path golden_placed(const std::filesystem::path& dir,
                                           const std::filesystem::path& within) {
  namespace fs = std::filesystem;
  const std::string first = within.begin()->string();
  if (first == "outside" || fs::is_directory(dir / "rtl")) return within;
  return fs::path("rtl") / within;
}

// Whether a placed path stands beside the project rather than in it.
inline bool golden_beside(const std::filesystem::path& placed) { return *placed.begin() != "rtl"; }

// The folder's files that stand beside the project, at their placed paths,
// which no operation may edit: only those the project's files reach, each
// include read beside the including file, as a server over the folder's
// `rtl/` finds them; a header that only an include directory would reach
// stays unknown.
inline std::vector<std::pair<std::string, std::string>> golden_outside(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> out;
  // Files by their placed path, the project's first, then what they reach.
  std::vector<std::pair<fs::path, std::string>> reached;
  std::vector<std::pair<fs::path, fs::path>> beside;  // placed path, file
  for (const fs::path& f : verilog_files_under(dir)) {
    const fs::path placed = golden_placed(dir, fs::relative(f, dir));
    if (golden_beside(placed)) {
      beside.emplace_back(placed, f);
    } else {
      reached.emplace_back(placed, read(f));
    }
  }
  if (beside.empty()) return out;
  const std::string directive = "`include \"";
  for (std::size_t k = 0; k < reached.size(); ++k) {
    const std::string text = reached[k].second;
    for (std::size_t at = text.find(directive); at != std::string::npos; at = text.find(directive, at + 1)) {
      const std::size_t from = at + directive.size();
      const std::size_t to = text.find('"', from);
      if (to == std::string::npos) break;
      const fs::path target =
          (reached[k].first.parent_path() / text.substr(from, to - from)).lexically_normal();
      const auto header =
          std::find_if(beside.begin(), beside.end(), [&](const auto& b) { return b.first == target; });
      if (header == beside.end()) continue;
      if (std::none_of(reached.begin(), reached.end(), [&](const auto& r) { return r.first == target; }))
        reached.emplace_back(target, read(header->second));
    }
  }
  for (const auto& [placed, file] : beside) {
    if (std::any_of(reached.begin(), reached.end(), [&](const auto& r) { return r.first == placed; }))
      out.emplace_back(placed.string(), read(file));
  }
  return out;
}

// The folders of a family, `fixtures/<family>/*`, in name order.
inline std::vector<std::filesystem::path> golden_folders(std::string_view family) {
  namespace fs = std::filesystem;
  std::vector<fs::path> cases;
  std::error_code error;  // a missing family lists no folder, which its tests report
  for (const auto& entry : fs::directory_iterator(fs::path(TARVEK_FIXTURES_DIR) / family, error)) {
    if (entry.is_directory()) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

// The names of a family's folders, in name order: one test each, so that a
// test runner can run the folders side by side.
inline std::vector<std::string> golden_folder_names(std::string_view family) {
  std::vector<std::string> names;
  for (const std::filesystem::path& dir : golden_folders(family)) names.push_back(dir.filename().string());
  return names;
}

// The folder's project sources at their placed paths ("rtl/..."); the files
// beside the project are left to golden_outside.
inline std::vector<GoldenSource> golden_sources(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<GoldenSource> sources;
  for (const fs::path& f : verilog_files_under(dir)) {
    const fs::path placed = golden_placed(dir, fs::relative(f, dir));
    if (!golden_beside(placed)) sources.emplace_back(placed.string(), read(f));
  }
  return sources;
}

// Runs `visit(sources, folder)` over every folder of the family in name
// order, the project's sources at their placed paths ("rtl/..."); the
// files beside the project are left to golden_outside.
template <typename Visit>
void for_each_golden_folder(std::string_view family, Visit visit) {
  const std::vector<std::filesystem::path> cases = golden_folders(family);
  ASSERT_FALSE(cases.empty());
  for (const std::filesystem::path& dir : cases) {
    SCOPED_TRACE(dir.filename().string());
    visit(golden_sources(dir), dir);
  }
}

// Runs `outcome(sources, folder)` over the folder `name` of the family, the
// sources at "rtl/<path within the folder>", and compares its text with the
// folder's expected.txt, or rewrites that file under TARVEK_UPDATE_GOLDENS.
template <typename Outcome>
void check_golden_folder(std::string_view family, const std::string& name, Outcome outcome) {
  const std::filesystem::path dir = std::filesystem::path(TARVEK_FIXTURES_DIR) / family / name;
  const std::string got = outcome(golden_sources(dir), dir);
  if (std::getenv("TARVEK_UPDATE_GOLDENS") != nullptr) {
    std::ofstream(dir / "expected.txt", std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(got, read(dir / "expected.txt"));
}

// check_golden_folder over every folder of the family in name order.
template <typename Outcome>
void check_golden_folders(std::string_view family, Outcome outcome) {
  const std::vector<std::string> names = golden_folder_names(family);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    check_golden_folder(family, name, outcome);
  }
}

}  // namespace tarvek_testing
