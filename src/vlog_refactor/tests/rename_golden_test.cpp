// Renames over small project folders under tests/fixtures/rename. Each folder
// holds its sources, a request file `rename.txt` (lines "at: FILE LINE COLUMN",
// 1-based, the column in bytes, FILE a file's name or the end of its path,
// and "to: NAME") and `expected.txt`: the
// refusal, or every edited file's new text followed by the notes; an applied
// rename is also linted with verilator, when the machine has it, before and
// after. A request with the line "gone: yes" also asks that no file spell
// the old name as a whole word after the rename, and a folder holding
// `binary.txt` (the top module's name) that the design, built with
// `verilator --binary` and run, prints the same before and after. Set
// TARVEK_UPDATE_GOLDENS=1 to rewrite the expected files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "testing/corpus.h"
#include "testing/golden_filelist.h"
#include "testing/golden_folders.h"
#include "testing/verilator.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/rename/rename.h"

namespace vlog_refactor::rename {
namespace rename_golden_test {

using scope::Source;

namespace fs = std::filesystem;

struct Request {
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string to;
  bool gone = false;  // no whole-word spelling of the old name may be left
};

Request read_request(const fs::path& file) {
  Request r;
  std::istringstream in(tarvek_testing::read(file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("at: ")) {
      std::istringstream at(line.substr(4));
      at >> r.file >> r.line >> r.column;
    } else if (line.starts_with("to: ")) {
      r.to = line.substr(4);
    } else if (line == "gone: yes") {
      r.gone = true;
    }
  }
  return r;
}

std::uint32_t offset_of(const std::string& text, std::uint32_t line, std::uint32_t column) {
  const vlog_parser::line_index::LineIndex lines(text);
  return lines.line_starts().at(line - 1) + column - 1;
}

// The sources with a rename's edits applied.
std::vector<Source> applied(const std::vector<Source>& sources, const RefactorEdit& edit) {
  std::vector<Source> out = sources;
  for (const auto& [path, edits] : edit.edits) {
    for (auto& [p, text] : out) {
      if (p == path) text = vlog_refactor::apply(text, edits).value_or("<apply failed>\n");
    }
  }
  return out;
}

// The refusal, or each edited file's text after the edits, then the notes.
// An applied rename must leave verilator with nothing to report that it did
// not report on the original, and the program that `top` (when not empty)
// heads printing what it printed.
std::string outcome(const std::vector<Source>& sources, const std::vector<Source>& outside,
                    const fs::path& dir, const Request& request, const std::string& top) {
  std::string at;
  std::uint32_t offset = 0;
  std::string old_name;
  for (const auto& [path, text] : sources) {
    if (fs::path(path).filename() == request.file || path.ends_with("/" + request.file)) {
      at = path;
      offset = offset_of(text, request.line, request.column);
      old_name = tarvek_testing::name_at(text, offset);
    }
  }
  const std::vector<scope::FileText> files = scope::file_texts(sources);
  const std::vector<scope::FileText> beside = scope::file_texts(outside);
  // The file list's defines and order of compilation, as the server reads them.
  const auto list = tarvek_testing::golden_filelist(dir);
  std::vector<vlog_parser::defines::Define> predefined;
  std::vector<std::string> compiled;
  if (list) {
    for (const auto& [name, value] : list->defines) predefined.push_back(scope::predefine(name, value));
    for (const std::string& f : list->files)
      compiled.push_back(tarvek_testing::golden_placed(dir, fs::relative(f, dir)).generic_string());
  }
  const std::vector<std::string> include_dirs = tarvek_testing::golden_include_dirs(dir);
  scope::Project project{files, nullptr, nullptr, beside, predefined, list && list->skipped_defines};
  project.include_dirs = include_dirs;
  project.compile_order = compiled;
  project.working_folders = tarvek_testing::kGoldenWorkingFolders;
  auto result = rename(project, at, offset, request.to);
  if (!result) return "refused: " + result.error() + "\n";
  std::vector<Source> before = sources;
  before.insert(before.end(), outside.begin(), outside.end());
  const std::vector<Source> after = applied(before, *result);
  if (tarvek_testing::verilator_available()) {
    // verilator reads the sources in the list's order, with its defines.
    const std::string flags = tarvek_testing::verilator_defines(list);
    const auto [judged_before, judged_after] = tarvek_testing::judged_files(
        tarvek_testing::in_list_order(before, dir), tarvek_testing::in_list_order(after, dir), flags);
    EXPECT_EQ(tarvek_testing::new_findings(tarvek_testing::verilator_findings(judged_before, true, flags),
                                           tarvek_testing::verilator_findings(judged_after, true, flags)),
              "");
    if (!top.empty()) {
      const std::string printed =
          tarvek_testing::verilator_run(tarvek_testing::in_list_order(before, dir), top, flags);
      EXPECT_FALSE(printed.starts_with("<not run>")) << printed;
      EXPECT_EQ(tarvek_testing::verilator_run(tarvek_testing::in_list_order(after, dir), top, flags), printed)
          << "what the program prints";
    }
  }
  if (request.gone) {
    EXPECT_EQ(::testing::PrintToString(tarvek_testing::whole_word_places(after, old_name)), "{}")
        << "where `" << old_name << "` is still spelled";
  }
  std::string out;
  for (const auto& [path, edits] : result->edits) {
    for (const auto& [p, text] : after) {
      if (p != path) continue;
      out += "== " + fs::path(path).filename().string() + "\n";
      out += text;
    }
  }
  for (const std::string& n : result->notes) out += "note: " + n + "\n";
  return out;
}

// One test per folder, named after it, so that CTest runs the folders side
// by side: those that build and run their design take most of the time.
class RenameGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(RenameGolden, FixtureFolder) {
  tarvek_testing::check_golden_folder("rename", GetParam(),
                                      [](const std::vector<Source>& sources, const fs::path& dir) {
                                        std::string top = tarvek_testing::read(dir / "binary.txt");
                                        while (!top.empty() && top.back() == '\n') top.pop_back();
                                        return outcome(sources, tarvek_testing::golden_outside(dir), dir,
                                                       read_request(dir / "rename.txt"), top);
                                      });
}

INSTANTIATE_TEST_SUITE_P(EveryFixtureFolder, RenameGolden,
                         ::testing::ValuesIn(tarvek_testing::golden_folder_names("rename")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(RenameGoldenFolders, ThereAreSome) {
  EXPECT_FALSE(tarvek_testing::golden_folder_names("rename").empty());
}

}  // namespace rename_golden_test
}  // namespace vlog_refactor::rename
