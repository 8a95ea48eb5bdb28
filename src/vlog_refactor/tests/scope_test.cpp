#include "vlog_refactor/scope/scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_core/include_search.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {
namespace scope_test {

TEST(ContainsWord, WholeWordsOnly) {
  struct Case {
    std::string text;
    std::string word;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"leaf u(", "leaf", true},
      {"leaf_q u(", "leaf", false},
      {"my_leaf leaf", "leaf", true},
      {"$leaf", "leaf", false},
      {"leaf9", "leaf", false},
      {"", "leaf", false},
      {"leaf", "", false},
      {"a.leaf;", "leaf", true},
      // A rejected match inside a multi-byte character must not end the search.
      {"\xC3\xA9\xA9 x \xA9 x", "\xA9 x", true},
      {"xleaf \xC3\xA9 leaf", "leaf", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.word);
    EXPECT_EQ(contains_word(c.text, c.word), c.expected);
  }
}

// A build's define becomes the definition a `define line would make; its
// value is kept whole, a `//` in it included, so no spelling hides there.
TEST(Predefine, ReadsNameParametersAndTheWholeValue) {
  struct Case {
    std::string name;
    std::optional<std::string> value;
    std::string expected;  // name, parameters between brackets, then the body
  };
  const std::vector<Case> cases = {
      {"PRIM_DEFAULT_IMPL", "prim_pkg::ImplGeneric", "PRIM_DEFAULT_IMPL [] prim_pkg::ImplGeneric"},
      {"SYNTHESIS", std::nullopt, "SYNTHESIS [] "},
      {"EMPTY", "", "EMPTY [] "},
      {"F(a, b=1)", "a + b", "F [a|b=1] a + b"},
      {"URL", "http://x/rst_ni", "URL [] http://x/rst_ni"},
      {"CALL", "`OTHER(rst_ni)", "CALL [] `OTHER(rst_ni)"},
      {"9BAD", "x", "9BAD [] x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vlog_parser::defines::Define d = predefine(c.name, c.value);
    std::string got = d.name + (d.params ? " [" : " []");
    if (d.params) {
      for (std::size_t k = 0; k < d.params->size(); ++k) got += (k ? "|" : "") + (*d.params)[k];
      got += "]";
    }
    EXPECT_EQ(got + " " + d.body, c.expected);
    EXPECT_FALSE(d.undef);
  }
}

TEST(Display, FinalComponentOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"rtl/top.sv", "top.sv"},
      {"/a/b//c.v", "c.v"},
      {"top.sv", "top.sv"},
      {"rtl/", "rtl"},
      {"/", "?"},
      {"", "?"},
      {"a/..", "?"},
      {"a/\xFF.sv", "?"},
  };
  for (const auto& [path, shown] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(display(path), shown);
  }
}

TEST(Scope, SortsByPathAndKeepsTheFirstOfEqualPaths) {
  const std::vector<Source> sources = {
      {"rtl/b.sv", "module b; endmodule\n"},
      {"rtl//a.sv", "module first; endmodule\n"},
      {"rtl/a.sv", "module second; endmodule\n"},
      {"rtl/a-b.sv", "module c; endmodule\n"},
  };
  const Scope scope = Scope::build(sources);
  std::vector<std::string> paths;
  for (const FileText& f : scope.sources()) paths.emplace_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"rtl/a-b.sv", "rtl//a.sv", "rtl/b.sv"}));
  EXPECT_EQ(scope.index().files.size(), 3u);
  EXPECT_TRUE(scope.index().defs.contains("first"));
  EXPECT_FALSE(scope.index().defs.contains("second"));
  for (std::uint32_t i = 0; i < scope.file_ids().size(); ++i) EXPECT_EQ(scope.file_ids()[i], FileId{i});
  EXPECT_EQ(scope.index_of("rtl/./a.sv"), 1u);
}

