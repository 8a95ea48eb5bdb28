// References across the project and highlights within a document.

#include "vlog_refactor/references/references.h"

#include <algorithm>
#include <variant>

#include "tarvek_server/engines/nav.h"
#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/keyword_pairs.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::server {

namespace {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::span::TextRange;
using vlog_refactor::scope::plain_name;

// Whether other files can see the name at `offset`: it was resolved through
// the index, or it is declared at the top of its file or an indexed member; or
// neither the document nor the index resolves it, and the project-wide
// search may find it declared in a header pasted around it.
bool visible_to_other_files(const Server& s, const state::Document& d, std::uint32_t offset) {
  const analysis::Semantics& sem = d.semantics;
  const auto ref = vlog_semantic::reference_at(sem, offset);
  if (ref) {
    // Left to a base of another file: a member there, or what the name means
    // outside the class.
    if (std::holds_alternative<model::resolution::Inherited>(sem.references[*ref].resolution)) return true;
    if (nav::header_may_declare(s.workspace, d, *ref)) return true;
    // A name the document leaves open after what may paste a header into a
    // body around it, which the header may declare.
    if (nav::left_open(d, *ref) && nav::scope_decides(d, *ref)) return true;
    // A name the document binds to its own declaration, which a header
    // pasted into a body between them may declare nearer the use.
    if (std::holds_alternative<model::resolution::Local>(sem.references[*ref].resolution) &&
        nav::scope_decides(d, *ref))
      return true;
    // A name whose own declaration the design leaves out, which means what
    // another file declares.
    if (nav::in_an_arm_apart(d, *ref)) {
      nav::ScopeReading reading(s.workspace, d);
      const std::optional<nav::Bound> bound = reading.bound(*ref);
      if (bound && bound->kind == nav::Bound::Kind::Elsewhere) return true;
    }
    if (const ws::ExternalTarget* t = d.external.get(model::ReferenceId{*ref})) {
      if (std::holds_alternative<ws::target::Single>(*t)) return true;
      const auto* several = std::get_if<ws::target::Multiple>(t);
      return several != nullptr && !several->defs.empty();
    }
  }
  auto candidate = d.external.local_target(sem, offset);
  if (!ref && !candidate) {
    const auto name = nav::argument_at(s.workspace, d, offset);
    if (name && !name->defs.empty()) return true;
    if (name) candidate = name->local;
  }
  if (!candidate || model::index(*candidate) >= sem.symbols.size()) return false;
  const model::Symbol& symbol = sem.symbol(*candidate);
  const ws::WorkspaceIndex& index = s.workspace.index();
  if (auto it = index.defs.find(symbol.name); it != index.defs.end() && !it->second.empty()) return true;
  // The top of a file is the compilation unit's, or that of the class or
  // package that pastes the file where it is a header.
  if (symbol.scope == model::kRootScope) return true;
  if (model::index(symbol.scope) >= sem.scopes.size()) return false;
  const auto owner = sem.scope(symbol.scope).owner;
  if (!owner || model::index(*owner) >= sem.symbols.size()) return false;
  const std::vector<ws::Def>* members = index.member(sem.symbol(*owner).name, symbol.name);
  return members != nullptr && !members->empty();
}

// The symbol of the document named at `offset`, in its text or in the
// arguments of a macro use.
std::optional<model::SymbolId> target_at(const state::Workspace& workspace, const state::Document& d,
                                         std::uint32_t offset) {
  if (auto target = d.external.local_target(d.semantics, offset)) return target;
  if (auto name = nav::argument_at(workspace, d, offset)) return name->local;
  return std::nullopt;
}

std::vector<protocol::Location> project_wide(const Server& s, const std::string& path, std::uint32_t offset,
                                             bool include_declaration, bool& found) {
  const rename_support::EngineInput input(s.workspace);
  const auto occurrences =
      vlog_refactor::references::find_references(input.project(), path, offset, include_declaration);
  found = occurrences.has_value();
  std::vector<protocol::Location> out;
  if (!occurrences) return out;
  locate::Locator locator(s.workspace);
  for (const auto& o : *occurrences) {
    if (auto l = locator.location(o.path, o.range.start, o.range.end)) out.push_back(std::move(*l));
  }
  return out;
}

std::vector<TextRange> bound_occurrences(const state::Workspace& workspace, const state::Document& d,
                                         nav::ScopeReading& reading, model::SymbolId symbol,
                                         bool include_declaration);
std::optional<model::SymbolId> highlighted_symbol(const state::Workspace& workspace, const state::Document& d,
                                                  nav::ScopeReading& reading, std::uint32_t offset);

// The uses the scope binds elsewhere (a header pasted nearer them declares
// the name) are left out, as highlights leave them.
std::vector<protocol::Location> document_local(const Server& s, const state::Document& d,
                                               std::string_view uri, std::uint32_t offset,
                                               bool include_declaration) {
  // The symbol the name means as the scope reads it, as highlights read it.
  nav::ScopeReading reading(s.workspace, d);
  const auto target = highlighted_symbol(s.workspace, d, reading, offset);
  if (!target) return {};
  const auto own = nav::path_to_uri_or_self(s.workspace, uri);
  if (!own) return {};
  const convert::Positions positions = d.positions();
  std::vector<TextRange> ranges;
  // A name declared again in the arms of the document's own conditions:
  // the places that mean the declaration the name at the cursor means.
  if (auto arms = reading.arm_places(*target, offset)) {
    ranges = std::move(arms->places);
    if (!include_declaration) std::erase(ranges, arms->declaration);
  } else {
    ranges = bound_occurrences(s.workspace, d, reading, *target, include_declaration);
  }
  std::vector<protocol::Location> out;
  for (const TextRange r : ranges) out.push_back({*own, positions.range(r)});
  return out;
}

// Where a name a class leaves to a base of another file is declared, read
// as what it means outside the class (one place), when the index shows no
// base member of that name: the place to search from when the search from
// the use refuses, as it does for a base tarvek cannot follow. References
// only show places, and list such a use as that name from there too.
std::optional<std::pair<std::string, std::uint32_t>> outside_the_class(const Server& s,
                                                                       const state::Document& d,
                                                                       std::uint32_t offset) {
  const auto ref = vlog_semantic::reference_at(d.semantics, offset);
  if (!ref || !d.path ||
      !std::holds_alternative<model::resolution::Inherited>(d.semantics.references[*ref].resolution))
    return std::nullopt;
  const model::ReferenceId id{*ref};
  if (const auto symbol = d.external.local_of(d.semantics, id))
    return std::pair{*d.path, d.semantics.symbol(*symbol).name_range.start};
  const ws::ExternalTarget* t = d.external.get(id);
  const auto* one = t == nullptr ? nullptr : std::get_if<ws::target::Single>(t);
  const ws::WorkspaceIndex& index = s.workspace.index();
  if (one == nullptr || ws::index(one->def.file) >= index.files.size()) return std::nullopt;
  const auto now = locate::current_range(s.workspace, one->def);
  if (!now) return std::nullopt;
  return std::pair{index.files[ws::index(one->def.file)], now->start};
}

// The symbol of the document that the name at `offset` means for
// highlights: read as the refactoring scope reads it where the document
// alone may read it wrongly; none for a name bound in another file or to
// nothing anyone can tell.
std::optional<model::SymbolId> highlighted_symbol(const state::Workspace& workspace, const state::Document& d,
                                                  nav::ScopeReading& reading, std::uint32_t offset) {
  const auto ref = vlog_semantic::reference_at(d.semantics, offset);
  // A name the document declares nowhere is none of its symbols however it
  // binds: the scope, which reads the files up the chain, is not asked.
  const auto declares = [&](const model::Symbol& symbol) {
    return plain_name(symbol.name) == plain_name(d.semantics.references[*ref].name);
  };
  if (ref && std::any_of(d.semantics.symbols.begin(), d.semantics.symbols.end(), declares)) {
    if (const std::optional<nav::Bound> bound = reading.bound(*ref)) {
      if (bound->kind != nav::Bound::Kind::Here) return std::nullopt;
      return bound->symbol;
    }
  }
  return target_at(workspace, d, offset);
}

// The places of the document that name `symbol`: its occurrences as the
// document reads them, where each use the scope decides counts as what the
// scope binds it to. Only uses the document reads as its own symbols are
// asked: a use the index resolves in a base of another file stays there.
std::vector<TextRange> bound_occurrences(const state::Workspace& workspace, const state::Document& d,
                                         nav::ScopeReading& reading, model::SymbolId symbol,
                                         bool include_declaration) {
  std::vector<TextRange> out = nav::document_occurrences(workspace, d, symbol, include_declaration);
  if (model::index(symbol) >= d.semantics.symbols.size()) return out;
  const std::string_view name = plain_name(d.semantics.symbol(symbol).name);
  const auto& refs = d.semantics.references;
  bool added = false;
  for (std::uint32_t i = 0; i < refs.size(); ++i) {
    if (plain_name(refs[i].name) != name || refs[i].range.start == refs[i].range.end) continue;
    // A member the index lists under several classes of one name (`c::s`
    // where the document declares both) is the one the scope decides.
    const ws::ExternalTarget* t = d.external.get(model::ReferenceId{i});
    if (!d.external.local_of(d.semantics, model::ReferenceId{i}) &&
        (t == nullptr || !std::holds_alternative<ws::target::Multiple>(*t)))
      continue;
    const std::optional<nav::Bound> bound = reading.bound(i);
    if (!bound) continue;
    const bool binds = bound->kind == nav::Bound::Kind::Here && bound->symbol == symbol;
    const auto at = std::find(out.begin(), out.end(), refs[i].range);
    if (binds && at == out.end()) {
      out.push_back(refs[i].range);
      added = true;
    } else if (!binds && at != out.end()) {
      out.erase(at);
    }
  }
  // A name in a macro's arguments, which no reference stands for, whose
  // declaration here the design leaves out: it counts only where the arm
  // reading binds it to the symbol.
  const TextRange declared = d.semantics.symbol(symbol).name_range;
  if (declared.start <= d.text->size() &&
      d.text->substr(0, declared.start).find("`if") != std::string::npos) {
    const auto is_reference = [&](TextRange r) {
      return std::any_of(refs.begin(), refs.end(),
                         [&](const model::Reference& ref) { return ref.range == r; });
    };
    std::erase_if(out, [&](TextRange r) {
      if (r == declared || !nav::in_an_arm_apart(d, symbol, r) || is_reference(r)) return false;
      const std::optional<nav::Bound> bound = reading.argument_bound(symbol, r);
      return bound && !(bound->kind == nav::Bound::Kind::Here && bound->symbol == symbol);
    });
  }
  if (added)
    std::stable_sort(out.begin(), out.end(), [](TextRange a, TextRange b) { return a.start < b.start; });
  return out;
}

json::Json highlight(const convert::Positions& positions, TextRange r) {
  return {{"range", protocol::to_json(positions.range(r))}, {"kind", 1}};
}

}  // namespace

