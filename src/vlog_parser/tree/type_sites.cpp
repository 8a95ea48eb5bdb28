// Where declarations write their types, found by walking the tree.

#include "vlog_parser/tree/type_sites.h"

#include <algorithm>
#include <initializer_list>
#include <variant>

#include "support/overloaded.h"
#include "vlog_parser/lexer/span_holds.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_parser::type_sites {

using span::holds;
using span::TextRange;

namespace {

// No type text means no site. The max keeps the range from running backwards: start 40 with end 30
// gives the empty range 40 to 40.
std::optional<Site> written(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (text.empty()) return std::nullopt;
  return Site{text, {start, std::max(start, end)}};
}

// A declaration's site: from its start to its first declarator.
std::optional<Site> declaration(const ast::DataType& type, ast::List<ast::Declarator> declarators,
                                TextRange whole) {
  // The range covers everything before the first declared name, dimensions included, while the
  // text is the type name alone. For `logic [3:0] a, b;` starting at 10, the text is `logic` and
  // the range runs from 10 to 22, where `a` starts. Without declarators it runs to the end of the
  // whole declaration.
  const std::uint32_t end = declarators.empty() ? whole.end : declarators.front().range.start;
  return written(type.name, whole.start, end);
}

// The first entry of a port or argument list that holds the offset decides.
template <typename Entry>
std::optional<Site> list_site(ast::List<Entry> entries, std::uint32_t offset) {
  for (const Entry& e : entries) {
    if (!holds(e.range, offset)) continue;
    // Returns even when the entry names no type, so later entries of the list are not tried.
    return written(e.data_type.name, e.range.start, e.name_range.start);
  }
  return std::nullopt;
}

std::optional<Site> gen_if_site(const ast::GenIf& g, std::uint32_t offset) {
  std::optional<Site> found;
  ast::for_each_branch(g, [&](const ast::GenBlock& block) {
    // The ladder walk cannot be stopped early, so once a site is found this test turns the
    // remaining blocks into no-ops. An offset in a condition lies in no block and leaves `found`
    // empty.
    if (!found && holds(block.range, offset)) found = site_at(block.items, offset);
  });
  return found;
}

// The arguments are evaluated before the call, so each search has already run; their order decides
// only which result wins.
std::optional<Site> first_of(std::initializer_list<std::optional<Site>> sites) {
  for (const auto& s : sites) {
    if (s) return s;
  }
  return std::nullopt;
}

// Expects the caller to have checked that the item's range holds the offset. The declaration arms
// do not test it again, so an offset anywhere in the item, even on its second declarator, gives
// the site of its type.
std::optional<Site> item_site(const ast::Item& item, std::uint32_t offset) {
  // Overload resolution prefers an arm that names the kind exactly, so this generic one takes only
  // the kinds without an arm. The return type is spelled out because a bare std::nullopt would be
  // deduced as std::nullopt_t.
  const auto none = [](const auto&) -> std::optional<Site> { return std::nullopt; };
  // Needs no range test of its own, because stmt_site rejects a statement that does not hold the
  // offset.
  const auto stmts = [&](ast::List<ast::Stmt> body) -> std::optional<Site> {
    for (const ast::Stmt& s : body) {
      if (auto found = stmt_site(s, offset)) return found;
    }
    return std::nullopt;
  };
  return ast::visit(support::overloaded{
                        [&](const ast::item::Module& m) -> std::optional<Site> {
                          if (m.params) {
                            // A miss here must not end the search, as the offset may still lie in
                            // the ports or the body.
                            if (auto s = list_site(*m.params, offset)) return s;
                          }
                          if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&m.ports)) {
                            if (auto s = list_site(ansi->ports, offset)) return s;
                          }
                          return site_at(m.items, offset);
                        },
                        [&](const ast::item::Package& p) { return site_at(p.items, offset); },
                        [&](const ast::item::Typedef& t) -> std::optional<Site> {
                          const auto* plain = std::get_if<ast::typedef_kind::Type>(&t.decl.kind);
                          if (plain == nullptr) return std::nullopt;
                          // The range begins at the item, so it takes in the keyword: `typedef
                          // foo_t bar_t;` at 0 gives the text `foo_t` and the range 0 to 14, where
                          // the new name starts.
                          return written(plain->type.name, item.range.start, t.decl.name_range.start);
                        },
                        [&](const ast::item::ParamDecl& d) {
                          return declaration(d.decl.data_type, d.decl.declarators, item.range);
                        },
                        [&](const ast::item::DataDecl& d) {
                          return declaration(d.decl.data_type, d.decl.declarators, item.range);
                        },
                        [&](const ast::item::PortDecl& d) {
                          return declaration(d.decl.data_type, d.decl.declarators, item.range);
                        },
                        [&](const ast::item::Always& a) { return stmt_site(*a.stmt, offset); },
                        [&](const ast::item::Initial& a) { return stmt_site(*a.stmt, offset); },
                        [&](const ast::item::Final& a) { return stmt_site(*a.stmt, offset); },
                        [&](const ast::item::Instantiation& i) -> std::optional<Site> {
                          // The module name plays the part of the type here, and the range reaches
                          // to the first instance, so whatever stands between them belongs to the
                          // site.
                          const std::uint32_t end = i.inst.instances.empty()
                                                        ? item.range.end
                                                        : i.inst.instances.front().range.start;
                          return written(i.inst.module, item.range.start, end);
                        },
                        [&](const ast::item::Generate& g) { return site_at(g.items, offset); },
                        [&](const ast::item::GenIf& g) { return gen_if_site(g.gen_if, offset); },
                        [&](const ast::item::GenFor& g) -> std::optional<Site> {
                          // An offset in the loop header is inside the item but outside the body,
                          // and has no site.
                          if (!holds(g.body.range, offset)) return std::nullopt;
                          return site_at(g.body.items, offset);
                        },
                        [&](const ast::item::GenCase& g) -> std::optional<Site> {
                          for (const ast::GenCaseItem& c : g.items) {
                            if (!holds(c.range, offset)) continue;
                            if (auto s = site_at(c.body.items, offset)) return s;
                          }
                          return std::nullopt;
                        },
                        [&](const ast::item::Function& f) {
                          // Formal arguments are searched ahead of the body, and win if both give
                          // a site.
                          return first_of({list_site(f.sub.ports, offset), stmts(f.sub.body)});
                        },
                        [&](const ast::item::Task& t) {
                          return first_of({list_site(t.sub.ports, offset), stmts(t.sub.body)});
                        },
                        [&](const ast::item::Class& c) -> std::optional<Site> {
                          if (c.params) {
                            if (auto s = list_site(*c.params, offset)) return s;
                          }
                          return site_at(c.items, offset);
                        },
                        none,
                    },
                    item.kind);
}

}  // namespace

