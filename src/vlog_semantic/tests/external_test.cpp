// Resolution of a file's open names against the workspace index, and the
// definition query that combines it with the file's own symbols.

#include "vlog_semantic/external.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "support/overloaded.h"
#include "vlog_semantic/index_overlay.h"
#include "vlog_semantic/tests/semantic_fixture.h"
#include "vlog_semantic/tests/workspace_fixture.h"

namespace vlog_semantic::workspace {
namespace external_test {

using model::Path;

std::string def_text(const Def& d) {
  return fmt::format("{}:{}", workspace::index(d.file), model::outline_word(d.kind));
}

std::string describe(const ExternalTarget& t) {
  return std::visit(support::overloaded{
                        [](const target::Single& s) { return "single " + def_text(s.def); },
                        [](const target::Multiple& m) {
                          std::string out = "multiple";
                          for (const Def& d : m.defs) out += " " + def_text(d);
                          return out;
                        },
                        [](const target::Missing&) { return std::string("missing"); },
                    },
                    t);
}

const testing::Files kLibrary = {
    {"lib.sv",
     "package p; int x; typedef int t; endpackage\n"
     "module foo #(parameter W = 1) (input a, output b); endmodule\n"
     "module a(input a); endmodule\n"
     "class C; int x; endclass\n"},
    {"twice_2.sv", "module dup; endmodule"},  // given before twice_1.sv, indexed after it
    {"twice_1.sv", "module dup; endmodule // first"},
    // Packages that pass on what they import: a chain, a named export, an
    // export of everything imported, and a cycle.
    {"xport.sv",
     "package hop1; import p::*; export p::*; int own; endpackage\n"
     "package hop2; import hop1::*; export *::*; endpackage\n"
     "package only_t; import p::t; export p::t; endpackage\n"
     "package loop_a; import loop_b::*; export loop_b::*; endpackage\n"
     "package loop_b; import loop_a::*; export loop_a::*; endpackage\n"
     "package both; import p::*; import hop1::*; export *::*; endpackage\n"
     "package p2; int x; endpackage\n"
     "package clash; import p::*; import p2::*; export *::*; endpackage\n"},
};

TEST(FollowPaths, EachFormOfPath) {
  const WorkspaceIndex index = testing::build(kLibrary);
  struct Case {
    const char* name;
    std::vector<Path> paths;
    const char* expected;
  };
  const Case cases[] = {
      {"x", {{"p::*", true}}, "single 0:variable"},
      {"x", {{"p::x", true}}, "single 0:variable"},
      {"x", {{"C::x", true}}, "single 0:variable"},
      {"W", {{"foo", true}}, "single 0:parameter"},
      {"a", {{"foo", true}}, "single 0:port"},
      {"a", {{"a", true}}, "single 0:port"},  // the port of module a, not the module
      {"a", {{"a", false}}, "single 0:module"},
      {"dup", {{"dup", false}}, "multiple 1:module 2:module"},
      {"y", {{"p::*", true}}, "missing"},
      {"x", {{"q::*", true}, {"p::*", true}}, "single 0:variable"},
      {"t", {{"p::*", true}, {"t", false}}, "single 0:type"},
      {"foo", {{"p::*", true}, {"foo", false}}, "single 0:module"},
      {"foo", {}, "missing"},
      {"p", {{"p", false}}, "single 0:package"},
      {"x", {{"x", false}}, "missing"},  // members are not top-level names
      {"x", {{"hop1::*", true}}, "single 0:variable"},
      {"own", {{"hop1::*", true}}, "single 3:variable"},  // its own declaration, not p's
      {"x", {{"hop2::*", true}}, "single 0:variable"},
      {"x", {{"hop2::x", true}}, "single 0:variable"},
      {"t", {{"only_t::*", true}}, "single 0:type"},
      {"x", {{"only_t::*", true}}, "missing"},  // not among the exported names
      {"x", {{"loop_a::*", true}}, "missing"},
      {"x", {{"both::*", true}}, "single 0:variable"},  // two ways to one declaration
      {"x", {{"clash::*", true}}, "multiple 0:variable 3:variable"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const Path& p : c.paths) shown += fmt::format(" {}{}", p.member ? "member:" : "top:", p.text);
    EXPECT_EQ(describe(follow_paths(index, c.name, c.paths)), c.expected) << c.name << " via" << shown;
  }
}

// A long list of paths shared by many names is read once for all of them
// (where each member name is first listed); every name must find there
// what following the list path by path finds: through exports, classes,
// top-level names among the paths and the name itself after them, against
// the index and an overlay of it.
TEST(FollowPaths, AListSharedByManyNamesFindsWhatEachPathFinds) {
  const WorkspaceIndex index = testing::build(kLibrary);
  std::vector<Path> list = {{"q::*", true},    {"hop2::*", true},   {"only_t::*", true}, {"C::*", true},
                            {"dup", false},    {"loop_a::*", true}, {"p::*", true},      {"clash::*", true},
                            {"hop1::*", true}, {"foo", true},       {"both::*", true},   {"a", false}};
  for (int k = 0; k < 12; ++k) list.push_back({fmt::format("none{}::*", k), true});
  std::vector<model::SharedPaths> lists;
  for (int turn = 0; turn < 4; ++turn) {
    lists.push_back(std::make_shared<const std::vector<Path>>(list));
    std::rotate(list.begin(), list.begin() + 5, list.end());
  }
  std::vector<model::Reference> refs;
  for (const model::SharedPaths& shared : lists) {
    for (const char* name : {"x", "y", "t", "own", "a", "W", "dup", "foo", "p", "b"}) {
      for (const bool then_name : {false, true})
        refs.push_back({name, model::resolution::Paths{{}, shared, then_name}, {}, model::kRootScope});
    }
  }
  const auto each_path = [&](const model::Reference& r) {
    std::vector<Path> out;
    for (const model::PathView p : std::get<model::resolution::Paths>(r.resolution).in_order(r.name))
      out.push_back({std::string(p.text), p.member});
    return out;
  };
  const IndexOverlay overlay(index, {});
  for (const ExternalResolutions& got : {resolve_external(refs, index), resolve_external(refs, overlay)}) {
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      const ExternalTarget* t = got.get(model::ReferenceId{k});
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(describe(*t), describe(follow_paths(index, refs[k].name, each_path(refs[k]))))
          << refs[k].name << " in list " << k / 20;
    }
  }
}

constexpr const char* kTop =
    "import p::*;\n"
    "module top;\n"
    "  foo u (.a(x), .b());\n"
    "  dup d ();\n"
    "  int y = z + x;\n"
    "  assign y = y;\n"
    "endmodule\n"
    "class D extends Base; function void f(); this.v = 1; endfunction endclass\n";

// The target of each reference, "name: target" in reference order.
std::string targets(const Semantics& sem, const ExternalResolutions& ext) {
  std::string out;
  for (std::uint32_t i = 0; i < sem.references.size(); ++i) {
    const ExternalTarget* t = ext.get(model::ReferenceId{i});
    out += fmt::format("{}: {}\n", sem.references[i].name, t ? describe(*t) : "none");
  }
  return out;
}

TEST(ResolveExternal, EachKindOfResolution) {
  const WorkspaceIndex index = testing::build(kLibrary);
  const auto a = vlog_semantic::testing::analyse(kTop);
  const ExternalResolutions ext = resolve_external(a.sem.references, index);
  EXPECT_EQ(targets(a.sem, ext),
            "p: single 0:package\n"
            "foo: single 0:module\n"
            "a: single 0:port\n"
            "x: single 0:variable\n"
            "b: single 0:port\n"
            "dup: multiple 1:module 2:module\n"
            "z: missing\n"
            "x: single 0:variable\n"
            "y: none\n"
            "y: none\n"
            "Base: missing\n"
            "v: none\n")
      << dump::semantics(a.sem);
}

// A handle whose class is written with its package (`p::c r;`) reads its
// members under that class, which the index lists under the class's own
// name: not as the package's own member of that name.
TEST(ResolveExternal, AHandleOfAClassWrittenWithItsPackageNamesTheClassesMembers) {
  const testing::Files packages = {
      {"pk.sv", "package p; class c; int m; endclass endpackage\npackage k; int m; endpackage\n"}};
  const WorkspaceIndex index = testing::build(packages);
  const auto a =
      vlog_semantic::testing::analyse("module tb; initial begin p::c r = new; r.m = 1; end endmodule\n");
  EXPECT_EQ(targets(a.sem, resolve_external(a.sem.references, index)),
            "p: single 0:package\n"
            "c: single 0:class\n"
            "r: none\n"
            "m: single 0:variable\n")
      << dump::semantics(a.sem);
  const auto start_of = [&](const ExternalTarget& t) {
    const auto* one = std::get_if<target::Single>(&t);
    return one == nullptr ? std::string::npos : std::size_t{one->def.name_range.start};
  };
  const std::string_view text = packages[0].second;
  const std::vector<Path> in_class = {{"p::c::m", true}};
  EXPECT_EQ(start_of(follow_paths(index, "m", in_class)), text.find("m;"));
  const std::vector<Path> in_package = {{"k::m", true}};
  EXPECT_EQ(start_of(follow_paths(index, "m", in_package)), text.rfind("m;"));
}

TEST(ResolveExternal, InheritedPathsStoreOnlyWhatIsFound) {
  const WorkspaceIndex index = testing::build({{"lib.sv", "package q; int w; endpackage"}});
  const auto a = vlog_semantic::testing::analyse(
      "import q::*;\nclass D extends B; function void f(); w = 1; u = 2; endfunction endclass\n");
  const ExternalResolutions ext = resolve_external(a.sem.references, index);
  const std::string shown = targets(a.sem, ext);
  EXPECT_NE(shown.find("w: single 0:variable\n"), std::string::npos) << shown << dump::semantics(a.sem);
  EXPECT_NE(shown.find("u: none\n"), std::string::npos) << shown << dump::semantics(a.sem);
}

// A name the base declares is that member, before any name outside the
// class; one it does not declare is what it is outside.
TEST(ResolveExternal, InheritedNamesAreMembersOfTheBaseFirst) {
  const WorkspaceIndex index = testing::build(
      {{"lib.sv", "package q; int w; int n; endpackage"}, {"b.sv", "class B; int n; endclass"}});
  const auto a = vlog_semantic::testing::analyse(
      "import q::*;\nclass D extends B; function void f(); w = 1; n = 2; this.n = 3; endfunction endclass\n");
  EXPECT_EQ(targets(a.sem, resolve_external(a.sem.references, index)),
            "q: single 1:package\n"
            "B: single 0:class\n"
            "w: single 1:variable\n"
            "n: single 0:variable\n"
            "n: single 0:variable\n")
      << dump::semantics(a.sem);
}

// What definition_of answers, shown as "local NAME" or "external DEFS".
std::string site_at(const ExternalResolutions& ext, const Semantics& sem, std::uint32_t offset) {
  const auto site = ext.definition_of(sem, offset);
  if (!site) return "none";
  return std::visit(support::overloaded{
                        [](const site::Local& l) { return "local " + l.symbol->name; },
                        [](const site::External& e) {
                          std::string out = "external";
                          for (const Def& d : e.defs) out += " " + def_text(d);
                          return out;
                        },
                    },
                    *site);
}

TEST(DefinitionOf, ReferencesDeclarationsAndGaps) {
  const WorkspaceIndex index = testing::build(kLibrary);
  const auto a = vlog_semantic::testing::analyse(kTop);
  const ExternalResolutions ext = resolve_external(a.sem.references, index);
  const std::string text = kTop;
  auto at = [&](std::string_view needle, std::size_t nth = 0) {
    std::size_t pos = text.find(needle);
    while (nth-- > 0) pos = text.find(needle, pos + 1);
    return static_cast<std::uint32_t>(pos);
  };
  struct Case {
    std::uint32_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {at("foo u"), "external 0:module"},
      {at("foo u") + 2, "external 0:module"},
      {at(".a(") + 1, "external 0:port"},
      {at("dup d"), "external 1:module 2:module"},
      {at("top"), "local top"},      // a declaration's name
      {at(" u ") + 1, "local u"},    // an instance name
      {at("y = y") + 4, "local y"},  // a local reference
      {at("z +"), "none"},           // missing, and no declaration there
      {at("Base"), "none"},          // missing base class
      {at("import"), "none"},        // no name at all
      {static_cast<std::uint32_t>(text.size()), "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(site_at(ext, a.sem, c.offset), c.expected)
        << "offset " << c.offset << ": " << text.substr(c.offset, 8);
  }
}

TEST(DefinitionOf, OnlyTheFirstReferenceAtTheOffsetCountsAndEmptyRangesNone) {
  // A model made by hand: a declaration "s" at 0..1, an empty-range reference
  // and two overlapping references at 4..8.
  Semantics sem;
  sem.scopes.resize(1);
  sem.symbols.push_back(model::Symbol{"s", model::SymbolKind::Module, model::kRootScope, {0, 1}, {0, 1}, {}});
  sem.symbols.push_back(model::Symbol{"t", model::SymbolKind::Net, model::kRootScope, {4, 6}, {4, 6}, {}});
  sem.references.push_back({"e", model::resolution::Paths{{{"e", false}}}, {0, 0}, model::kRootScope});
  sem.references.push_back({"m", model::resolution::Paths{{{"m", false}}}, {4, 8}, model::kRootScope});
  sem.references.push_back({"s", model::resolution::Local{model::SymbolId{0}}, {4, 8}, model::kRootScope});
  const WorkspaceIndex index = testing::build({{"e.sv", "module e; endmodule"}});
  const ExternalResolutions ext = resolve_external(sem.references, index);
  ASSERT_NE(ext.get(model::ReferenceId{0}), nullptr);
  EXPECT_EQ(describe(*ext.get(model::ReferenceId{0})), "single 0:module");
  EXPECT_EQ(site_at(ext, sem, 0), "local s");  // the empty reference at 0 never holds an offset
  EXPECT_EQ(site_at(ext, sem, 5), "local t");  // the first reference (missing) falls to the declaration
  EXPECT_EQ(site_at(ext, sem, 7), "none");     // ... not to the second reference
  EXPECT_EQ(ext.get(model::ReferenceId{2}), nullptr);
}

}  // namespace external_test
}  // namespace vlog_semantic::workspace
