// Name resolution over scope trees built directly, for constructs (packages,
// classes) whose cases do not depend on how they are written.

#include "vlog_semantic/resolve.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "vlog_semantic/bind.h"
#include "vlog_semantic/dump.h"

namespace vlog_semantic::resolve {
namespace resolve_test {

using model::ScopeKind;
using model::SymbolKind;

// A scope tree under construction, with a short way to declare and open.
struct Tree {
  bind::Binder b{std::vector<model::Scope>(1), ""};

  model::SymbolId decl(ScopeId s, std::string_view name, SymbolKind kind) {
    return *b.declare(s, name, kind, {}, {});
  }
  ScopeId open(ScopeId parent, ScopeKind kind, std::string_view name = "",
               SymbolKind sk = SymbolKind::Block) {
    const ScopeId s = b.new_scope(kind, parent, {});
    if (!name.empty()) b.link(decl(parent, name, sk), s);
    return s;
  }
  void import(ScopeId s, std::string package, std::optional<std::string> item,
              std::optional<ScopeId> package_scope = std::nullopt) {
    b.scopes[model::index(s)].imports.push_back({std::move(package), std::move(item), {}, package_scope});
  }
  // The lookup with each name's own paths, which the one with the paths
  // its scope's open names share must read the same.
  std::string lex(ScopeId s, std::string_view n, bool bare = false) const {
    const std::string own = dump::resolution(lexical(b.scopes, s, n, bare), n);
    const OpenPaths open(b.scopes);
    EXPECT_EQ(dump::resolution(lexical(b.scopes, s, n, bare, &open), n), own)
        << n << " in " << model::index(s);
    return own;
  }
  std::string head(ScopeId s, std::string_view n) const {
    const std::string own = dump::resolution(path_head(b.scopes, b.symbols, s, n), n);
    const OpenPaths open(b.scopes);
    EXPECT_EQ(dump::resolution(path_head(b.scopes, b.symbols, s, n, &open), n), own)
        << n << " in " << model::index(s);
    return own;
  }
};

constexpr ScopeId kRoot = model::kRootScope;

TEST(Resolve, ImportsOfPackagesInAndOutsideTheFile) {
  Tree t;
  const ScopeId p = t.open(kRoot, ScopeKind::Package, "p", SymbolKind::Package);
  const auto x = t.decl(p, "x", SymbolKind::Variable);
  const ScopeId m = t.open(kRoot, ScopeKind::Module, "m", SymbolKind::Module);
  t.import(m, "p", std::nullopt, p);
  EXPECT_EQ(t.lex(m, "x"), fmt::format("local {}", model::index(x)));
  EXPECT_EQ(t.lex(m, "y"), "unresolved");
  EXPECT_EQ(dump::resolution(named_at_file_scope(t.b.scopes, t.b.symbols, "p", SymbolKind::Package)),
            "local 0");
  EXPECT_EQ(dump::resolution(named_at_file_scope(t.b.scopes, t.b.symbols, "m", SymbolKind::Package)),
            "paths [m]");

  Tree u;  // the same module, its packages elsewhere
  const ScopeId m2 = u.open(kRoot, ScopeKind::Module, "m", SymbolKind::Module);
  u.import(m2, "p", "x");
  u.import(m2, "q", std::nullopt);
  u.import(m2, "p", std::nullopt);
  u.import(m2, "q", std::nullopt);  // repeated: one candidate
  EXPECT_EQ(u.lex(m2, "x"), "paths [p::x, q::*, p::*]");
  EXPECT_EQ(u.lex(m2, "z"), "paths [q::*, p::*]");
  EXPECT_EQ(u.lex(m2, "z", true), "paths [q::*, p::*, z]");
}

TEST(Resolve, PrecedenceOfDeclarationsAndImports) {
  Tree t;
  const ScopeId p = t.open(kRoot, ScopeKind::Package, "p", SymbolKind::Package);
  const auto px = t.decl(p, "x", SymbolKind::Variable);
  const ScopeId m = t.open(kRoot, ScopeKind::Module, "m", SymbolKind::Module);
  t.import(m, "p", std::nullopt, p);
  const auto mx = t.decl(m, "x", SymbolKind::Net);
  const ScopeId inner = t.open(m, ScopeKind::Block);
  const ScopeId other = t.open(m, ScopeKind::Block);
  t.import(inner, "p", "x", p);
  t.import(other, "elsewhere", "x");
  EXPECT_EQ(t.lex(m, "x"), fmt::format("local {}", model::index(mx)));      // the module's own wins
  EXPECT_EQ(t.lex(inner, "x"), fmt::format("local {}", model::index(px)));  // an inner import wins
  EXPECT_EQ(t.lex(other, "x"), fmt::format("local {}", model::index(mx)));  // a candidate only
  // An explicit import of another name, and a package lacking the name, pass.
  t.import(other, "p", "w", p);
  t.import(other, "p", std::nullopt, p);
  EXPECT_EQ(t.lex(other, "v"), "unresolved");
}

TEST(Resolve, ClassMembersThisAndSuper) {
  Tree t;
  const ScopeId m = t.open(kRoot, ScopeKind::Module, "m", SymbolKind::Module);
  t.import(m, "q", std::nullopt);
  const ScopeId c = t.open(m, ScopeKind::Class, "C", SymbolKind::Class);
  t.b.scopes[model::index(c)].base = "B";
  const auto w = t.decl(c, "w", SymbolKind::Variable);
  const ScopeId method = t.open(c, ScopeKind::Function, "f", SymbolKind::Function);
  const ScopeId plain = t.open(m, ScopeKind::Class, "D", SymbolKind::Class);

  EXPECT_EQ(t.lex(method, "v"), "inherited \"B\" [q::*]");
  EXPECT_EQ(t.lex(method, "T", true), "inherited \"B\" [q::*, T]");
  EXPECT_EQ(dump::resolution(this_member(t.b.scopes, method, "v")), "inherited \"B\" []");
  EXPECT_EQ(dump::resolution(this_member(t.b.scopes, method, "w")), fmt::format("local {}", model::index(w)));
  EXPECT_EQ(dump::resolution(super_member(t.b.scopes, method)), "inherited \"B\" []");
  EXPECT_EQ(dump::resolution(this_member(t.b.scopes, m, "v")), "unresolved");
  EXPECT_EQ(dump::resolution(this_member(t.b.scopes, plain, "v")), "unresolved");
  EXPECT_EQ(dump::resolution(super_member(t.b.scopes, plain)), "unresolved");
  EXPECT_EQ(t.lex(plain, "v"), "paths [q::*]");  // a class without base is passed over
  // A name of the module is what it means only when no base declares it.
  const auto x = t.decl(m, "x", SymbolKind::Variable);
  EXPECT_EQ(t.lex(method, "x"), fmt::format("inherited \"B\" [] outer {}", model::index(x)));
  EXPECT_EQ(t.lex(plain, "x"), fmt::format("local {}", model::index(x)));
}

TEST(Resolve, ScopedNamesAndPathHeads) {
  Tree t;
  const ScopeId pkg = t.open(kRoot, ScopeKind::Package, "pkg", SymbolKind::Package);
  const auto pt = t.decl(pkg, "T", SymbolKind::Type);
  t.decl(kRoot, "td", SymbolKind::Type);
  t.decl(kRoot, "var", SymbolKind::Variable);
  const ScopeId c = t.open(kRoot, ScopeKind::Class, "C", SymbolKind::Class);
  t.b.scopes[model::index(c)].base = "B";
  const ScopeId m = t.open(kRoot, ScopeKind::Module, "m", SymbolKind::Module);
  t.import(m, "q", std::nullopt);
  auto sc = [&](std::string_view prefix, std::string_view n) {
    return dump::resolution(scoped(t.b.scopes, t.b.symbols, m, prefix, n));
  };
  auto head = [&](std::string_view n) { return t.head(m, n); };
  EXPECT_EQ(sc("pkg", "T"), fmt::format("local {}", model::index(pt)));
  EXPECT_EQ(sc("pkg", "U"), "unresolved");
  EXPECT_EQ(sc("other", "T"), "paths [other::T]");
  EXPECT_EQ(sc("td", "T"), "paths [td::T]");
  EXPECT_EQ(sc("var", "T"), "paths [var::T]");  // neither package, class nor type
  EXPECT_EQ(sc("C", "x"), "inherited \"B\" []");
  EXPECT_EQ(head("pkg"), "local 0");
  EXPECT_EQ(head("C"), fmt::format("local {}", model::index(*t.b.scopes[model::index(c)].owner)));
  EXPECT_EQ(head("var"), "paths [q::*, var]");  // a variable is no path head
  EXPECT_EQ(head("none"), "paths [q::*, none]");
}

// Every lookup of a tree mixing imports of packages inside and outside the
// file, items, exports, repeated packages and classes with and without
// bases: a name that meets only open imports shares its scope's paths,
// and each lookup reads as the one with the name's own paths (Tree::lex).
TEST(Resolve, OpenNamesShareTheirScopesPathsAndReadTheSame) {
  Tree t;
  t.import(kRoot, "r", std::nullopt);
  const ScopeId p = t.open(kRoot, ScopeKind::Package, "p", SymbolKind::Package);
  t.decl(p, "x", SymbolKind::Variable);
  t.b.scopes[model::index(p)].exports.push_back({"e", std::nullopt, {}, std::nullopt});
  const ScopeId s = t.open(kRoot, ScopeKind::Package, "s", SymbolKind::Package);
  t.decl(s, "y", SymbolKind::Type);
  const ScopeId m = t.open(kRoot, ScopeKind::Module, "m", SymbolKind::Module);
  t.import(m, "q", std::nullopt);
  t.import(m, "s", std::nullopt, s);
  t.import(m, "t", "z");
  t.import(m, "r", std::nullopt);
  const ScopeId c = t.open(m, ScopeKind::Class, "C", SymbolKind::Class);
  t.b.scopes[model::index(c)].base = "B";
  t.import(c, "u", std::nullopt);
  const ScopeId f = t.open(c, ScopeKind::Function, "f", SymbolKind::Function);
  t.import(f, "q", std::nullopt);
  t.import(f, "v", std::nullopt);
  const ScopeId block = t.open(f, ScopeKind::Block);
  const ScopeId inner = t.open(block, ScopeKind::Class, "D", SymbolKind::Class);
  t.b.scopes[model::index(inner)].base = "E";
  const ScopeId plain = t.open(m, ScopeKind::Class, "G", SymbolKind::Class);
  const ScopeId n = t.open(kRoot, ScopeKind::Module, "n", SymbolKind::Module);
  t.import(n, "p", std::nullopt, p);
  t.import(n, "w", std::nullopt);
  t.decl(m, "k", SymbolKind::Variable);

  for (const ScopeId at : {kRoot, p, s, m, c, f, block, inner, plain, n}) {
    for (const std::string_view name : {"x", "y", "z", "k", "C", "open"}) {
      t.lex(at, name);
      t.lex(at, name, true);
      t.head(at, name);
    }
  }
  EXPECT_EQ(t.lex(block, "open"), "inherited \"B\" [q::*, v::*, u::*, q::*, r::*]");
  EXPECT_EQ(t.lex(inner, "open", true), "inherited \"E\" [q::*, v::*, u::*, r::*, open]");
  EXPECT_EQ(t.lex(m, "z"), "paths [q::*, t::z, r::*]");
  EXPECT_EQ(t.lex(n, "open"), "paths [e::*, w::*, r::*]");

  // Two open names of one scope hold one list of paths, none of their own.
  const OpenPaths open(t.b.scopes);
  const auto a = lexical(t.b.scopes, plain, "a", false, &open);
  const auto b = lexical(t.b.scopes, plain, "b", true, &open);
  ASSERT_TRUE(std::holds_alternative<model::resolution::Paths>(a));
  ASSERT_TRUE(std::holds_alternative<model::resolution::Paths>(b));
  const auto& pa = std::get<model::resolution::Paths>(a);
  const auto& pb = std::get<model::resolution::Paths>(b);
  EXPECT_TRUE(pa.own.empty() && pb.own.empty());
  EXPECT_NE(pa.shared, nullptr);
  EXPECT_EQ(pa.shared, pb.shared);
  EXPECT_EQ(pa.shared, open.walk(m));
}

TEST(Resolve, PortsOfModulesInAndOutsideTheFile) {
  Tree t;
  const ScopeId a = t.open(kRoot, ScopeKind::Module, "a", SymbolKind::Module);
  const auto port = t.decl(a, "a", SymbolKind::Port);
  t.decl(kRoot, "v", SymbolKind::Variable);
  auto look = [&](std::string_view module, std::string_view n) {
    return dump::resolution(resolve::port(t.b.scopes, t.b.symbols, module, n));
  };
  EXPECT_EQ(look("a", "a"), fmt::format("local {}", model::index(port)));  // the port, not the module
  EXPECT_EQ(look("a", "b"), "unresolved");
  EXPECT_EQ(look("foo", "a"), "paths [member:foo]");
  EXPECT_EQ(look("v", "a"), "paths [member:v]");
}

}  // namespace resolve_test
}  // namespace vlog_semantic::resolve
