#pragma once

// Verilator as an oracle for edits: the findings of `verilator --lint-only`
// on a project before and after, so that a test can tell an edit that leaves
// the design as it was from one that breaks it. Tests skip the check when the
// machine has no verilator.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/corpus.h"
#include "testing/temp_tree.h"

namespace tarvek_testing {

inline bool verilator_available() {
  static const bool found = std::system("command -v verilator >/dev/null 2>&1") == 0;
  return found;
}

// The number of findings of each kind ("%Error", "%Warning-UNUSEDSIGNAL", ...)
// that verilator reports on the files, written into a scratch tree at their
// paths, with every warning on (`all_warnings`) or verilator's default set.
// Headers (.svh, .vh) are only found through include folders.
inline std::map<std::string, int> verilator_findings(
    const std::vector<std::pair<std::string, std::string>>& files, bool all_warnings = true) {
  TempTree tree;
  std::string includes;
  std::string sources;
  for (const auto& [path, text] : files) {
    const std::string written = tree.write("p/" + path, text);
    const std::string folder = std::filesystem::path(written).parent_path().string();
    if (includes.find(" -I'" + folder + "'") == std::string::npos) includes += " -I'" + folder + "'";
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".sv" || ext == ".v") sources += " '" + written + "'";
  }
  const std::string out = tree.path("lint.txt");
  const std::string command = std::string("timeout 120 verilator --lint-only") +
                              (all_warnings ? " -Wall -Wno-DECLFILENAME" : "") + " -Wno-MULTITOP" + includes +
                              sources + " >'" + out + "' 2>&1";
  (void)std::system(command.c_str());
  std::map<std::string, int> found;
  std::istringstream lines(read(out));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("%Error") && !line.starts_with("%Warning")) continue;
    if (line.starts_with("%Error: Exiting")) continue;
    found[line.substr(0, line.find(':'))] += 1;
  }
  return found;
}

// The kinds of findings that `after` reports more often than `before`, as
// "kind: n -> m" joined by "; "; empty when there are none.
inline std::string new_findings(const std::map<std::string, int>& before,
                                const std::map<std::string, int>& after) {
  std::string out;
  for (const auto& [kind, count] : after) {
    const auto it = before.find(kind);
    const int was = it == before.end() ? 0 : it->second;
    if (count <= was) continue;
    if (!out.empty()) out += "; ";
    out += kind + ": " + std::to_string(was) + " -> " + std::to_string(count);
  }
  return out;
}

}  // namespace tarvek_testing
