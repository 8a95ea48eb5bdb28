// Members read through a handle whose class a pasted header declares.
//
// A file's analysis reads no header it pastes, so where a module imports a
// class `c` from a package and then pastes a header declaring its own `c`,
// the analysis reads `c h;` as the imported class and `h.m` as its member,
// while the compiler reads the header's. The handle's type name is looked up
// as any bare name is (hidden_by_pasted), through each typedef on the way
// to a class, then its members in the class it finds. The index lists a
// class's members under the class's name alone, so where two packages each
// declare a class of that name, the class the handle's type names through
// the index decides which of the members listed the use names.

#include <algorithm>
#include <variant>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;

namespace {

// The symbol the reference `ref` of `sem` resolves to within its file.
std::optional<model::SymbolId> local_symbol(const vlog_semantic::Semantics& sem, std::uint32_t ref) {
  if (ref >= sem.references.size()) return std::nullopt;
  const auto* local = std::get_if<model::resolution::Local>(&sem.references[ref].resolution);
  if (local == nullptr || model::index(local->symbol) >= sem.symbols.size()) return std::nullopt;
  return local->symbol;
}

// Whether the index lists several declarations for the reference `ref`.
bool several(const Analysis& a, std::uint32_t ref) {
  const vlog_semantic::workspace::ExternalTarget* t = a.externals.get(model::ReferenceId{ref});
  return t != nullptr && std::holds_alternative<vlog_semantic::workspace::target::Multiple>(*t);
}

// A chain of typedefs longer than any design writes is a cycle.
constexpr std::uint32_t kMostTypedefs = 64;

}  // namespace

std::optional<Scope::Declared> Scope::handle_member(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a) return std::nullopt;
  const auto prefix = a->semantics->prefix_of(model::ReferenceId{ref});
  if (!prefix) return std::nullopt;
  // The handle, as the scope reads its name: a header may declare it too.
  const std::uint32_t at = model::index(*prefix);
  const std::optional<Declared> hidden_handle = hidden_by_pasted(source, at);
  std::optional<Declared> handle = hidden_handle;
  if (!handle) {
    const auto symbol = local_symbol(*a->semantics, at);
    if (!symbol) return std::nullopt;
    handle = Declared(source, *symbol);
  }
  // The class its type names, looked up where the handle is declared, and
  // through each typedef on the way where that typedef is declared.
  bool hidden = hidden_handle.has_value();
  std::uint32_t file = handle->first;
  model::SymbolId typed = handle->second;
  std::uint32_t typedefs_met = 0;
  std::optional<Declared> cls;
  while (!cls) {
    const Analysis* h = analysis(file);
    if (!h) return std::nullopt;
    const auto type = h->semantics->type_of(typed);
    if (!type || ++typedefs_met > kMostTypedefs) return std::nullopt;
    const std::uint32_t type_ref = model::index(*type);
    std::optional<Declared> named = hidden_by_pasted(file, type_ref);
    hidden = hidden || named.has_value();
    if (!named) {
      // A class an imported package pastes, which the index does not read.
      if (const auto symbol = local_symbol(*h->semantics, type_ref)) {
        named = Declared(file, *symbol);
      } else {
        named = pasted_declaration(file, type_ref);
        // The class an import brings from a package that pastes it, where
        // the index lists the member under several classes of the name.
        if (!named && several(*a, ref)) {
          const model::Reference& type_name = h->semantics->references[type_ref];
          // A bare name may be brought by an import; `p::c` names p's.
          const auto* paths = std::get_if<model::resolution::Paths>(&type_name.resolution);
          if (paths == nullptr || paths->any(false))
            named = imported_pasted(file, type_name.scope, type_name.name);
          // A class another file declares, where the index lists the
          // member under several classes of the name: the one the type's
          // name leads to through the index (`p::c`, an import of `q`)
          // decides, as the index keeps no class's package with its members.
          if (!named) named = indexed_one(file, type_ref);
        }
        if (!named) return std::nullopt;
        hidden = true;
      }
    }
    const Analysis* n = analysis(named->first);
    if (!n || model::index(named->second) >= n->semantics->symbols.size()) return std::nullopt;
    if (n->semantics->symbol(named->second).kind == model::SymbolKind::Type) {
      file = named->first;
      typed = named->second;
    } else {
      cls = named;
    }
  }
  // Where nothing pasted hides the handle or its class, the analysis and
  // the index read the same class.
  if (!hidden || !cls) return std::nullopt;
  const Analysis* c = analysis(cls->first);
  const model::Symbol& declared = c->semantics->symbol(cls->second);
  if (declared.kind != model::SymbolKind::Class || !declared.body) return std::nullopt;
  auto member = member_in(ClassBody(cls->first, *declared.body), a->semantics->references[ref].name);
  if (!member || !*member) return std::nullopt;
  return **member;
}

std::optional<Scope::Declared> Scope::indexed_one(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size()) return std::nullopt;
  if (const auto symbol = local_symbol(*a->semantics, ref)) return Declared(source, *symbol);
  const vlog_semantic::workspace::ExternalTarget* t = a->externals.get(model::ReferenceId{ref});
  const auto* one = t == nullptr ? nullptr : std::get_if<vlog_semantic::workspace::target::Single>(t);
  if (one == nullptr) return std::nullopt;
  return indexed_symbol(one->def);
}

std::optional<Scope::Declared> Scope::scoped_member(std::uint32_t source, std::uint32_t ref) {
  const Analysis* a = analysis(source);
  if (!a || ref >= a->semantics->references.size() || !several(*a, ref)) return std::nullopt;
  const model::Reference& r = a->semantics->references[ref];
  const auto* paths = std::get_if<model::resolution::Paths>(&r.resolution);
  if (paths == nullptr || paths->size() != 1 || !paths->in_order(r.name).front().member) return std::nullopt;
  const std::string_view text = paths->in_order(r.name).front().text;
  const std::size_t colons = text.rfind("::");
  if (colons == std::string_view::npos || text.substr(colons + 2) != r.name) return std::nullopt;
  const std::string_view written = text.substr(0, colons);
  const std::size_t last = written.rfind("::");
  const std::string_view class_name = last == std::string_view::npos ? written : written.substr(last + 2);
  std::optional<Declared> cls;
  if (last == std::string_view::npos) cls = imported_pasted(source, r.scope, class_name);
  // Else the class the name before `::` leads to, written just before it:
  // the file's own, or the one the index finds for it (an import's, or
  // the package's written before it).
  if (!cls && ref > 0) {
    const model::Reference& before = a->semantics->references[ref - 1];
    if (before.name == class_name && before.range.end <= r.range.start) cls = indexed_one(source, ref - 1);
  }
  if (!cls) return std::nullopt;
  const model::Symbol& declared = analysis(cls->first)->semantics->symbol(cls->second);
  if (declared.kind != model::SymbolKind::Class || !declared.body) return std::nullopt;
  auto member = member_in(ClassBody(cls->first, *declared.body), r.name);
  if (!member || !*member) return std::nullopt;
  return **member;
}

}  // namespace vlog_refactor::scope
