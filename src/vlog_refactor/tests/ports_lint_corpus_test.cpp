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

// Removals asked in all of ports that a macro definition or a header
// spells, beyond the first few of each folder.
constexpr std::size_t kPasted = 40;

struct Tally {
  int folders = 0;
  int applied = 0;
  int refused = 0;
  int broken = 0;
  std::vector<std::string> pasted;  // the targets asked for being spelled in a macro or a header
  int pasted_applied = 0;
  int pasted_refused = 0;
  std::vector<std::string> applied_labels;
};

// One port to remove: the file that declares its module and where its header entry starts.
struct Target {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;
  std::string label;
};

// The ports of the modules that `sources` (one folder) instantiate, or of
// every module with `every`, in path order and header order.
std::vector<Target> targets(const std::vector<Source>& sources, bool every = false) {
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
      if (m.module->name.empty() || (!every && !instantiated.contains(m.module->name))) continue;
      for (const DeclaredPort& p : declared_ports(*m.module))
        out.push_back({s, p.range.start, fmt::format("{}: {}.{}", sources[s].first, m.module->name, p.name)});
    }
  }
  return out;
}

// Whether some text of the folder that the compiler pastes elsewhere spells
// `port`: a macro definition (its body or a default argument) or a header.
bool pasted_elsewhere(const std::vector<Source>& sources, std::string_view port) {
  for (const auto& [path, text] : sources) {
    if (path.ends_with(".vh") || path.ends_with(".svh")) {
      if (scope::contains_word(text, port)) return true;
      continue;
    }
    for (std::size_t at = text.find("`define"); at != std::string::npos; at = text.find("`define", at + 1)) {
      std::size_t end = at;
      // A definition runs on over lines that end in a backslash.
      do {
        end = text.find('\n', end + 1);
      } while (end != std::string::npos && end > 0 && text[end - 1] == '\\');
      if (scope::contains_word(std::string_view(text).substr(at, end == std::string::npos ? end : end - at),
                               port))
        return true;
    }
  }
  return false;
}

// The targets whose ports a macro definition or a header of the folder
// spells: the uses a removal must not miss though no module body writes them.
std::vector<Target> pasted_targets(const std::vector<Source>& sources, const std::vector<Target>& all) {
  std::vector<Target> out;
  for (const Target& t : all) {
    const std::string_view port = std::string_view(t.label).substr(t.label.rfind('.') + 1);
    if (pasted_elsewhere(sources, port)) out.push_back(t);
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

// Asks the removal of each of `ports` of one folder, as the command and as
// the action, and lints every applied answer; those from `first` on count as
// asked for a macro's or a header's sake.
void remove_each(const std::vector<Source>& sources, const std::vector<Target>& ports, std::size_t first,
                 Tally& tally, support::WorkerPool& pool) {
  const std::vector<scope::FileText> texts = scope::file_texts(sources);
  scope::Cache cache;
  // Made when the first removal of the folder applies.
  std::optional<std::vector<Source>> parsable;
  std::map<std::string, int> before;
  for (std::size_t k = 0; k < ports.size(); ++k) {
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
      tally.pasted_refused += k >= first;
      continue;
    }
    tally.applied_labels.push_back(t.label);
    tally.pasted_applied += k >= first;
    EXPECT_EQ(command->edit.edits, action->edit.edits);
    EXPECT_EQ(command->edit.notes, action->edit.notes);
    ++tally.applied;
    if (!parsable) {
      parsable = tarvek_testing::verilator_parsable(sources, kFlags);
      before = tarvek_testing::verilator_findings(*parsable, false, kFlags);
    }
    const std::string found = tarvek_testing::new_findings(
        before, tarvek_testing::verilator_findings(judged(*parsable, applied(sources, command->edit)), false,
                                                   kFlags));
    if (found.empty()) continue;
    ++tally.broken;
    ADD_FAILURE() << "removing " << t.label << " broke the design: " << found;
  }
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
    const std::vector<Target> all = targets(sources);
    if (all.empty()) continue;
    std::vector<Target> ports(all.begin(), all.begin() + std::min(all.size(), kPerFolder));
    const std::size_t first = ports.size();  // those after it are asked for a macro's or a header's sake
    for (const Target& t : pasted_targets(sources, all)) {
      if (std::none_of(ports.begin(), ports.end(), [&](const Target& p) { return p.label == t.label; }) &&
          tally.pasted.size() < kPasted) {
        ports.push_back(t);
        tally.pasted.push_back(t.label);
      }
    }
    ++tally.folders;
    remove_each(sources, ports, first, tally, pool);
  }
  RecordProperty("applied", tally.applied);
  RecordProperty("refused", tally.refused);
  RecordProperty("broken", tally.broken);
  std::printf("corpus port removals: %d folders, %d applied, %d refused, %d broken\n", tally.folders,
              tally.applied, tally.refused, tally.broken);
  std::printf("of those, ports a macro or a header spells: %zu asked, %d applied, %d refused\n",
              tally.pasted.size(), tally.pasted_applied, tally.pasted_refused);
}

// A project in the style of large open designs (flop and assertion macros
// whose default arguments name `clk_i` and `rst_ni`, a body pasted from a
// header, a port list a macro writes, connections a macro writes): every port
// of every instantiated module is asked for. Only the port that nothing but
// its own connections names may go; each of the others is used through a
// macro or a header, and removing it would break the design.
TEST(PortsLintCorpus, MacroProjectRemovesOnlyUnusedPorts) {
  if (!tarvek_testing::verilator_available()) GTEST_SKIP() << "no verilator";
  const fs::path dir = fs::path(TARVEK_FIXTURES_DIR) / "macro_project";
  std::vector<Source> sources;
  for (const fs::path& f : tarvek_testing::verilog_files_under(dir))
    sources.emplace_back(fs::relative(f, dir).string(), tarvek_testing::read(f));
  const std::vector<Target> ports = targets(sources, true);
  ASSERT_GE(ports.size(), 10U);
  support::WorkerPool pool(2);
  Tally tally;
  remove_each(sources, ports, 0, tally, pool);
  EXPECT_EQ(tally.applied_labels, std::vector<std::string>{"counter.sv: counter.test_mode_i"});
  EXPECT_EQ(tally.broken, 0);
  std::printf("macro project port removals: %zu asked, %d applied, %d refused, %d broken\n", ports.size(),
              tally.applied, tally.refused, tally.broken);
}

}  // namespace ports_lint_corpus_test
}  // namespace vlog_refactor::ports