// A directive pastes the file the compiler finds: beside its file for a
// quoted name, then along the include folders; where neither holds it,
// every file of that name but the includer, which a folder tarvek was not
// given may reach. Files outside the project count on from the sources.
TEST(Scope, IncludedIsTheFileTheCompilerFinds) {
  const std::vector<Source> sources = {
      {"rtl/a/top.sv", "module a; endmodule\n"},
      {"rtl/a/m.svh", "\n"},
      {"rtl/b/m.svh", "\n"},
      {"rtl/c/top.sv", "module c; endmodule\n"},
      {"rtl/inc/n.svh", "\n"},
      {"rtl/other/n.svh", "\n"},
      {"rtl/c/m.svh.bak", "\n"},
  };
  const std::vector<Source> beside = {{"outside/o.svh", "\n"}, {"rtl/a/m.svh", "\n"}};
  const std::vector<FileText> files = file_texts(sources);
  const std::vector<FileText> outside = file_texts(beside);
  const std::vector<std::string> dirs = {"rtl/inc"};
  Scope scope = Scope::build(Project{files, nullptr, nullptr, outside, {}, false, dirs});
  struct Case {
    std::string includer;
    std::string directive;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"rtl/a/top.sv", "`include \"m.svh\"", {"rtl/a/m.svh"}},
      {"rtl/a/top.sv", "`include \"../b/m.svh\"", {"rtl/b/m.svh"}},
      {"rtl/c/top.sv", "`include \"n.svh\"", {"rtl/inc/n.svh"}},
      {"rtl/c/top.sv", "`include \"m.svh\"", {"rtl/a/m.svh", "rtl/b/m.svh"}},
      {"rtl/a/m.svh", "`include \"m.svh\"", {"rtl/a/m.svh"}},
      {"rtl/a/top.sv", "`include <m.svh>", {"rtl/a/m.svh", "rtl/b/m.svh"}},
      {"rtl/b/m.svh", "`include <m.svh>", {"rtl/a/m.svh"}},
      {"rtl/a/top.sv", "`include \"../../outside/o.svh\"", {"outside/o.svh"}},
      {"rtl/a/top.sv", "`include \"nothing.svh\"", {}},
      {"rtl/a/top.sv", "`include `HEADER", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.includer + ": " + c.directive);
    const std::optional<std::uint32_t> includer = scope.index_of(c.includer);
    ASSERT_TRUE(includer);
    std::vector<std::string> got;
    for (const std::uint32_t f : scope.included(*includer, c.directive)) got.emplace_back(scope.path_of(f));
    EXPECT_EQ(got, c.expected);
  }
  const std::optional<std::uint32_t> top = scope.index_of("rtl/a/top.sv");
  EXPECT_EQ(scope.included(*top, "`include \"../../outside/o.svh\"").front(), scope.sources().size());
  // A header the editor has open is outside the project and a source: the source.
  EXPECT_LT(scope.included(*top, "`include \"m.svh\"").front(), scope.sources().size());
}

// N include folders each holding its own header, each included by its own
// file: a directive asks about the file beside its includer and the one
// folder holding its name, not about every folder.
TEST(Scope, IncludedLooksANameUpAmongManyFolders) {
  constexpr std::size_t kFolders = 2000;
  std::vector<Source> sources;
  std::vector<std::string> dirs;
  for (std::size_t k = 0; k < kFolders; ++k) {
    dirs.push_back("inc" + std::to_string(k));
    sources.push_back({dirs.back() + "/h" + std::to_string(k) + ".svh", "\n"});
    sources.push_back({"u" + std::to_string(k) + ".sv", "\n"});
  }
  const std::vector<FileText> files = file_texts(sources);
  Scope scope = Scope::build(Project{files, nullptr, nullptr, {}, {}, false, dirs});
  const std::uint64_t probes = tarvek_core::include_search::counts().probes;
  for (std::size_t k = 0; k < kFolders; ++k) {
    const std::string header = "h" + std::to_string(k) + ".svh";
    const std::vector<std::uint32_t> got =
        scope.included(*scope.index_of("u" + std::to_string(k) + ".sv"), "`include \"" + header + "\"");
    ASSERT_EQ(got.size(), 1u) << header;
    EXPECT_EQ(scope.path_of(got.front()), dirs[k] + "/" + header);
  }
  EXPECT_LE(tarvek_core::include_search::counts().probes - probes, 2 * kFolders);
}

