// Go to definition: within a file, across files and through include directives.

#include <variant>

#include "tarvek_server/engines/nav.h"
#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::server {

namespace {

// A name a class leaves to a base of another file: the document's own
// resolutions read one base there, so the chain of bases is followed as the
// refactorings follow it, up to the member that the name is. So is a name
// of a document that pastes a header, which may hide what the document's
// resolutions found in a base. None when the name at `offset` is no such
// name; no location when its chain cannot be followed.
std::optional<std::vector<protocol::Location>> inherited_definition(Server& s, const state::Document& d,
                                                                    std::uint32_t offset) {
  if (!d.path) return std::nullopt;
  const auto ref = vlog_semantic::reference_at(d.semantics, offset);
  if (!ref) return std::nullopt;
  if (!nav::scope_decides(d, *ref)) return std::nullopt;
  const auto& resolution = d.semantics.references[*ref].resolution;
  const bool pastes = !std::holds_alternative<vlog_semantic::model::resolution::Inherited>(resolution);
  const rename_support::EngineInput input(s.workspace, s.engine_cache);
  auto scope = vlog_refactor::scope::Scope::build(input.project());
  const auto located = scope.locate(*d.path, offset);
  if (!located) {
    // A chain the scope cannot follow leaves a name the document would read
    // as the one outside the class undecided: no answer. What the index
    // found in a base stays the answer.
    if (pastes || d.external.get(vlog_semantic::model::ReferenceId{*ref}) != nullptr) return std::nullopt;
    return std::vector<protocol::Location>{};
  }
  const auto& declared = scope.compiled_symbol(*located);
  // What the document resolves itself stays the document's answer.
  const auto* local = std::get_if<vlog_semantic::model::resolution::Local>(&resolution);
  if (local && scope.index_of(*d.path) == located->file &&
      d.semantics.symbol(local->symbol).name_range == declared.name_range)
    return std::nullopt;
  std::vector<protocol::Location> out;
  locate::Locator locator(s.workspace);
  if (auto l = locator.location(scope.sources()[located->file].path, declared.name_range.start,
                                declared.name_range.end))
    out.push_back(std::move(*l));
  return out;
}

// A name that neither its document nor the index resolves may be declared
// at the top of a header pasted into a class or a package around it, which
// the refactoring scope reads where the header is pasted. The scope reads
// the few files it needs on its own, without the engine's cache, which only
// requests that edit keep.
std::vector<protocol::Location> pasted_definition(const state::Workspace& workspace, const state::Document& d,
                                                  std::uint32_t offset) {
  if (!d.path) return {};
  const std::optional<std::uint32_t> ref = vlog_semantic::reference_at(d.semantics, offset);
  if (!ref || !nav::header_may_declare(workspace, d, *ref)) return {};
  const auto declared = nav::scope_declaration(workspace, *d.path, offset);
  if (!declared) return {};
  locate::Locator locator(workspace);
  std::optional<protocol::Location> found =
      locator.location(declared->path, declared->name_range.start, declared->name_range.end);
  if (!found) return {};
  return {std::move(*found)};
}

}  // namespace

Outcome handle_definition(Server& s, const params::DefinitionParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  const std::uint32_t offset = d->positions().offset(p.position);
  if (auto inherited = inherited_definition(s, *d, offset)) return protocol::to_json(*inherited);
  std::vector<protocol::Location> found = nav::definition(s.workspace, p.text_document.uri, offset);
  if (found.empty()) found = pasted_definition(s.workspace, *d, offset);
  return protocol::to_json(found);
}

}  // namespace tarvek_server::server
