// Port refactorings over small project folders under tests/fixtures/ports.
// Each folder holds its sources and `request.txt`, whose lines say the
// operation and where it points:
//   op: remove | add | connect
//   at: FILE LINE COLUMN        (1-based, the column in bytes; for add, a
//                                position inside the module)
//   module: NAME                (add by name instead of a position)
//   decl: DECLARATION           (add)
// `expected.txt` holds the refusal, or every edited file's new text, the
// notes and the count of instantiations edited. A folder with a `files.f`
// (and the `tarvek.toml` that names it) is a project whose build defines
// that list's macros. Set TARVEK_UPDATE_GOLDENS=1
// to rewrite the expected files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "testing/golden_filelist.h"
#include "testing/golden_folders.h"
#include "testing/verilator.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/ports/add.h"
#include "vlog_refactor/ports/connect.h"
#include "vlog_refactor/ports/remove.h"

namespace vlog_refactor::ports {
namespace ports_golden_test {

namespace fs = std::filesystem;
using scope::Source;

struct Request {
  std::string op;
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string module;
  std::string decl;
};

Request read_request(const fs::path& file) {
  Request r;
  std::istringstream in(tarvek_testing::read(file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("op: ")) {
      r.op = line.substr(4);
    } else if (line.starts_with("at: ")) {
      std::istringstream at(line.substr(4));
      at >> r.file >> r.line >> r.column;
    } else if (line.starts_with("module: ")) {
      r.module = line.substr(8);
    } else if (line.starts_with("decl: ")) {
      r.decl = line.substr(6);
    }
  }
  return r;
}

std::string render(const std::vector<Source>& sources, const RefactorEdit& edit, std::uint32_t count) {
  std::string out;
  for (const auto& [path, edits] : edit.edits) {
    for (const auto& [p, text] : sources) {
      if (p != path) continue;
      out += "== " + fs::relative(path, "rtl").string() + "\n";
      out += vlog_refactor::apply(text, edits).value_or("<apply failed>\n");
    }
  }
  for (const std::string& n : edit.notes) out += "note: " + n + "\n";
  out += "instantiations: " + std::to_string(count) + "\n";
  return out;
}

// What an operation answered: its edit, or the refusal sentence.
struct Answer {
  std::optional<RefactorEdit> edit;
  std::string text;  // as expected.txt holds it
};

// The refusal, or each edited file's text after the edits, the notes and the
// count; files are parsed and checked on `pool` when one is given.
Answer answer(const std::vector<Source>& sources, const fs::path& dir, const Request& request,
              support::WorkerPool* pool = nullptr) {
  const std::vector<scope::FileText> files = scope::file_texts(sources);
  const std::vector<Source> outside = tarvek_testing::golden_outside(dir);
  const std::vector<scope::FileText> beside = scope::file_texts(outside);
  const auto list = tarvek_testing::golden_filelist(dir);
  std::vector<vlog_parser::defines::Define> predefined;
  if (list) {
    for (const auto& [name, value] : list->defines) predefined.push_back(scope::predefine(name, value));
  }
  // The list's files, in its order, at the paths the folder's sources stand at.
  std::vector<std::string> compiled;
  if (list) {
    for (const std::string& f : list->files)
      compiled.push_back(tarvek_testing::golden_placed(dir, fs::relative(f, dir)).generic_string());
  }
  const std::vector<std::string> include_dirs = tarvek_testing::golden_include_dirs(dir);
  const scope::Project project{files,        nullptr,    nullptr,
                               beside,       predefined, list && list->skipped_defines,
                               include_dirs, compiled,   tarvek_testing::kGoldenWorkingFolders};
  std::string at;
  std::uint32_t offset = 0;
  for (const auto& [path, text] : sources) {
    if (fs::relative(path, "rtl") != request.file) continue;
    at = path;
    if (request.line > 0) {
      const vlog_parser::line_index::LineIndex lines(text);
      offset = lines.line_starts().at(request.line - 1) + request.column - 1;
    }
  }
  if (request.op == "remove") {
    auto r = removal(project, at, offset, nullptr, pool);
    if (!r) return {std::nullopt, "refused: " + r.error() + "\n"};
    std::string text = "port: " + r->port + "\n" + render(sources, r->edit, r->instantiations);
    return {std::move(r->edit), std::move(text)};
  }
  Refusable<Finished> r = support::fail(std::string("unknown operation ") + request.op);
  if (request.op == "add") {
    const ModuleTarget target = request.module.empty() ? ModuleTarget(module_target::At{at, offset})
                                                       : ModuleTarget(module_target::Named{request.module});
    r = add_port(project, target, request.decl, pool);
  } else if (request.op == "connect") {
    r = propagate_ports(project, at, offset);
  }
  if (!r) return {std::nullopt, "refused: " + r.error() + "\n"};
  std::string text = render(sources, r->edit, r->instantiations);
  return {std::move(r->edit), std::move(text)};
}

TEST(PortsGolden, EveryFixtureFolder) {
  tarvek_testing::check_golden_folders("ports", [](const std::vector<Source>& sources, const fs::path& dir) {
    return answer(sources, dir, read_request(dir / "request.txt")).text;
  });
}

// Files parsed and checked side by side give the answers of one thread.
TEST(PortsGolden, EveryFixtureFolderOnAPool) {
  support::WorkerPool pool(3);
  tarvek_testing::check_golden_folders("ports", [&](const std::vector<Source>& sources, const fs::path& dir) {
    return answer(sources, dir, read_request(dir / "request.txt"), &pool).text;
  });
}

// Every edit a fixture answers with leaves a design in which verilator (its
// default warnings) finds nothing new: the port operations never hand out a
// broken design. Where an edit is known to leave a port unconnected and says
// so in its notes, the folder's lint.txt holds what verilator then reports
// anew.
TEST(PortsGolden, AppliedEditsLintAsTheOriginal) {
  if (!tarvek_testing::verilator_available()) GTEST_SKIP() << "verilator is not installed";
  tarvek_testing::for_each_golden_folder("ports", [](const std::vector<Source>& sources,
                                                     const fs::path& dir) {
    const std::vector<Source> outside = tarvek_testing::golden_outside(dir);
    const Answer a = answer(sources, dir, read_request(dir / "request.txt"));
    if (!a.edit) return;
    std::vector<Source> before = sources;
    before.insert(before.end(), outside.begin(), outside.end());
    std::vector<Source> after = before;
    for (const auto& [path, edits] : a.edit->edits) {
      for (auto& [p, text] : after) {
        if (p == path) text = vlog_refactor::apply(text, edits).value_or(text);
      }
    }
    std::string announced = tarvek_testing::read(dir / "lint.txt");
    while (!announced.empty() && announced.back() == '\n') announced.pop_back();
    const std::string flags = tarvek_testing::verilator_defines(tarvek_testing::golden_filelist(dir));
    // verilator reads the sources in the order it is given them, as the build
    // reads its file list's.
    const auto [judged_before, judged_after] = tarvek_testing::judged_files(
        tarvek_testing::in_list_order(before, dir), tarvek_testing::in_list_order(after, dir), flags);
    EXPECT_EQ(tarvek_testing::new_findings(tarvek_testing::verilator_findings(judged_before, false, flags),
                                           tarvek_testing::verilator_findings(judged_after, false, flags)),
              announced);
  });
}

}  // namespace ports_golden_test
}  // namespace vlog_refactor::ports