// A class that pastes many guarded headers, each declaring a member its
// method uses: the arms of every paste are read from one reading of the
// class's file, not from a reading of all it pasted above each include.
TEST(Scope, PastesOfOneFileReadItsDirectivesOnce) {
  constexpr std::size_t kHeaders = 300;
  std::vector<Source> sources;
  std::string cls = "class c;\n";
  std::string sum = "0";
  for (std::size_t k = 0; k < kHeaders; ++k) {
    const std::string n = std::to_string(k);
    sources.push_back(
        {"h" + n + ".svh", "`ifndef H" + n + "\n`define H" + n + "\nint m" + n + ";\n`endif\n"});
    cls += "`include \"h" + n + ".svh\"\n";
    sum += " + m" + n;
  }
  cls += "function int f(); return " + sum + "; endfunction\nendclass\n";
  sources.push_back({"c.sv", cls});
  const std::vector<FileText> files = file_texts(sources);
  Scope scope = Scope::build(Project{files, nullptr, nullptr});
  const std::uint32_t c = *scope.index_of("c.sv");
  const auto refs = static_cast<std::uint32_t>(scope.analysis(c)->semantics->references.size());
  std::size_t found = 0;
  for (std::uint32_t r = 0; r < refs; ++r) found += scope.pasted_declaration(c, r).has_value();
  EXPECT_EQ(found, kHeaders);
  // The class's own directives once, each header's four once.
  EXPECT_LE(scope.directives_read_in_place(), 6 * kHeaders);
  // Each guard asks which texts paste its header: the texts' words are read
  // for the first question and once more for the index that answers the
  // rest, and of the class only the directives naming the header.
  EXPECT_LE(scope.texts_worded(), 2 * files.size());
  EXPECT_LE(scope.includes_read(), 3 * kHeaders);
}

// A class whose every function pastes a header before using a member: the
// arms of each paste are read on from where the paste before it left the
// reading of the class's file, not from the file's top again. Counted: the
// directives the readings of the pastes' arms read.
TEST(Scope, PastesOfOneFileReadOnFromTheOneBefore) {
  constexpr std::size_t kFunctions = 64;
  struct Case {
    std::string name;
    std::string header;  // loc.svh
    std::string member;  // declared as `int <member> = 1;`
    std::size_t uses;    // of the member
    std::size_t most;    // directives read
  };
  std::string arms;
  for (std::size_t k = 0; k < kFunctions; ++k)
    arms += "`ifdef A" + std::to_string(k) + "\nint v" + std::to_string(k) + ";\n`else\nint w" +
            std::to_string(k) + ";\n`endif\n";
  const std::vector<Case> cases = {
      {"a guarded header declaring the member's name: only the first paste declares it",
       "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n", "x", kFunctions - 1, 8 * kFunctions},
      {"a header of many arms, each left out", arms, "v0", kFunctions, 8 * kFunctions * kFunctions},
  };
  for (const Case& c : cases) {
    std::string cls = "class k;\nint " + c.member + " = 1;\n";
    for (std::size_t k = 0; k < kFunctions; ++k)
      cls += "function int g" + std::to_string(k) + "();\n`include \"loc.svh\"\nreturn " + c.member +
             ";\nendfunction\n";
    cls += "endclass\n";
    const std::vector<Source> sources = {{"k.sv", cls}, {"loc.svh", c.header}};
    const std::vector<FileText> files = file_texts(sources);
    Scope scope = Scope::build(Project{files, nullptr, nullptr});
    const auto located = scope.locate("k.sv", static_cast<std::uint32_t>(cls.find(c.member + " = 1")));
    ASSERT_TRUE(located) << c.name << ": " << located.error();
    const auto occurrences = scope.collect_occurrences(*located);
    ASSERT_TRUE(occurrences) << c.name << ": " << occurrences.error();
    std::size_t found = 0;
    for (const auto& [source, ranges] : *occurrences) found += ranges.size();
    EXPECT_EQ(found, c.uses + 1) << c.name;
    EXPECT_LE(scope.arm_directives_read(), c.most) << c.name;
    // Each use reads the includes of its own function, not those of all.
    EXPECT_LE(scope.includes_read(), 8 * kFunctions) << c.name;
  }
}

