// Go to definition: within a file, across files and through include directives.

#include <variant>

#include "tarvek_server/engines/nav.h"
#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::server {

namespace {

// A name a class leaves to a base of another file: the document's own
// resolutions read one base there, so the chain of bases is followed as the
// refactorings follow it, up to the member that the name is. So is a name
// of a document that pastes a header (by a directive, or by a macro
// wherever defined), which may hide what the document's resolutions found:
// the scope's reading, nowhere where that ends in an arm no one can decide.
// And a name the document reads as a use of an earlier declaration that
// declares itself in its own arm of a condition is that declaration. None
// where the document's reading stands.
std::optional<std::vector<protocol::Location>> scope_definition(const Server& s, const state::Document& d,
                                                                nav::ScopeReading& reading,
                                                                std::uint32_t offset) {
  if (!d.path) return std::nullopt;
  const auto ref = vlog_semantic::reference_at(d.semantics, offset);
  if (!ref) return std::nullopt;
  if (const vlog_semantic::model::Symbol* own = reading.declared_in_arm(*ref)) {
    locate::Locator locator(s.workspace);
    if (auto l = locator.location(*d.path, own->name_range.start, own->name_range.end))
      return std::vector<protocol::Location>{std::move(*l)};
  }
  const std::optional<nav::Bound> bound = reading.bound(*ref);
  if (!bound) return std::nullopt;
  return nav::bound_locations(s.workspace, *bound);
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
  nav::ScopeReading reading(s.workspace, *d);
  if (auto decided = scope_definition(s, *d, reading, offset)) return protocol::to_json(*decided);
  std::vector<protocol::Location> found = nav::definition(s.workspace, p.text_document.uri, offset);
  if (found.empty()) found = pasted_definition(s.workspace, *d, offset);
  return protocol::to_json(found);
}

}  // namespace tarvek_server::server
