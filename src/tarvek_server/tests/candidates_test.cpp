/*
 * Checks the sorted lists that completion draws on: declared names with a detail and a kind,
 * macros, and plain words. The first tests compare `build` with lists written by hand. The later
 * ones keep an index builder, an updater and a result alive across changing sources, and compare
 * that result with a fresh `build` or with a slow sort over the whole index. There the builder is
 * updated first, since the updater reads both its index and its change set.
 */
#include "tarvek_server/project/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "support/worker_pool.h"
#include "tarvek_core/path.h"
#include "testing/synthetic.h"

namespace tarvek_server::candidates {
namespace candidates_test {

using vlog_semantic::workspace::FileText;
using vlog_semantic::workspace::WorkspaceIndex;

// The list is written in the expected order, so positions give the answer for each pair in both
// directions. `a_` before `ABC` shows letters compared as lower case (`_` is 0x5F, `b` is 0x62),
// `ABC`, `Abc`, `abc` show bytes breaking the tie, and the two-byte é after `b` shows bytes
// compared as unsigned.
TEST(Candidates, NameOrder) {
  const std::vector<std::string> sorted = {"", "a_", "ABC", "Abc", "abc", "abcd", "abd", "b", "\xC3\xA9"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(name_less(sorted[i], sorted[j]), i < j) << '"' << sorted[i] << "\" vs \"" << sorted[j] << '"';
    }
  }
}

// Renders a unit as name, detail and kind number, so a case can be written as plain strings. No
// source texts are passed; the units come from the index.
std::vector<std::string> units_of(std::vector<FileText> files) {
  const WorkspaceIndex index = WorkspaceIndex::build(files);
  std::vector<std::string> out;
  WordCache cache;
  for (const Candidate& c : build(index, {}, cache).units) {
    out.push_back(c.name + " " + c.detail + " " + std::to_string(static_cast<int>(c.kind)));
  }
  return out;
}

// Only neighbours in the sorted list collapse. Module, package, module, all named `m`, keep three
// entries because the package stands between the modules, while two modules in a row leave the one
// from a.sv, the smaller path, although b.sv is given first. For members the byte order of the
// containers decides: `p::t` wins over `q::t` although `q` is declared first.
TEST(Candidates, UnitsCollapseByNameAndKind) {
  struct Case {
    std::string name;
    std::vector<FileText> files;
    std::vector<std::string> want;  // name, detail, kind number
  };
  const Case cases[] = {
      {"same name and kind in two files: the first",
       {{"/p/b.sv", "module m; endmodule\n"}, {"/p/a.sv", "module m; endmodule\n"}},
       {"m a.sv 0"}},
      {"another kind between keeps them all",
       {{"/p/a.sv", "module m; endmodule\n"},
        {"/p/b.sv", "package m; endpackage\n"},
        {"/p/c.sv", "module m; endmodule\n"}},
       {"m a.sv 0", "m b.sv 1", "m c.sv 0"}},
      {"members of two containers: the first container's",
       {{"/p/a.sv", "package q; typedef int t; endpackage\npackage p; typedef int t; endpackage\n"}},
       {"p a.sv 1", "q a.sv 1", "t p::t 7"}},
      {"case differs: capitals first, both kept",
       {{"/p/a.sv", "module top; endmodule\nmodule TOP; endmodule\n"}},
       {"TOP a.sv 0", "top a.sv 0"}},
      {"a path with no file name", {{"/", "module r; endmodule\n"}}, {"r the workspace 0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(units_of(c.files), c.want) << c.name;
}

// Files count in path order, not input order, and the `undef U` in b.svh does not remove the `U`
// defined in a.svh. The detail holds the parameter list but not the value, so an empty list still
// shows as `E()`.
TEST(Candidates, MacrosFromTheFirstFileInPathOrder) {
  const std::vector<FileText> files = {
      {"/p/b.svh", "`define W 2\n`define F(x, y) x\n`undef U\n"},
      {"/p/a.svh", "`define W 1\n`define E() 0\n`define U\n"},
  };
  const WorkspaceIndex index = WorkspaceIndex::build(files);
  const std::vector<Macro> want = {
      {"E", "`define E()"}, {"F", "`define F(x, y)"}, {"U", "`define U"}, {"W", "`define W"}};
  WordCache cache;
  EXPECT_EQ(build(index, {}, cache).macros, want);
}

// Keywords, macro uses and escaped names such as \esc do not become words, while system names such
// as $clog2 do. A text that does not lex, here one with an open block comment, yields no words
// instead of an error.
TEST(Candidates, Words) {
  struct Case {
    std::string text;
    std::vector<std::string> want;  // sorted
  };
  const Case cases[] = {
      {"module Top(input a); wire b = `M(a) + $clog2(a); endmodule", {"$clog2", "a", "b", "Top"}},
      {"wire \\esc ; wire plain;", {"plain"}},
      {"module x; /* never closed", {}},
  };
  WordCache cache;
  for (const Case& c : cases) {
    const std::vector<SourceText> texts = {{"/a.sv", c.text}};
    EXPECT_EQ(build(WorkspaceIndex{}, texts, cache).words, c.want) << c.text;
  }
  // Two sources, one path given twice with another text: every word counts.
  const std::vector<SourceText> two = {
      {"/a.sv", "wire a, B;"}, {"/b.sv", "wire b, A;"}, {"/a.sv", "wire c;"}};
  EXPECT_EQ(build(WorkspaceIndex{}, two, cache).words, (std::vector<std::string>{"A", "a", "B", "b", "c"}));
}

TEST(Candidates, WordCacheLexesOnlyChangedTexts) {
  WordCache cache;
  // The later lookup passes another string with the same characters, so a hit must come from
  // comparing contents and not the address of this one.
  const std::string first = "wire a;";
  // The buffer address stands for the identity of the list: lexing again and storing a new list
  // would normally move it.
  const std::string* kept = cache.words("/a.sv", first).data();
  EXPECT_EQ(*kept, "a");
  cache.finish();
  EXPECT_EQ(cache.words("/a.sv", "wire a;").data(), kept) << "an unchanged text keeps its list";
  EXPECT_EQ(cache.words("/b.sv", "wire a;"), std::vector<std::string>{"a"});
  cache.finish();
  EXPECT_EQ(cache.words("/a.sv", "wire b;"), std::vector<std::string>{"b"});
}

std::string show(const Candidates& c) {
  std::string out;
  for (const Candidate& u : c.units)
    out += "unit " + u.name + " " + u.detail + " " + std::to_string(int(u.kind)) + "\n";
  for (const Macro& m : c.macros) out += "macro " + m.name + " " + m.detail + "\n";
  for (const std::string& w : c.words) out += "word " + w + "\n";
  return out;
}

// Every step changes the sources and updates incrementally (words seeded from
// the index's tokens, as the workspace does); the result must equal a build
// from nothing.
TEST(Candidates, UpdaterEqualsAFullBuild) {
  using Sources = std::vector<std::pair<std::string, std::string>>;
  // `clk` is a port in two modules, a package variable and a class field across these texts, so
  // the container that supplies its entry changes as files come and go.
  const std::string a = "`define W 1\nmodule a(input clk, input rst); parameter P = 1; endmodule\n";
  const std::string b =
      "module b(input clk, output rst); endmodule\npackage p; int clk; typedef int t; endpackage\n";
  const std::string c =
      "class k; int clk; function void f(); endfunction class inner; int z; endclass endclass\n";
  struct Step {
    std::string name;
    Sources sources;
  };
  // Each step lists the whole project, not a difference, and starts from what the step before left
  // behind, so their order is part of the test. The step with an empty name drops one of two uses
  // of `clk2`, which must keep the word.
  const Step steps[] = {
      {"first build", {{"/p/a.sv", a}, {"/p/b.sv", b}, {"/p/c.sv", c}}},
      {"nothing changed", {{"/p/a.sv", a}, {"/p/b.sv", b}, {"/p/c.sv", c}}},
      {"a module renamed",
       {{"/p/a.sv", a}, {"/p/b.sv", "module b2(input clk); endmodule\n"}, {"/p/c.sv", c}}},
      {"a file added before the others",
       {{"/p/0.sv", "`define W 0\n`undef W\nmodule a; endmodule\nclass p; int clk; endclass\n"},
        {"/p/a.sv", a},
        {"/p/b.sv", b},
        {"/p/c.sv", c}}},
      {"the member kinds of one container mixed",
       {{"/p/0.sv", "package p; int clk; function void clk(); endfunction endpackage\n"},
        {"/p/a.sv", a},
        {"/p/b.sv", b},
        {"/p/c.sv", c}}},
      {"a file removed, another does not lex",
       {{"/p/0.sv", "module z; /* never closed"}, {"/p/b.sv", b}, {"/p/c.sv", c}}},
      {"a path given twice with two texts",
       {{"/p/b.sv", b}, {"/p/c.sv", c}, {"/p/b.sv", "module dup(input only_here); endmodule\n"}}},
      {"the same texts under other paths", {{"/q/b.sv", b}, {"/q/c.sv", c}}},
      {"a word used twice, then once", {{"/q/b.sv", b + "wire clk2;\n"}, {"/q/c.sv", c + "wire clk2;\n"}}},
      {"", {{"/q/b.sv", b}, {"/q/c.sv", c + "wire clk2;\n"}}},
      {"everything removed", {}},
      {"back again", {{"/p/a.sv", a}, {"/p/b.sv", b}}},
  };
  // Without workers, then with the index and the candidates built on a pool.
  for (const unsigned workers : {0u, 2u}) {
    support::WorkerPool pool(workers);
    vlog_semantic::workspace::IndexBuilder builder;
    Updater updater;
    Candidates kept;
    for (const Step& step : steps) {
      std::vector<FileText> files;
      std::vector<SourceText> texts;
      for (const auto& [path, text] : step.sources) {
        files.push_back({path, text});
        texts.push_back({path, text});
      }
      // One slot per input file, sized beforehand so that the hook can fill one without moving the
      // others. A slot stays empty when the hook is not called for its file.
      std::vector<std::optional<Updater::Seed>> seeds(files.size());
      vlog_semantic::workspace::ParseHooks hooks;
      hooks.tokens = [&](vlog_semantic::workspace::FileId id, const FileText& f,
                         const vlog_parser::lexer::TokenList* tokens) {
        seeds[vlog_semantic::workspace::index(id)] = Updater::seed_of(f, tokens);
      };
      builder.update(files, hooks, {}, &pool);
      // File ids count positions in the index's `files`, so the path is taken from there and not
      // from the step's sources.
      for (std::size_t id = 0; id < builder.index().files.size(); ++id) {
        if (seeds[id]) updater.seed(builder.index().files[id], std::move(*seeds[id]));
      }
      // `changes()` belongs to the builder update just made, so the two updates must stay paired.
      // `kept` still holds the previous step's lists on entry.
      updater.update(builder.index(), builder.changes(), texts, kept, &pool);
      // A new cache keeps the reference build free of anything remembered from earlier steps.
      WordCache fresh;
      EXPECT_EQ(show(kept), show(build(WorkspaceIndex::build(files), texts, fresh)))
          << workers << " workers, " << step.name;
    }
  }
}

// The units and macros of an index as their definition says, by sorting
// every definition: what the lists built shard by shard must equal.
std::vector<Candidate> sorted_units(const WorkspaceIndex& index) {
  struct Entry {
    std::string_view name;
    std::optional<std::string_view> container;
    std::size_t position;  // within its list
    const vlog_semantic::workspace::Def* def;
  };
  std::vector<Entry> entries;
  for (const auto& [name, defs] : index.defs) {
    for (std::size_t i = 0; i < defs.size(); ++i) entries.push_back({name, std::nullopt, i, &defs[i]});
  }
  for (const auto& [container, members] : index.members) {
    for (const auto& [name, defs] : members) {
      for (std::size_t i = 0; i < defs.size(); ++i) entries.push_back({name, container, i, &defs[i]});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.name != b.name) return name_less(a.name, b.name);
    // Top-level first, then containers in byte order, each in list order.
    return std::tuple(a.container.has_value(), a.container.value_or(""), a.position) <
           std::tuple(b.container.has_value(), b.container.value_or(""), b.position);
  });
  std::vector<Candidate> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Compares with the entry before, not the last one written. The two agree in name and kind
    // whenever something was skipped, so kinds 0, 0, 1, 0 under one name give 0, 1, 0.
    if (i > 0 && entries[i - 1].name == e.name && entries[i - 1].def->kind == e.def->kind) continue;
    std::string detail = e.container ? std::string(*e.container) + "::" + std::string(e.name)
                                     : std::string(tarvek_core::path::file_name(
                                           index.files[vlog_semantic::workspace::index(e.def->file)]));
    out.push_back({std::string(e.name), std::move(detail), e.def->kind});
  }
  return out;
}

// The stable sort keeps file order among equal names, so the first file's definition is the one
// written. The detail is rebuilt without parameters, so this can only match a workspace whose kept
// macros take none.
std::vector<Macro> sorted_macros(const WorkspaceIndex& index) {
  std::vector<const vlog_parser::defines::Define*> defines;
  for (const auto& table : index.defines) {
    for (const auto& define : table) {
      // An `undef` is left out but cancels nothing: a name defined before it is still listed.
      if (!define.undef) defines.push_back(&define);
    }
  }
  std::stable_sort(defines.begin(), defines.end(),
                   [](const auto* a, const auto* b) { return name_less(a->name, b->name); });
  std::vector<Macro> out;
  for (std::size_t i = 0; i < defines.size(); ++i) {
    if (i == 0 || defines[i]->name != defines[i - 1]->name) {
      out.push_back({defines[i]->name, "`define " + defines[i]->name});
    }
  }
  return out;
}

// A workspace of many files whose modules share member names (ports, states)
// under names that also name packages, classes and macros elsewhere, built
// from nothing on four threads and then changed.
TEST(Candidates, ShardedListsEqualASortOfEveryDefinition) {
  std::vector<std::pair<std::string, std::string>> sources;
  for (const auto& file : tarvek_testing::synthetic_workspace(24, 3000))
    sources.emplace_back(file.path, file.text);
  // `clk` is a package and a macro here and a class field in the next file, and `sum` meets the
  // class `Sum`, so equal names and names that differ in case both occur.
  sources.emplace_back("/p/clk.sv", "package clk; typedef int sum; endpackage\n`define clk\n`define IDLE\n");
  sources.emplace_back(
      "/p/Sum.sv",
      "class Sum; int clk; function void a(); endfunction endclass\nmodule state_t; endmodule\n");
  support::WorkerPool pool(3);
  vlog_semantic::workspace::IndexBuilder builder;
  Updater updater;
  Candidates kept;
  for (const bool changed : {false, true}) {
    // Only this text differs in the second pass, which makes it an incremental update of the lists
    // built in the first.
    if (changed) sources[3].second += "module added_late(input logic clk, output int IDLE); endmodule\n";
    std::vector<FileText> files;
    std::vector<SourceText> texts;
    for (const auto& [path, text] : sources) {
      files.push_back({path, text});
      texts.push_back({path, text});
    }
    builder.update(files, {}, {}, &pool);
    updater.update(builder.index(), builder.changes(), texts, kept, &pool);
    const WorkspaceIndex& index = builder.index();
    EXPECT_EQ(kept.units, sorted_units(index)) << (changed ? "after a change" : "from nothing");
    EXPECT_EQ(kept.macros, sorted_macros(index)) << (changed ? "after a change" : "from nothing");
    // Two empty lists would compare equal as well, so the size shows that the comparison had
    // something to check.
    ASSERT_GT(kept.units.size(), 100u);
  }
}

// Files that come and go, each with a container of its own: the copies of
// container names the updater keeps for the members let go of the 3,000
// containers gone (all but at most a thousand), and the candidates stay
// those of a build from nothing.
TEST(Candidates, UpdaterLetsGoOfContainersGone) {
  using Sources = std::vector<std::pair<std::string, std::string>>;
  const Sources stays = {{"/p/top.sv", "module top(input logic clk); endmodule\n"}};
  vlog_semantic::workspace::IndexBuilder builder;
  Updater updater;
  Candidates kept;
  // Brings the kept state to `sources` and reports whether it equals a build from nothing.
  // Returning a bool lets the caller's ASSERT stop at the first bad round and name it.
  const auto step = [&](const Sources& sources) {
    std::vector<FileText> files;
    std::vector<SourceText> texts;
    for (const auto& [path, text] : sources) {
      files.push_back({path, text});
      texts.push_back({path, text});
    }
    builder.update(files);
    updater.update(builder.index(), builder.changes(), texts, kept);
    WordCache fresh;
    return show(kept) == show(build(WorkspaceIndex::build(files), texts, fresh));
  };
  ASSERT_TRUE(step(stays));
  for (int c = 0; c < 300; ++c) {
    Sources sources = stays;
    for (int k = 0; k < 10; ++k) {
      // Names run from `m0_0` to `m299_9`, 3,000 in all, and none returns after its round.
      const std::string name = "m" + std::to_string(c) + "_" + std::to_string(k);
      sources.emplace_back("/p/churn/" + name + ".sv",
                           "module " + name + "(input logic clk, output logic q); endmodule\n");
    }
    ASSERT_TRUE(step(sources)) << c;
    ASSERT_TRUE(step(stays)) << c;
  }
  // Without letting go there would be about 3,000 copies; the bound leaves room for the thousand
  // that may stay and the few still in use.
  EXPECT_LT(updater.container_copies(), 1100U);
}

}  // namespace candidates_test
}  // namespace tarvek_server::candidates