// A class that defines a pasting macro again before each function, in
// turn pasting a header and pasting nothing: each invocation pastes what
// the definition in force there writes, read on from the invocation before
// rather than from the file's top again. Counted: the directives that
// reading reads.
TEST(Scope, DefinitionInForceReadOnFromTheInvocationBefore) {
  constexpr std::size_t kFunctions = 256;
  std::string cls = "class k;\nint x = 1;\n";
  for (std::size_t k = 0; k < kFunctions; ++k) {
    cls += k % 2 == 0 ? "`define PASTE_LOC `include \"loc.svh\"\n" : "`define PASTE_LOC\n";
    cls += "function int g" + std::to_string(k) + "();\n`PASTE_LOC\nreturn x;\nendfunction\n";
  }
  cls += "endclass\n";
  const std::vector<Source> sources = {{"k.sv", cls}, {"loc.svh", "int x = 3;\n"}};
  const std::vector<FileText> files = file_texts(sources);
  Scope scope = Scope::build(Project{files, nullptr, nullptr});
  const auto located = scope.locate("k.sv", static_cast<std::uint32_t>(cls.find("x = 1")));
  ASSERT_TRUE(located) << located.error();
  const auto occurrences = scope.collect_occurrences(*located);
  ASSERT_TRUE(occurrences) << occurrences.error();
  std::size_t found = 0;
  for (const auto& [source, ranges] : *occurrences) found += ranges.size();
  // The declaration and the uses after the empty definitions.
  EXPECT_EQ(found, 1 + kFunctions / 2);
  EXPECT_TRUE(scope.unnamed_pastes("x").empty());
  EXPECT_LE(scope.arm_directives_read(), 4 * kFunctions);
}

// A class whose every function pastes one header: the scope each paste
// stands in is found for all the pastes of the file in one pass over its
// scopes, whether the search starts from the member beside the pastes or
// from the header's own declaration. Counted: the scopes read by the
// lookups of the scope around a place.
TEST(Scope, ScopesOfAFilesPastesReadInOnePass) {
  constexpr std::size_t kFunctions = 64;
  std::string cls = "class k;\nint x = 1;\n";
  for (std::size_t k = 0; k < kFunctions; ++k)
    cls += "function int g" + std::to_string(k) + "();\n`include \"loc.svh\"\nreturn x;\nendfunction\n";
  cls += "endclass\n";
  const std::string header = "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n";
  struct Case {
    std::string file;  // where the rename starts
    std::uint32_t at;
    std::size_t found;  // occurrences
  };
  const std::vector<Case> cases = {
      {"k.sv", static_cast<std::uint32_t>(cls.find("x = 1")), kFunctions},
      {"loc.svh", static_cast<std::uint32_t>(header.find("x = 3")), 2},
  };
  const std::vector<Source> sources = {{"k.sv", cls}, {"loc.svh", header}};
  for (const Case& c : cases) {
    const std::vector<FileText> files = file_texts(sources);
    Scope scope = Scope::build(Project{files, nullptr, nullptr});
    const auto located = scope.locate(c.file, c.at);
    ASSERT_TRUE(located) << c.file << ": " << located.error();
    const auto occurrences = scope.collect_occurrences(*located);
    ASSERT_TRUE(occurrences) << c.file << ": " << occurrences.error();
    std::size_t found = 0;
    for (const auto& [source, ranges] : *occurrences) found += ranges.size();
    EXPECT_EQ(found, c.found) << c.file;
    // The class's file has a scope per function and two more; a lookup per
    // paste would read them all for each.
    EXPECT_GT(scope.scopes_read(), 0u) << c.file;
    EXPECT_LE(scope.scopes_read(), 4 * (kFunctions + 2)) << c.file;
  }
}