Outcome handle_references(Server& s, const params::ReferenceParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  const std::uint32_t offset = d->positions().offset(p.position);
  if (d->path && visible_to_other_files(s, *d, offset)) {
    bool found = false;
    auto located = project_wide(s, *d->path, offset, p.include_declaration, found);
    if (found) return protocol::to_json(located);
    if (const auto outside = outside_the_class(s, *d, offset)) {
      located = project_wide(s, outside->first, outside->second, p.include_declaration, found);
      if (found) return protocol::to_json(located);
    }
  }
  return protocol::to_json(document_local(s, *d, p.text_document.uri, offset, p.include_declaration));
}

Outcome handle_document_highlight(const state::Workspace& workspace,
                                  const params::DocumentHighlightParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Positions positions = d->positions();
  const std::uint32_t offset = positions.offset(p.position);
  // Both ends count: the cursor just after `begin` still stands on it.
  const auto touches = [&](TextRange r) { return r.start <= offset && offset <= r.end; };
  for (const vlog_parser::pairs::Pair& pair : d->scope_pairs().pairs) {
    if (!touches(pair.open) && !touches(pair.close)) continue;
    json::Json out = json::Json::array();
    out.push_back(highlight(positions, pair.open));
    out.push_back(highlight(positions, pair.close));
    return out;
  }
  nav::ScopeReading reading(workspace, *d);
  const auto target = highlighted_symbol(workspace, *d, reading, offset);
  if (!target) return null_answer();
  const auto arms = reading.arm_places(*target, offset);
  const auto ranges = arms ? arms->places : bound_occurrences(workspace, *d, reading, *target, true);
  if (ranges.empty()) return null_answer();
  json::Json out = json::Json::array();
  for (const TextRange r : ranges) out.push_back(highlight(positions, r));
  return out;
}

}  // namespace tarvek_server::server
