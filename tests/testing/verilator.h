#pragma once

// Verilator as an oracle for edits: the findings of `verilator --lint-only`
// on a project before and after, and what the design prints when built with
// `--binary` and run, so that a test can tell an edit that leaves the design
// as it was from one that breaks it. Tests skip the check when the machine
// has no verilator.

#include <algorithm>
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

// The files written under `p/` of a scratch tree, and the command-line words
// that hand them to verilator: an include folder for each file's folder, and
// the sources (.sv, .v) by path; headers are found beside their includer,
// then through the folders.
struct WrittenDesign {
  std::string includes;
  std::string sources;
};

// The text of the file at `path` as verilator is handed it. Compilers look
// for a quoted include beside the including file first, and so does tarvek;
// verilator looks along its -I folders alone, so a directive whose file
// stands beside its includer among `placed` names it by its path in `tree`.
inline std::string found_beside_first(const TempTree& tree, const std::string& path, const std::string& text,
                                      const std::vector<std::string>& placed) {
  const std::string directive = "`include \"";
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(directive); at != std::string::npos; at = text.find(directive, at + 1)) {
    const std::size_t from = at + directive.size();
    const std::size_t to = text.find('"', from);
    if (to == std::string::npos) break;
    const std::string spelling = text.substr(from, to - from);
    if (spelling.empty() || spelling.front() == '/') continue;
    const std::string beside =
        (std::filesystem::path(path).parent_path() / spelling).lexically_normal().generic_string();
    if (std::find(placed.begin(), placed.end(), beside) == placed.end()) continue;
    out += text.substr(copied, from - copied) + tree.path("p/" + beside);
    copied = to;
  }
  return out + text.substr(copied);
}

inline WrittenDesign write_design(TempTree& tree,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
  WrittenDesign d;
  std::vector<std::string> placed;
  for (const auto& file : files)
    placed.push_back(std::filesystem::path(file.first).lexically_normal().generic_string());
  for (const auto& [path, text] : files) {
    const std::string written = tree.write("p/" + path, found_beside_first(tree, path, text, placed));
    const std::string folder = std::filesystem::path(written).parent_path().string();
    if (d.includes.find(" -I'" + folder + "'") == std::string::npos) d.includes += " -I'" + folder + "'";
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".sv" || ext == ".v") d.sources += " '" + written + "'";
  }
  return d;
}

// What `verilator --lint-only` prints on the files, written into a scratch
// tree at their paths, with every warning on (`all_warnings`) or verilator's
// default set, and `flags` added; each file is named in it by its path.
// Headers (.svh, .vh) are found beside their includer, then through the folders.
inline std::string verilator_output(const std::vector<std::pair<std::string, std::string>>& files,
                                    bool all_warnings = true, const std::string& flags = "") {
  TempTree tree;
  const auto [includes, sources] = write_design(tree, files);
  const std::string out = tree.path("lint.txt");
  const std::string command = std::string("timeout 120 verilator --lint-only") +
                              (all_warnings ? " -Wall -Wno-DECLFILENAME" : "") + " -Wno-MULTITOP " + flags +
                              includes + sources + " >'" + out + "' 2>&1";
  (void)std::system(command.c_str());
  std::string text = read(out);
  const std::string root = tree.path("p/");
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
    text.erase(at, root.size());
  return text;
}

// What the design prints when verilator builds it with `--binary`, `top`
// as its top module, and `flags` added, and runs it, each file named by its
// path; the files are written and found as `verilator_output` does. A build
// or run that fails gives a line starting "<not run>" and verilator's last
// words, so that it never equals a program's output.
inline std::string verilator_run(const std::vector<std::pair<std::string, std::string>>& files,
                                 const std::string& top, const std::string& flags = "") {
  TempTree tree;
  const auto [includes, sources] = write_design(tree, files);
  // verilator's run-time library is compiled once for all the designs a build
  // of the tests runs (TARVEK_VERILATOR_RUNTIME_DIR), and ccache keeps the
  // C++ of a design built before, which most builds here are.
  const std::string objcache = std::string("TARVEK_VERILATOR_RUNTIME='") + TARVEK_VERILATOR_RUNTIME_DIR +
                               "' OBJCACHE='" + TARVEK_SOURCE_DIR + "/tests/testing/verilator_objcache' ";
  const std::string built = tree.path("built.txt");
  const std::string build =
      objcache + "timeout 300 verilator --binary -Wno-fatal -O0 -CFLAGS -O0 --top-module '" + top +
      "' -Mdir '" + tree.path("obj") + "' " + flags + includes + sources + " >'" + built + "' 2>&1";
  if (std::system(build.c_str()) != 0) {
    const std::string said = read(built);
    return "<not run> " + said.substr(said.size() > 2000 ? said.size() - 2000 : 0);
  }
  const std::string out = tree.path("run.txt");
  const std::string run = "timeout 60 '" + tree.path("obj/V" + top) + "' >'" + out + "' 2>&1";
  const bool ran = std::system(run.c_str()) == 0;
  std::string text = read(out);
  const std::string root = tree.path("p/");
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
    text.erase(at, root.size());
  return ran ? text : "<not run> " + text;
}