// One small project per refusal of locate; the position is the first byte of
// `at` in the file `file`.
TEST(Scope, LocateRefusals) {
  const std::string leaf = "module leaf(input logic p);\nendmodule\n";
  struct Case {
    std::vector<Source> sources;
    std::string file;
    std::string at;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{},
       "rtl/top.sv",
       "",
       "top.sv is not one of the files tarvek indexes; nothing outside the project scope can be renamed."},
      {{{"rtl/top.sv", "module top;\n\nendmodule\n"}},
       "rtl/top.sv",
       "\n\n",
       "there is no symbol to rename at this position."},
      {{{"rtl/top.sv", "module top;\n  ext u();\nendmodule\n"}},
       "rtl/top.sv",
       "ext",
       "`ext` is declared outside the files tarvek indexes, so a rename here would only be half a rename."},
      {{{"rtl/top.sv", "module top;\n  leaf u();\nendmodule\n"}, {"rtl/a.sv", leaf}, {"rtl/b.sv", leaf}},
       "rtl/top.sv",
       "leaf",
       "`leaf` is declared in more than one indexed file; tarvek will not guess which declaration this "
       "rename means."},
      {{{"rtl/a.sv", leaf}, {"rtl/b.sv", leaf}},
       "rtl/a.sv",
       "leaf",
       "`leaf` is declared in more than one indexed file; tarvek will not guess which declaration this "
       "rename means."},
      {{{"rtl/top.sv", "module top;\n  assign x = 1;\nendmodule\n"}},
       "rtl/top.sv",
       "x",
       "`x` is not resolved to any declaration, so tarvek cannot tell what renaming it would mean."},
      {{{"rtl/c.sv",
         "class c extends base;\n  function void f();\n    inherited_thing = 1;\n  endfunction\nendclass\n"}},
       "rtl/c.sv",
       "inherited_thing",
       "`inherited_thing` may be declared in the base class `base`, whose declaration is not in the files "
       "tarvek indexes; renaming it would be a guess."},
      // A base class declared in the same file that does not declare the name: what the name is outside.
      {{{"rtl/c.sv",
         "class base; endclass\nclass c extends base;\n  function void f();\n    stray = 1;\n  endfunction\n"
         "endclass\n"}},
       "rtl/c.sv",
       "stray",
       "`stray` is not resolved to any declaration, so tarvek cannot tell what renaming it would mean."},
      // A member read through a handle of a class whose base (or a header
      // it pastes) declares it: declared in the project, but not listed
      // under the handle's class, and named by what leads to it.
      {{{"rtl/c.sv", "class b; int x; endclass\nclass d extends b; endclass\n"},
        {"rtl/tb.sv", "module tb;\n  d q[2];\n  initial $display(q[0].x);\nendmodule\n"}},
       "rtl/tb.sv",
       "x)",
       "tarvek cannot follow the path before `x` to its declaration, so it cannot tell what renaming it "
       "would mean."},
      {{{"rtl/c.sv", "class b; int x; endclass\nclass d extends b; endclass\n"},
        {"rtl/tb.sv",
         "module tb;\n  typedef struct { d h; } s_t;\n  s_t s;\n  initial $display(s.h.x);\nendmodule\n"}},
       "rtl/tb.sv",
       "x)",
       "tarvek cannot follow `s.h.` to the declaration of `x`, so it cannot tell what renaming it would "
       "mean."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Scope scope = Scope::build(c.sources);
    std::uint32_t offset = 0;
    for (const auto& [path, text] : c.sources) {
      if (path == c.file) offset = static_cast<std::uint32_t>(text.find(c.at));
    }
    const auto located = scope.locate(c.file, offset);
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error(), c.expected);
  }
}

TEST(Scope, LocateFindsTheDeclarationAcrossFiles) {
  const std::vector<Source> sources = {
      {"rtl/top.sv", "module top;\n  leaf u();\nendmodule\n"},
      {"rtl/leaf.sv", "module leaf(input logic p);\nendmodule\n"},
  };
  Scope scope = Scope::build(sources);
  const std::uint32_t at = static_cast<std::uint32_t>(sources[0].second.find("leaf"));
  const auto located = scope.locate("rtl/top.sv", at);
  ASSERT_TRUE(located.ok()) << located.error();
  EXPECT_EQ(located->name, "leaf");
  EXPECT_EQ(scope.sources()[located->file].path, "rtl/leaf.sv");
  EXPECT_EQ(located->range, (TextRange{at, at + 4}));
  // The byte after a name is not on it.
  const auto after = scope.locate("rtl/top.sv", at + 4);
  EXPECT_FALSE(after.ok() && after->name == "leaf");
  // A port of a module declared twice is still located.
  const std::vector<Source> twice = {{"rtl/a.sv", sources[1].second}, {"rtl/b.sv", sources[1].second}};
  Scope scope2 = Scope::build(twice);
  const auto port = scope2.locate("rtl/a.sv", static_cast<std::uint32_t>(twice[0].second.find("p)")));
  ASSERT_TRUE(port.ok()) << port.error();
  EXPECT_EQ(port->name, "p");
}