// Recurses together with item_site, one level for each nested container: an offset on a variable
// in a function of a module passes through the module's items, then the function's body, then
// stmt_site. An item that holds the offset but yields no site does not end the loop.
std::optional<Site> site_at(ast::List<ast::Item> items, std::uint32_t offset) {
  for (const ast::Item& item : items) {
    if (!holds(item.range, offset)) continue;
    if (auto s = item_site(item, offset)) return s;
  }
  return std::nullopt;
}

// Checks the range itself, unlike item_site, so callers may pass any statement. The declaration
// arms below rely on this check and answer for every offset within their statement.
std::optional<Site> stmt_site(const ast::Stmt& stmt, std::uint32_t offset) {
  if (!holds(stmt.range, offset)) return std::nullopt;
  // Accepts null, so optional children such as the statement after a timing control or a wait need
  // no test in their arms.
  const auto in = [&](const ast::Stmt* s) -> std::optional<Site> {
    return s == nullptr ? std::nullopt : stmt_site(*s, offset);
  };
  const auto each = [&](ast::List<ast::Stmt> list) -> std::optional<Site> {
    for (const ast::Stmt& s : list) {
      if (auto found = stmt_site(s, offset)) return found;
    }
    return std::nullopt;
  };
  const auto items = [&](ast::List<ast::CaseItem> list) -> std::optional<Site> {
    for (const ast::CaseItem& c : list) {
      // Only the bodies are searched; an offset in a label is in no body and finds nothing.
      if (auto found = in(c.body)) return found;
    }
    return std::nullopt;
  };
  return ast::visit(support::overloaded{
                        [&](const ast::stmt::Block& b) { return each(b.stmts); },
                        [&](const ast::stmt::Fork& f) { return each(f.stmts); },
                        [&](const ast::stmt::If& i) {
                          std::optional<Site> found;
                          // Visits the branches of the whole else-if ladder in a loop, so its
                          // length adds no recursion depth. The first site found is kept, and
                          // later branches are skipped by the test on `found`.
                          ast::for_each_if_branch(i, [&](const ast::Stmt& branch) {
                            if (!found) found = in(&branch);
                          });
                          return found;
                        },
                        [&](const ast::stmt::Case& c) { return items(c.items); },
                        [&](const ast::stmt::RandCase& c) { return items(c.items); },
                        [&](const ast::stmt::For& l) { return in(l.body); },
                        [&](const ast::stmt::While& l) { return in(l.body); },
                        [&](const ast::stmt::DoWhile& l) { return in(l.body); },
                        [&](const ast::stmt::Repeat& l) { return in(l.body); },
                        [&](const ast::stmt::Forever& l) { return in(l.body); },
                        [&](const ast::stmt::Foreach& l) { return in(l.body); },
                        [&](const ast::stmt::Labeled& l) { return in(l.stmt); },
                        [&](const ast::stmt::Timed& t) { return in(t.stmt); },
                        [&](const ast::stmt::Wait& w) { return in(w.stmt); },
                        [&](const ast::stmt::DataDecl& d) {
                          return declaration(d.decl.data_type, d.decl.declarators, stmt.range);
                        },
                        [&](const ast::stmt::ParamDecl& d) {
                          return declaration(d.decl.data_type, d.decl.declarators, stmt.range);
                        },
                        [&](const ast::stmt::PortDecl& d) {
                          return declaration(d.decl.data_type, d.decl.declarators, stmt.range);
                        },
                        [&](const ast::stmt::ImmediateAssertion& a) {
                          // Either action may be absent, which `in` turns into no site.
                          return first_of({in(a.pass), in(a.fail)});
                        },
                        [](const auto&) -> std::optional<Site> { return std::nullopt; },
                    },
                    stmt.kind);
}

}  // namespace vlog_parser::type_sites
