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
#include <utility>
#include <vector>

#include "testing/corpus.h"

namespace tarvek_testing {

// A project source as the refactoring engine takes it: path and text.
using GoldenSource = std::pair<std::string, std::string>;

// The folder's files under `outside/`: headers beside the project that its
// files include (`../outside/x.svh`), at "outside/<path within it>", which
// no operation may edit. Only those its files reach, each include read
// beside the including file, as a server over the folder's `rtl/` finds
// them: a header that only an include directory would reach stays unknown.
inline std::vector<std::pair<std::string, std::string>> golden_outside(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> out;
  if (!fs::is_directory(dir / "outside")) return out;
  // Files by their place beside `rtl/`, the sources first, then what they reach.
  std::vector<std::pair<fs::path, std::string>> reached;
  for (const fs::path& f : verilog_files_under(dir)) {
    const fs::path relative = fs::relative(f, dir);
    if (*relative.begin() != "outside") reached.emplace_back(fs::path("rtl") / relative, read(f));
  }
  const std::string directive = "`include \"";
  for (std::size_t k = 0; k < reached.size(); ++k) {
    const std::string text = reached[k].second;
    for (std::size_t at = text.find(directive); at != std::string::npos; at = text.find(directive, at + 1)) {
      const std::size_t from = at + directive.size();
      const std::size_t to = text.find('"', from);
      if (to == std::string::npos) break;
      const fs::path target =
          (reached[k].first.parent_path() / text.substr(from, to - from)).lexically_normal();
      if (*target.begin() != "outside" || !fs::is_regular_file(dir / target)) continue;
      if (std::none_of(reached.begin(), reached.end(), [&](const auto& r) { return r.first == target; }))
        reached.emplace_back(target, read(dir / target));
    }
  }
  for (const fs::path& f : verilog_files_under(dir / "outside")) {
    const fs::path relative = fs::relative(f, dir);
    if (std::any_of(reached.begin(), reached.end(), [&](const auto& r) { return r.first == relative; }))
      out.emplace_back(relative.string(), read(f));
  }
  return out;
}

// Runs `visit(sources, folder)` over every folder of the family in name
// order, the sources at "rtl/<path within the folder>"; the files under
// `outside/` are left to golden_outside.
template <typename Visit>
void for_each_golden_folder(std::string_view family, Visit visit) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TARVEK_FIXTURES_DIR) / family;
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty());
  for (const fs::path& dir : cases) {
    SCOPED_TRACE(dir.filename().string());
    std::vector<GoldenSource> sources;
    for (const fs::path& f : verilog_files_under(dir)) {
      const fs::path relative = fs::relative(f, dir);
      if (*relative.begin() == "outside") continue;
      sources.emplace_back("rtl/" + relative.string(), read(f));
    }
    visit(sources, dir);
  }
}

// Runs `outcome(sources, folder)` over every folder of the family in name
// order, the sources at "rtl/<path within the folder>", and compares its text
// with the folder's expected.txt.
template <typename Outcome>
void check_golden_folders(std::string_view family, Outcome outcome) {
  namespace fs = std::filesystem;
  const bool update = std::getenv("TARVEK_UPDATE_GOLDENS") != nullptr;
  for_each_golden_folder(family, [&](const std::vector<GoldenSource>& sources, const fs::path& dir) {
    const std::string got = outcome(sources, dir);
    if (update) {
      std::ofstream(dir / "expected.txt", std::ios::binary) << got;
      return;
    }
    EXPECT_EQ(got, read(dir / "expected.txt"));
  });
}

}  // namespace tarvek_testing