// Whether `c` may stand inside a simple name: a letter, digit, `_` or `$`.
inline bool part_of_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The name spelled from `offset` of `text` on: the run of name characters.
inline std::string name_at(const std::string& text, std::size_t offset) {
  std::size_t end = offset;
  while (end < text.size() && part_of_name(text[end])) ++end;
  return text.substr(offset, end - offset);
}

// The places, "path:line", where the files spell `word` with no letter,
// digit, `_` or `$` directly before or after it, comments and strings
// included.
inline std::vector<std::string> whole_word_places(
    const std::vector<std::pair<std::string, std::string>>& files, const std::string& word) {
  std::vector<std::string> places;
  for (const auto& [path, text] : files) {
    for (std::size_t at = text.find(word); !word.empty() && at != std::string::npos;
         at = text.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      if ((at > 0 && part_of_name(text[at - 1])) || (end < text.size() && part_of_name(text[end]))) continue;
      const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      places.push_back(path + ":" + std::to_string(line));
    }
  }
  return places;
}

// The number of findings of each kind ("%Error", "%Warning-UNUSEDSIGNAL", ...)
// that verilator reports on the files, as `verilator_output` runs it.
inline std::map<std::string, int> verilator_findings(
    const std::vector<std::pair<std::string, std::string>>& files, bool all_warnings = true,
    const std::string& flags = "") {
  std::map<std::string, int> found;
  std::istringstream lines(verilator_output(files, all_warnings, flags));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("%Error") && !line.starts_with("%Warning")) continue;
    if (line.starts_with("%Error: Exiting")) continue;
    found[line.substr(0, line.find(':'))] += 1;
  }
  return found;
}

// The files that verilator reads without a syntax error among the others:
// the files in which it reports one (or an unknown directive, or a missing
// include) are dropped, a few rounds over, since verilator stops at the
// first file it cannot parse. What is left is what a before-and-after
// comparison can judge.
inline std::vector<std::pair<std::string, std::string>> verilator_parsable(
    std::vector<std::pair<std::string, std::string>> files, const std::string& flags = "") {
  for (int round = 0; round < 4 && !files.empty(); ++round) {
    std::istringstream lines(verilator_output(files, false, flags));
    std::vector<std::string> failing;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("%Error") ||
          (line.find("syntax error") == std::string::npos && line.find("not defined") == std::string::npos &&
           line.find("Cannot find include") == std::string::npos))
        continue;
      const std::size_t from = line.find(": ");
      const std::size_t to = from == std::string::npos ? from : line.find(':', from + 2);
      if (to != std::string::npos) failing.push_back(line.substr(from + 2, to - from - 2));
    }
    if (failing.empty()) return files;
    std::erase_if(files, [&](const auto& f) {
      return std::find(failing.begin(), failing.end(), f.first) != failing.end();
    });
  }
  return files;
}

// The files an edit is judged on, before and after it: all of them, or,
// where verilator reports an error on `before` (which may be only a macro
// the folder does not define), the files it reads without a syntax error, a
// macro it lacks or an include it cannot find (verilator_parsable), the same
// files in both. verilator stops at the first file it cannot read, and would
// otherwise judge nothing past it.
inline std::pair<std::vector<std::pair<std::string, std::string>>,
                 std::vector<std::pair<std::string, std::string>>>
judged_files(std::vector<std::pair<std::string, std::string>> before,
             std::vector<std::pair<std::string, std::string>> after, const std::string& flags = "") {
  const std::map<std::string, int> found = verilator_findings(before, false, flags);
  if (std::none_of(found.begin(), found.end(), [](const auto& f) { return f.first.starts_with("%Error"); }))
    return {std::move(before), std::move(after)};
  const std::vector<std::pair<std::string, std::string>> read = verilator_parsable(before, flags);
  const auto unread = [&](const std::pair<std::string, std::string>& f) {
    return std::none_of(read.begin(), read.end(), [&](const auto& r) { return r.first == f.first; });
  };
  std::erase_if(before, unread);
  std::erase_if(after, unread);
  return {std::move(before), std::move(after)};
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
