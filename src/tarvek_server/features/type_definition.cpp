// Go to the type of a declaration or name.

#include <algorithm>
#include <initializer_list>
#include <variant>

#include "support/overloaded.h"
#include "tarvek_server/engines/nav.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/tree/type_sites.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::server {

namespace {

namespace model = vlog_semantic::model;
using vlog_parser::span::TextRange;

// The definition of the type named at `offset`: as the refactoring scope
// reads it where the scope decides the name (a header pasted around it may
// declare the type, in the arm compiled there), as definition answers it;
// else the document's and the index's.
std::vector<protocol::Location> definition_of(const state::Workspace& workspace, std::string_view uri,
                                              const state::Document& d, std::uint32_t offset) {
  // The scope is asked only when a reference covers the offset; without one, or when the scope
  // does not bind it, the general definition lookup answers.
  const auto ref = vlog_semantic::reference_at(d.semantics, offset);
  if (ref) {
    nav::ScopeReading reading(workspace, d);
    if (const std::optional<nav::Bound> bound = reading.bound(*ref))
      return nav::bound_locations(workspace, *bound);
  }
  return nav::definition(workspace, uri, offset);
}

// Tries three readings in order: the cursor on a type's name, on a reference that itself names a
// type, and on a name whose declaration has a type. With `word_t data;`, a cursor on a later
// `data` goes to the declaration of `data`, from there to `word_t`, and then to the definition of
// `word_t`.
std::vector<protocol::Location> type_definition(const state::Workspace& workspace, std::string_view uri,
                                                const state::Document& d, std::uint32_t offset) {
  const auto& sem = d.semantics;
  // Gives the range of the type's name at the type site around `from`, or none when there is no
  // site or no name in it.
  const auto at = [&](std::uint32_t from) -> std::optional<TextRange> {
    const auto site = vlog_parser::type_sites::site_at(d.file.items, from);
    if (!site) return std::nullopt;
    return vlog_semantic::type_name_range(sem.references, *site);
  };
  // The site can be found from an offset outside the type's name, so the cursor is checked against
  // the name, end excluded.
  if (const auto span = at(offset); span && span->start <= offset && offset < span->end)
    return definition_of(workspace, uri, d, span->start);
  if (const auto ref = vlog_semantic::reference_at(sem, offset)) {
    // When the outside reading does not hold for this reference, the document's own symbols are
    // not consulted and the answer is empty.
    if (!nav::outside_reading_holds(workspace, d, *ref)) return {};
    const model::Reference& r = sem.references[*ref];
    // A module, type or class is its own type, so its definition is the answer and no declaration
    // is searched for one.
    if (const auto local = d.external.local_of(sem, model::ReferenceId{*ref})) {
      const model::SymbolKind kind = sem.symbol(*local).kind;
      if (kind == model::SymbolKind::Module || kind == model::SymbolKind::Type ||
          kind == model::SymbolKind::Class)
        return definition_of(workspace, uri, d, r.range.start);
    }
  }
  const auto target = d.external.local_target(sem, offset);
  // The index check comes before `sem.symbol`, which is read with this id just below.
  if (!target || model::index(*target) >= sem.symbols.size()) return {};
  const TextRange name = sem.symbol(*target).name_range;
  // An empty name range gives no place in the text from which to look for a type.
  if (name.start == name.end) return {};
  if (const auto span = at(name.start)) return definition_of(workspace, uri, d, span->start);
  return {};
}

}  // namespace

Outcome handle_type_definition(const state::Workspace& workspace, const params::TypeDefinitionParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  const std::uint32_t offset = d->positions().offset(p.position);
  return protocol::to_json(type_definition(workspace, p.text_document.uri, *d, offset));
}

}  // namespace tarvek_server::server
