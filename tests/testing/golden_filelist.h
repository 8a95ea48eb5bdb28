#pragma once

// The file list of a golden fixture folder: a folder that holds `files.f`
// (with `rtl/` or not) is a project whose `tarvek.toml` names that list, as
// the folder's server opens it. Its defines are read as the server reads
// them, and handed to verilator when a test lints the design.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvek_core/filelist.h"
#include "testing/golden_folders.h"

namespace tarvek_testing {

// The folder's file list, read; none without one.
inline std::optional<tarvek_core::filelist::Filelist> golden_filelist(const std::filesystem::path& dir) {
  for (const std::filesystem::path& list : {dir / "files.f", dir / "rtl" / "files.f"}) {
    if (!std::filesystem::exists(list)) continue;
    auto read = tarvek_core::filelist::read(list.string());
    if (read) return std::move(read).value();
  }
  return std::nullopt;
}

// `files` (placed path, text) with the file list's files first, in its
// order, as the build compiles them one after another; the rest after them
// as they came. Without a list, `files` as they came.
inline std::vector<std::pair<std::string, std::string>> in_list_order(
    std::vector<std::pair<std::string, std::string>> files, const std::filesystem::path& dir) {
  const auto list = golden_filelist(dir);
  if (!list) return files;
  std::vector<std::string> order;
  for (const std::string& f : list->files)
    order.push_back(golden_placed(dir, std::filesystem::relative(f, dir)).generic_string());
  const auto place = [&](const std::pair<std::string, std::string>& f) {
    return std::find(order.begin(), order.end(), f.first) - order.begin();
  };
  std::stable_sort(files.begin(), files.end(),
                   [&](const auto& a, const auto& b) { return place(a) < place(b); });
  return files;
}

// The folder's file list and configuration files, at their placed paths
// (golden_placed), with their texts: what a server's project holds besides
// the Verilog files.
inline std::vector<std::pair<std::string, std::string>> golden_configuration(
    const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::filesystem::path within : {"files.f", "tarvek.toml", "rtl/files.f", "rtl/tarvek.toml"}) {
    if (std::filesystem::exists(dir / within))
      out.emplace_back(golden_placed(dir, within).generic_string(), read(dir / within));
  }
  return out;
}

// The list's include folders at their placed paths ("rtl/inc"), in its
// order; none without a list.
inline std::vector<std::string> golden_include_dirs(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  if (const auto list = golden_filelist(dir)) {
    for (const std::string& d : list->incdirs)
      out.push_back(golden_placed(dir, std::filesystem::relative(d, dir)).generic_string());
  }
  return out;
}

// The folder a tool builds the project from, as the runners place it.
inline const std::vector<std::string> kGoldenWorkingFolders = {"rtl"};

// The verilator options that define the list's macros, each as one
// `+define+NAME=VALUE` word.
inline std::string verilator_defines(const std::optional<tarvek_core::filelist::Filelist>& list) {
  std::string out;
  if (!list) return out;
  for (const auto& [name, value] : list->defines) {
    std::string word = "+define+" + name + (value ? "=" + *value : "");
    std::string quoted = " '";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    out += quoted + "'";
  }
  return out;
}

}  // namespace tarvek_testing
