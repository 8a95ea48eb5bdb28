// The index built on a pool of workers: whatever the number of workers, the
// index, the changes it reports and the files handed to the hooks are those
// of the build on one thread.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "testing/corpus.h"
#include "testing/synthetic.h"
#include "vlog_semantic/index_builder.h"
#include "vlog_semantic/tests/workspace_fixture.h"
#include "vlog_semantic/workspace_dump.h"

namespace vlog_semantic::workspace {
namespace index_builder_pool_test {

using testing::Files;
using testing::views;

// What one update gives: the index, its changes and what the hooks saw, by file id.
struct Outcome {
  std::size_t analysed = 0;
  std::string index;
  std::string changes;
  std::vector<std::string> parsed;
};

std::string show(const IndexChanges& c) {
  std::string out = fmt::format("all {}\n", c.all);
  for (const std::string& d : c.defs) out += "def " + d + "\n";
  for (const auto& [container, name] : c.members) out += "member " + container + "::" + name + "\n";
  for (const std::string& m : c.macros) out += "macro " + m + "\n";
  return out;
}

// Each hook writes only its own file's entry, as the contract asks.
Outcome update(IndexBuilder& builder, const Files& files, support::WorkerPool* pool) {
  Outcome out;
  out.parsed.resize(files.size());
  ParseHooks hooks;
  hooks.tokens = [&](FileId id, const FileText& file, const vlog_parser::lexer::TokenList* tokens) {
    out.parsed[index(id)] += fmt::format("{} tokens {};", file.path, tokens ? tokens->size() : 0);
  };
  hooks.tree = [&](FileId id, const FileText& file, const vlog_parser::ast::SourceFile& tree) {
    out.parsed[index(id)] += fmt::format("{} items {};", file.path, tree.items.size());
  };
  out.analysed = builder.update(views(files), hooks, {}, pool);
  out.index = dump(builder.index());
  out.changes = show(builder.changes());
  return out;
}

void expect_same(const Outcome& got, const Outcome& want, const std::string& step) {
  EXPECT_EQ(got.analysed, want.analysed) << step;
  EXPECT_TRUE(got.index == want.index) << step << ": the index differs";
  EXPECT_EQ(got.changes, want.changes) << step;
  EXPECT_EQ(got.parsed, want.parsed) << step;
}

// A cold build, then one that changes, adds and removes a few files (fewer
// than a job's window) and one that changes 50 (more than one window), each
// compared with the same steps on one thread.
void compare_with_sequential(Files files) {
  ASSERT_GT(files.size(), 40u);
  std::vector<Files> steps = {files};
  files[3].second += "\nmodule added_to_three(input q); endmodule\n`define ADDED 1\n";
  files[files.size() / 2].second += "\n/* left open";
  files.erase(files.begin() + 12);
  files.emplace_back("/0-first.sv", "module first; endmodule\n");
  steps.push_back(files);
  for (std::size_t k = 0; k < files.size() && k < 150; k += 3)
    files[k].second += "\nmodule again; endmodule\n";
  steps.push_back(files);

  IndexBuilder sequential;
  std::vector<Outcome> want;
  for (const Files& step : steps) want.push_back(update(sequential, step, nullptr));
  for (const unsigned workers : {1u, 2u, 8u}) {
    support::WorkerPool pool(workers);
    IndexBuilder builder;
    for (std::size_t s = 0; s < steps.size(); ++s)
      expect_same(update(builder, steps[s], &pool), want[s], fmt::format("{} workers, step {}", workers, s));
  }
}

TEST(IndexBuilderPool, SyntheticWorkspaceAsOnOneThread) {
  // Not a multiple of any window, so the last job is a partial one.
  Files files;
  for (auto& f : tarvek_testing::synthetic_workspace(301, 3000)) files.emplace_back(f.path, f.text);
  files[7].second = "module broken(;\n/* never closed";
  files.emplace_back("src/dir0/unit5.sv/", "module duplicate_path; endmodule\n");
  compare_with_sequential(std::move(files));
}

TEST(IndexBuilderPool, CorpusAsOnOneThread) {
  const auto paths = tarvek_testing::corpus_files();
  if (paths.size() < 50) GTEST_SKIP() << "TARVEK_CORPUS_DIR not set or too small";
  Files files;
  for (const auto& p : paths) files.emplace_back(p.string(), tarvek_testing::read(p));
  compare_with_sequential(std::move(files));
}

TEST(IndexBuilderPool, SemanticsGivenByTheCallerAsOnOneThread) {
  Files files;
  for (auto& f : tarvek_testing::synthetic_workspace(60, 1000)) files.emplace_back(f.path, f.text);
  std::vector<std::pair<Semantics, DefineTable>> made;
  for (std::size_t k = 0; k < files.size(); k += 2) made.push_back(edit::analyse_text(files[k].second));
  // Every other file, found by its place in `files` (paths sort as given up to unit9).
  const auto provided = [&](const FileText& file, DefineTable& defines) -> const Semantics* {
    for (std::size_t k = 0; k < files.size(); k += 2) {
      if (files[k].first != file.path) continue;
      defines = made[k / 2].second;
      return &made[k / 2].first;
    }
    return nullptr;
  };
  IndexBuilder sequential;
  sequential.update(views(files), {}, provided);
  support::WorkerPool pool(2);
  IndexBuilder builder;
  EXPECT_EQ(builder.update(views(files), {}, provided, &pool), files.size());
  EXPECT_TRUE(dump(builder.index()) == dump(sequential.index()));
  EXPECT_TRUE(dump(builder.index()) == dump(testing::build(files)));
}

}  // namespace index_builder_pool_test
}  // namespace vlog_semantic::workspace