TEST(Scope, OccurrencesAndMacroSites) {
  const std::vector<Source> sources = {
      {"rtl/a.sv", "module leaf(input logic data);\nendmodule\n"},
      {"rtl/b.sv",
       "module top;\n  logic data;\n  leaf u(.data(data));\n  `CHECK(data, 1)\n  "
       "`CHECK(data_q)\nendmodule\n"},
      {"rtl/c.sv", "// data only in a comment\nmodule other; endmodule\n"},
      {"rtl/d.sv", "module none; endmodule\n"},
      {"rtl/m.svh", "`define data 1\n`define USE(x) (x + data)\n`define KEEP (data_q)\n`undef data\n"},
  };
  Scope scope = Scope::build(sources);
  const auto located = scope.locate("rtl/a.sv", static_cast<std::uint32_t>(sources[0].second.find("data")));
  ASSERT_TRUE(located.ok()) << located.error();
  const auto occurrences = scope.collect_occurrences(*located);
  ASSERT_TRUE(occurrences.ok()) << occurrences.error();
  // a.sv: the declaration; b.sv: the named connection only; c.sv: no place; d.sv: not listed.
  const std::uint32_t conn = static_cast<std::uint32_t>(sources[1].second.find(".data") + 1);
  const Occurrences expected = {{0, {{24, 28}}}, {1, {{conn, conn + 4}}}, {2, {}}, {4, {}}};
  EXPECT_EQ(*occurrences, expected);

  EXPECT_EQ(scope.define_sites(4, "data"),
            (std::vector<DefineSite>{{"data", 1, DefineSite::Kind::Defined},
                                     {"USE", 2, DefineSite::Kind::Body},
                                     {"data", 4, DefineSite::Kind::Undefined}}));
  EXPECT_TRUE(scope.define_sites(1, "data").empty());
  EXPECT_EQ(Scope::macro_argument_sites(scope.sources(), 1, "data"),
            (std::vector<ArgumentSite>{{"CHECK", 4}}));
  EXPECT_TRUE(Scope::macro_argument_sites(scope.sources(), 9, "data").empty());
  // From the tokens the scope keeps, the same sites.
  EXPECT_EQ(scope.macro_argument_sites(1, "data"), (std::vector<ArgumentSite>{{"CHECK", 4}}));
  EXPECT_TRUE(scope.macro_argument_sites(9, "data").empty());
}

// The answers a cache keeps for a test are those of the texts they were read
// from: a changed text is read again, an unchanged one is not, and another
// test or another set of paths starts afresh.
TEST(Scope, PassingRereadsOnlyChangedTexts) {
  std::vector<Source> sources = {
      {"rtl/a.sv", "leaf u();"}, {"rtl/b.sv", "other"}, {"rtl/c.sv", "leafy leaf"}};
  Cache cache;
  support::WorkerPool pool(2);
  std::atomic<int> read{0};
  const auto holds = [&](std::string_view word) {
    return [&read, word](std::string_view text) {
      ++read;
      return contains_word(text, word);
    };
  };
  const auto passing = [&](std::string_view key, std::string_view word) {
    Scope scope = Scope::build(sources, &cache);
    return scope.passing(key, holds(word), &pool);
  };
  using Positions = std::vector<std::uint32_t>;
  EXPECT_EQ(passing("leaf", "leaf"), (Positions{0, 2}));
  EXPECT_EQ(read, 3);
  EXPECT_EQ(passing("leaf", "leaf"), (Positions{0, 2}));
  EXPECT_EQ(read, 3);
  sources[0].second = "other";
  sources[1].second = "leaf u();";
  EXPECT_EQ(passing("leaf", "leaf"), (Positions{1, 2}));
  EXPECT_EQ(read, 5);
  EXPECT_EQ(passing("other", "other"), (Positions{0}));
  EXPECT_EQ(read, 8);
  EXPECT_EQ(passing("leaf", "leaf"), (Positions{1, 2}));
  EXPECT_EQ(read, 8);
  // A new path sorts first: every text is read again under its new position.
  sources.push_back({"rtl/0.sv", "leaf"});
  EXPECT_EQ(passing("leaf", "leaf"), (Positions{0, 2, 3}));
  EXPECT_EQ(read, 12);
  // Without a cache every text is read, and the answer is the same.
  Scope alone = Scope::build(sources);
  EXPECT_EQ(alone.passing("leaf", holds("leaf"), nullptr), (Positions{0, 2, 3}));
  EXPECT_EQ(read, 16);
}

