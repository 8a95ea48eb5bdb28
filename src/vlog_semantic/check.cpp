/*
 * Walks a finished model and stops at the first rule it breaks, returning a message, or an empty
 * string when none is broken. Scopes are checked first, then symbols, references, the typed and
 * prefix links, and last the index of references by symbol. The order matters: the visibility test
 * for references follows parent, home and owner ids without testing them, relying on the earlier
 * passes. Each check returns its own text, and the loops over scopes, symbols and references put
 * the kind and index in front.
 */
#include "vlog_semantic/check.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "support/overloaded.h"

namespace vlog_semantic {

namespace {

using model::ScopeId;
using model::SymbolId;
using model::TextRange;

// Keeps a reference to the model, which must outlive the checker; check_invariants uses it within
// a single expression.
class Checker {
 public:
  Checker(const Semantics& s, std::string_view text) : s_(s), text_size_(text.size()) {}

  std::string run() {
    if (s_.scopes.empty()) return "no root scope";
    for (std::uint32_t i = 0; i < s_.scopes.size(); ++i) {
      if (auto e = scope(i); !e.empty()) return fmt::format("scope {}: {}", i, e);
    }
    for (std::uint32_t i = 0; i < s_.symbols.size(); ++i) {
      if (auto e = symbol(i); !e.empty()) return fmt::format("symbol {}: {}", i, e);
    }
    for (std::uint32_t i = 0; i < s_.references.size(); ++i) {
      if (auto e = reference(i); !e.empty()) return fmt::format("reference {}: {}", i, e);
    }
    if (auto e = links(); !e.empty()) return e;
    return by_symbol();
  }

 private:
  bool scope_ok(ScopeId id) const { return model::index(id) < s_.scopes.size(); }
  bool symbol_ok(SymbolId id) const { return model::index(id) < s_.symbols.size(); }
  // An end equal to the text size is allowed, and so is an empty range. In a text of 10
  // characters, 10 to 10 passes and 9 to 11 fails.
  bool range_ok(TextRange r) const { return r.start <= r.end && r.end <= text_size_; }

  std::string scope(std::uint32_t i) const {
    const model::Scope& sc = s_.scopes[i];
    if (!range_ok(sc.range)) return "range outside the text";
    if (i == 0) {
      if (sc.kind != model::ScopeKind::Root || sc.parent || sc.owner) return "root is not a bare root scope";
    } else {
      // A parent must have a smaller index than its child: scope 5 may hang under 3, but not under
      // 5 or 7. This rules out cycles, so the walk up the parents in visible() ends.
      if (!sc.parent || model::index(*sc.parent) >= i) return "parent missing or not older";
      const auto& siblings = s_.scope(*sc.parent).children;
      // Exactly one entry is asked for, so a child listed twice fails as well as one left out. The
      // loop below checks the same edge from the parent's side.
      if (std::count(siblings.begin(), siblings.end(), ScopeId{i}) != 1)
        return "not once among its parent's children";
    }
    for (ScopeId c : sc.children) {
      if (!scope_ok(c) || s_.scope(c).parent != ScopeId{i}) return "child with another parent";
    }
    if (sc.base && sc.kind != model::ScopeKind::Class) return "base on a scope that is no class";
    // A name in the table is either declared here or a restated argument. For a method defined
    // outside its class with a prototype argument `a` and a local `b`, the table holds 2 names,
    // the symbol list 1 and restated() gives 1.
    if (sc.names.size() != sc.symbols.size() + restated(sc, i)) return "name table and symbol list differ";
    for (SymbolId sym : sc.symbols) {
      if (!symbol_ok(sym)) return "symbol id out of range";
      const model::Symbol& y = s_.symbol(sym);
      // Lookup must give back this very symbol, so two symbols of one name cannot both pass.
      // Together with the count above, this leaves no unexplained name in the table.
      if (y.scope != ScopeId{i} || sc.find(y.name) != sym)
        return fmt::format("symbol {} not entered", model::index(sym));
    }
    for (const auto* list : {&sc.imports, &sc.exports}) {
      for (const model::Import& im : *list) {
        if (!range_ok(im.range)) return "import range outside the text";
        if (im.package_scope && !scope_ok(*im.package_scope)) return "import scope out of range";
      }
    }
    return owner(sc, i);
  }

  // The prototype's arguments that the names of a method defined out of its
  // class body name: its restated arguments, declared in the prototype only.
  std::size_t restated(const model::Scope& sc, std::uint32_t i) const {
    // The owner is tested here because owner() runs at the end of scope(), after this count. A bad
    // id gives 0 and is reported there.
    if (!sc.owner || !symbol_ok(*sc.owner)) return 0;
    const std::optional<ScopeId> own = s_.symbol(*sc.owner).body;
    // In an ordinary body the owner's body is this same scope, so nothing is restated.
    if (!own || *own == ScopeId{i} || !scope_ok(*own)) return 0;
    const auto& arguments = s_.scope(*own).symbols;
    return static_cast<std::size_t>(std::count_if(arguments.begin(), arguments.end(), [&](SymbolId a) {
      return symbol_ok(a) && sc.find(s_.symbol(a).name) == a;
    }));
  }

  // A body's owner is its symbol, except a method defined out of its class
  // body, whose scope belongs to the symbol already declared under its name
  // (normally the prototype).
  std::string owner(const model::Scope& sc, std::uint32_t i) const {
    if (!sc.owner) return "";
    if (!symbol_ok(*sc.owner)) return "owner out of range";
    const model::Symbol& y = s_.symbol(*sc.owner);
    if (y.body == ScopeId{i}) return "";
    const bool method = sc.kind == model::ScopeKind::Function || sc.kind == model::ScopeKind::Task;
    // The parent must be the scope that declares the owner, which is how bind_out_of_body places
    // such a body beside the prototype.
    if (!method || !sc.parent || y.scope != *sc.parent) return "owner's body is another scope";
    return "";
  }

