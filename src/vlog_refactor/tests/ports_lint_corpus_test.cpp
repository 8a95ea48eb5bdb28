// Removes ports in the real-world corpus (TARVEK_CORPUS_DIR), each folder
// taken as one project: the ports, in header order, of the modules that the
// folder instantiates, in path order, the first few of each folder so that
// the run stays under a minute with the sanitizers. Each removal is asked as
// the "tarvek.removePort" command asks it (over the sources) and as the
// "remove port" action does (over the project's texts, with the document's
// own parse); both must answer alike, and every applied answer is linted
// with verilator against the folder as it was: none may add a finding. The
// files verilator cannot parse are left out of that judgement. Skipped
// without verilator or without the corpus.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "testing/verilator.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/remove.h"

namespace vlog_refactor::ports {
namespace ports_lint_corpus_test {

namespace ast = vlog_parser::ast;
namespace fs = std::filesystem;
using scope::Source;

// Removals asked per folder: most ports of the corpus are in use, and each
// answer costs a proof over the folder.
constexpr std::size_t kPerFolder = 8;
// Verilator is told how to take delays, which the corpus's examples write.
constexpr const char* kFlags = "--no-timing";

struct Tally {
  int folders = 0;
  int applied = 0;
  int refused = 0;
  int broken = 0;
};

// One port to remove: the file that declares its module and where its header entry starts.
struct Target {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;
  std::string label;
};

// The ports of the modules that `sources` (one folder) instantiate, in path
// order and header order.
std::vector<Target> targets(const std::vector<Source>& sources) {
  std::vector<vlog_parser::TolerantParse> parses;
  std::set<std::string, std::less<>> instantiated;
  for (const auto& [path, text] : sources) {
    parses.push_back(tolerant_tree(text));
    std::vector<const ast::Instantiation*> all;
    collect_instantiations(parses.back().file.items, all);
    for (const ast::Instantiation* inst : all) instantiated.emplace(inst->module);
  }
  std::vector<Target> out;
  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    std::vector<ast::ModuleDecl> modules;
    ast::collect_modules(parses[s].file.items, modules);
    for (const ast::ModuleDecl& m : modules) {
      if (m.module->name.empty() || !instantiated.contains(m.module->name)) continue;
      for (const DeclaredPort& p : declared_ports(*m.module))
        out.push_back({s, p.range.start, fmt::format("{}: {}.{}", sources[s].first, m.module->name, p.name)});
    }
  }
  return out;
}

std::vector<Source> applied(std::vector<Source> sources, const RefactorEdit& edit) {
  for (const auto& [path, edits] : edit.edits) {
    for (auto& [p, text] : sources) {
      if (p == path) text = vlog_refactor::apply(text, edits).value_or(text);
    }
  }
  return sources;
}

// The files verilator can judge, from the folder's texts as `sources` has them.
std::vector<Source> judged(const std::vector<Source>& parsable, const std::vector<Source>& sources) {
  std::vector<Source> out;
  for (const auto& [path, text] : sources) {
    if (std::any_of(parsable.begin(), parsable.end(), [&](const Source& f) { return f.first == path; }))
      out.emplace_back(path, text);
  }
  return out;
}

TEST(PortsLintCorpus, RemovedPortsAddNoFinding) {
  const char* root = std::getenv("TARVEK_CORPUS_DIR");
  const auto files = tarvek_testing::corpus_files();
  if (files.empty() || !tarvek_testing::verilator_available()) GTEST_SKIP() << "no corpus or no verilator";
  std::map<std::string, std::vector<Source>> folders;
  for (const fs::path& f : files) {
    const fs::path rel = fs::relative(f, root);
    folders[rel.parent_path().string()].emplace_back(rel.string(), tarvek_testing::read(f));
  }
  support::WorkerPool pool(2);
  Tally tally;
  for (const auto& [folder, sources] : folders) {
    const std::vector<Target> ports = targets(sources);
    if (ports.empty()) continue;
    ++tally.folders;
    const std::vector<scope::FileText> texts = scope::file_texts(sources);
    scope::Cache cache;
    // Made when the first removal of the folder applies.
    std::optional<std::vector<Source>> parsable;
    std::map<std::string, int> before;
    for (std::size_t k = 0; k < ports.size() && k < kPerFolder; ++k) {
      const Target& t = ports[k];
      SCOPED_TRACE(t.label);
      const std::string& path = sources[t.source].first;
      const auto command = removal(sources, path, t.offset, &cache, nullptr, &pool);
      const auto document = tolerant_tree(sources[t.source].second);
      const auto action =
          removal(scope::Project{texts, nullptr, &cache}, path, t.offset, &document.file, &pool);
      ASSERT_EQ(command.ok(), action.ok());
      if (!command) {
        EXPECT_EQ(command.error(), action.error());
        std::printf("refused: %s: %s\n", t.label.c_str(), command.error().c_str());
        ++tally.refused;
        continue;
      }
      EXPECT_EQ(command->edit.edits, action->edit.edits);
      EXPECT_EQ(command->edit.notes, action->edit.notes);
      ++tally.applied;
      if (!parsable) {
        parsable = tarvek_testing::verilator_parsable(sources, kFlags);
        before = tarvek_testing::verilator_findings(*parsable, false, kFlags);
      }
      const std::string found = tarvek_testing::new_findings(
          before, tarvek_testing::verilator_findings(judged(*parsable, applied(sources, command->edit)),
                                                     false, kFlags));
      if (found.empty()) continue;
      ++tally.broken;
      ADD_FAILURE() << "removing " << t.label << " broke the design: " << found;
    }
  }
  RecordProperty("applied", tally.applied);
  RecordProperty("refused", tally.refused);
  RecordProperty("broken", tally.broken);
  std::printf("corpus port removals: %d folders, %d applied, %d refused, %d broken\n", tally.folders,
              tally.applied, tally.refused, tally.broken);
}

}  // namespace ports_lint_corpus_test
}  // namespace vlog_refactor::ports