// A parse the cache keeps serves the same text in a later scope and never a
// changed one.
TEST(Scope, ParsesAreKeptPerText) {
  std::vector<Source> sources = {{"rtl/a.sv", "module a; endmodule\n"},
                                 {"rtl/b.sv", "module b; endmodule\n"}};
  Cache cache;
  support::WorkerPool pool(2);
  const std::vector<std::uint32_t> both = {0, 1};
  std::vector<std::shared_ptr<const Parsed>> first;
  {
    Scope scope = Scope::build(sources, &cache);
    first = scope.parses(both, &pool);
  }
  sources[1].second = "module c; endmodule\n";
  Scope scope = Scope::build(sources, &cache);
  const std::vector<std::uint32_t> asked = {1, 0, 7};
  const auto again = scope.parses(asked, &pool);
  ASSERT_EQ(again.size(), 3U);
  EXPECT_EQ(again[1], first[0]);
  ASSERT_NE(again[0], nullptr);
  EXPECT_NE(again[0], first[1]);
  EXPECT_EQ(*again[0]->parse.file.text, sources[1].second);
  ASSERT_TRUE(again[0]->tokens.has_value());
  EXPECT_EQ(again[0]->parse.file.items.size(), 1U);
  EXPECT_EQ(again[2], nullptr);
}

// Files that come and go, and a file rewritten each time, leave the cache
// holding only what belongs to the files of the last scope: their models,
// tokens and parses, their words, and the answers of the tests over them.
TEST(Scope, CacheDropsRemovedFiles) {
  const std::vector<Source> kept = {{"rtl/leaf.sv", "module leaf(input logic a); endmodule\n"},
                                    {"rtl/top.sv", "module top; leaf u(.a(1'b0)); endmodule\n"}};
  Cache cache;
  support::WorkerPool pool(2);
  const auto use = [&](const std::vector<Source>& sources) {
    Scope scope = Scope::build(sources, &cache);
    std::vector<std::uint32_t> every(sources.size());
    std::iota(every.begin(), every.end(), 0U);
    scope.parses(every, &pool);
    for (const std::uint32_t i : every) {
      scope.tokens(i);
      scope.analysis(i);
    }
    scope.passing(
        "leaf", [](std::string_view text) { return contains_word(text, "leaf"); }, &pool);
    return scope.holding("leaf");
  };
  for (int c = 0; c < 20; ++c) {
    std::vector<Source> sources = kept;
    sources[1].second += "// " + std::to_string(c) + "\n";
    for (int k = 0; k < 30; ++k) {
      const std::string name = "m" + std::to_string(c) + "_" + std::to_string(k);
      sources.emplace_back("rtl/churn/" + name + ".sv", "module " + name + "; leaf u(); endmodule\n");
    }
    ASSERT_EQ(use(sources).size(), sources.size()) << c;
  }
  EXPECT_EQ(use(kept), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(cache.kept(), kept.size());
  EXPECT_EQ(cache.answers(), kept.size());
  ASSERT_NE(cache.word_index(), nullptr);
  EXPECT_EQ(cache.word_index()->files(), kept.size());
}

}  // namespace scope_test
}  // namespace vlog_refactor::scope