  std::string symbol(std::uint32_t i) const {
    const model::Symbol& y = s_.symbols[i];
    if (y.name.empty()) return "empty name";
    if (!scope_ok(y.scope)) return "scope out of range";
    if (!range_ok(y.name_range) || !range_ok(y.range)) return "range outside the text";
    // The counterpart of owner(): a symbol's body must name that symbol as its owner, so the two
    // links cannot disagree.
    if (y.body && (!scope_ok(*y.body) || s_.scope(*y.body).owner != SymbolId{i}))
      return "body not owned by it";
    return "";
  }

  // A symbol is visible from a scope when declared in it or around it, or as
  // a member of a module, package or class (reached through `::`, imports,
  // port connections, `this` and `super`), of a struct (a type's, or one
  // written out as a member's or a data declaration's type), of a generate
  // block or of a subroutine (reached through `.` and named arguments).
  bool visible(SymbolId sym, ScopeId from) const {
    // Asks whether some route to the symbol can exist, not whether this use took it.
    const ScopeId home = s_.symbol(sym).scope;
    for (std::optional<ScopeId> s = from; s; s = s_.scope(*s).parent) {
      if (*s == home) return true;
    }
    const auto& owner = s_.scope(home).owner;
    // A scope without an owner, such as that of an unlabelled block, offers no name to go through,
    // so its symbols are visible from inside it alone.
    if (!owner) return false;
    const model::SymbolKind k = s_.symbol(*owner).kind;
    using model::SymbolKind;
    // Tested before the owner's kind, because a struct written out in a data declaration may
    // belong to a variable, a kind the list below does not hold.
    if (s_.scope(home).kind == model::ScopeKind::Struct) return true;
    return k == SymbolKind::Module || k == SymbolKind::Package || k == SymbolKind::Class ||
           k == SymbolKind::Type || k == SymbolKind::Block || k == SymbolKind::Function ||
           k == SymbolKind::Task;
  }

  std::string reference(std::uint32_t i) const {
    const model::Reference& r = s_.references[i];
    if (r.name.empty()) return "empty name";
    if (!scope_ok(r.scope)) return "scope out of range";
    if (!range_ok(r.range)) return "range outside the text";
    // Other resolutions hold no symbol to test here, so they pass once name, scope and range are
    // in order.
    if (const auto* local = std::get_if<model::resolution::Local>(&r.resolution)) {
      if (!symbol_ok(local->symbol)) return "symbol out of range";
      if (!visible(local->symbol, r.scope)) return "symbol not visible from the use";
    }
    return "";
  }

  // The written types and members' prefixes name kept references, one
  // entry per symbol or member, in order; a prefix comes before its member.
  std::string links() const {
    for (std::size_t k = 0; k < s_.typed.size(); ++k) {
      const auto& [sym, use] = s_.typed[k];
      if (!symbol_ok(sym) || model::index(use) >= s_.references.size()) return "typed: out of range";
      // Strictly ascending, so a symbol with two entries fails too.
      if (k > 0 && s_.typed[k - 1].first >= sym) return "typed: not ascending";
    }
    for (std::size_t k = 0; k < s_.prefixes.size(); ++k) {
      const auto& [member, prefix] = s_.prefixes[k];
      if (model::index(member) >= s_.references.size()) return "prefixes: out of range";
      if (prefix >= member) return "prefixes: a prefix after its member";
      if (k > 0 && s_.prefixes[k - 1].first >= member) return "prefixes: not ascending";
    }
    return "";
  }

  std::string by_symbol() const {
    std::size_t listed = 0;
    // The index may cover fewer symbols than the model has. Those beyond its end then count as
    // having no uses, which the total below confirms.
    if (s_.references_by_symbol.symbols() > s_.symbols.size())
      return "references_by_symbol: symbol out of range";
    for (std::uint32_t s = 0; s < s_.references_by_symbol.symbols(); ++s) {
      const model::SymbolId sym{s};
      const std::span<const std::uint32_t> refs = s_.references_by_symbol.of(sym);
      for (std::size_t k = 0; k < refs.size(); ++k) {
        if (refs[k] >= s_.references.size()) return "references_by_symbol: reference out of range";
        if (k > 0 && refs[k] <= refs[k - 1]) return "references_by_symbol: not ascending";
        const auto* local = std::get_if<model::resolution::Local>(&s_.references[refs[k]].resolution);
        if (local == nullptr || local->symbol != sym) return "references_by_symbol: not a Local use of it";
      }
      listed += refs.size();
    }
    const auto locals =
        std::count_if(s_.references.begin(), s_.references.end(), [](const model::Reference& r) {
          return std::holds_alternative<model::resolution::Local>(r.resolution);
        });
    // The loop has shown that each listed entry is a Local use of its symbol and appears once.
    // Equal totals therefore mean that none is missing: with 3 Local uses and 2 listed, the check
    // fails here.
    if (listed != static_cast<std::size_t>(locals)) return "references_by_symbol misses Local uses";
    return "";
  }

  const Semantics& s_;
  // Ranges are compared with the size alone; the characters of the text are not read.
  std::size_t text_size_;
};

}  // namespace

std::string check_invariants(const Semantics& s, std::string_view text) { return Checker(s, text).run(); }

}  // namespace vlog_semantic
