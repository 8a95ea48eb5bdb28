// Renames several identifiers, picked with a fixed seed, in every file of the
// real-world corpus (TARVEK_CORPUS_DIR) that verilator lints clean, and lints
// every applied rename again: none may leave verilator anything to report.
// Skipped without verilator or without the corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "testing/corpus.h"
#include "testing/verilator.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/rename/rename.h"
#include "vlog_semantic/analyze.h"

namespace vlog_refactor::rename {
namespace rename_lint_corpus_test {

using scope::Source;

namespace model = vlog_semantic::model;

constexpr std::size_t kRenamesPerFile = 6;

// Applied and refused together make up the renames tried; broken counts a subset of applied. Files
// that fail to parse or do not lint clean are not counted in any field.
struct Tally {
  int files = 0;
  int applied = 0;
  int refused = 0;
  int broken = 0;
};

// The declarations worth renaming: named ones of the kinds a user renames.
std::vector<const model::Symbol*> candidates(const vlog_semantic::Semantics& sem) {
  std::vector<const model::Symbol*> out;
  for (const model::Symbol& s : sem.symbols) {
    // The range test comes first, so `front()` is not reached for a symbol without a name in the
    // text. A leading backslash marks an escaped identifier.
    if (s.name_range.start >= s.name_range.end || s.name.front() == '\\') continue;
    switch (s.kind) {
      case model::SymbolKind::EnumVariant:
      case model::SymbolKind::Package:
      case model::SymbolKind::Class:
        continue;
      default:
        out.push_back(&s);
    }
  }
  return out;
}

TEST(RenameLintCorpus, AppliedRenamesLintClean) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty() || !tarvek_testing::verilator_available()) GTEST_SKIP() << "no corpus or no verilator";
  // One generator runs through the whole corpus, so adding or removing a clean file changes the
  // picks in the files after it.
  std::mt19937 pick(20261215);
  Tally tally;
  for (const auto& file : files) {
    const std::string path = file.filename().string();
    const std::string text = tarvek_testing::read(file);
    auto parsed = vlog_parser::parse_source(std::make_shared<const std::string>(text));
    if (!parsed) continue;
    const std::vector<Source> sources = {{path, text}};
    if (!tarvek_testing::verilator_findings(sources, false).empty()) continue;
    ++tally.files;
    // The chosen pointers point into `sem.symbols`, so this must outlive the loop over them.
    const vlog_semantic::Semantics sem = vlog_semantic::analyze(*parsed, text);
    std::vector<const model::Symbol*> chosen = candidates(sem);
    std::shuffle(chosen.begin(), chosen.end(), pick);
    // Without the minimum, a file with 4 candidates would be padded with two null pointers, which
    // the loop below dereferences.
    chosen.resize(std::min(chosen.size(), kRenamesPerFile));
    for (const model::Symbol* s : chosen) {
      // Lengthened until the text holds it nowhere, even inside a longer word, so the new name
      // cannot clash with an existing one.
      std::string fresh = "tarvek_renamed";
      while (text.find(fresh) != std::string::npos) fresh += "_x";
      // Each rename starts from the original text, which keeps the offsets in `sem` valid. A
      // refusal is counted, not failed.
      const auto r = rename(sources, path, s->name_range.start, fresh);
      if (!r) {
        ++tally.refused;
        continue;
      }
      ++tally.applied;
      std::vector<Source> after = sources;
      for (const auto& [p, edits] : r->edits)
        after[0].second = vlog_refactor::apply(text, edits).value_or("");
      // The baseline is empty because the file had no findings before the rename.
      const std::string found =
          tarvek_testing::new_findings({}, tarvek_testing::verilator_findings(after, false));
      if (found.empty()) continue;
      ++tally.broken;
      // This failure is not fatal, so the remaining renames and files still run.
      ADD_FAILURE() << path << ": renaming " << s->name << " at " << s->name_range.start << " to " << fresh
                    << " broke it: " << found;
    }
  }
  RecordProperty("files", tally.files);
  RecordProperty("applied", tally.applied);
  RecordProperty("refused", tally.refused);
  RecordProperty("broken", tally.broken);
  std::printf("linted renames: %d clean files, %d applied, %d refused, %d broken\n", tally.files,
              tally.applied, tally.refused, tally.broken);
}

}  // namespace rename_lint_corpus_test
}  // namespace vlog_refactor::rename
