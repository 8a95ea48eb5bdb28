#include "tarvek_server/engines/nav.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <variant>

#include "support/overloaded.h"
#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/includes.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/protocol/uri.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/span_holds.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::nav {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::span::holds;
using vlog_parser::span::TextRange;

namespace {

// The definitions whose file is among `reachable` (paths compared as paths),
// in their order; a file id outside the index is left out.
std::vector<std::pair<ws::FileId, const vlog_parser::defines::Define*>> narrowed_to_the_include_graph(
    const analysis::WorkspaceIndex& index,
    std::span<const std::pair<ws::FileId, const vlog_parser::defines::Define*>> defines,
    const includes::PathSet& reachable) {
  std::vector<std::pair<ws::FileId, const vlog_parser::defines::Define*>> out;
  for (const auto& entry : defines) {
    const std::uint32_t file = ws::index(entry.first);
    if (file < index.files.size() && reachable.contains(std::string_view(index.files[file])))
      out.push_back(entry);
  }
  return out;
}

// The file id of the indexed path `path` names, if any.
std::optional<ws::FileId> file_of(const analysis::WorkspaceIndex& index, std::string_view path) {
  for (std::uint32_t i = 0; i < index.files.size(); ++i) {
    if (state::same_path(index.files[i], path)) return ws::FileId{i};
  }
  return std::nullopt;
}

// The definitions of macro `name` in the indexed files, in file order: an
// open file's from its current text, as the index holds the text the file
// had at the last rebuild and an unsaved edit may have moved or changed them.
std::vector<std::pair<ws::FileId, const vlog_parser::defines::Define*>> current_defines(
    const state::Workspace& workspace, std::string_view name) {
  const analysis::WorkspaceIndex& index = workspace.index();
  std::vector<std::pair<ws::FileId, const vlog_parser::defines::Define*>> out = index.find_define(name);
  bool replaced = false;
  for (const auto& [uri, d] : workspace.documents) {
    if (!d.path) continue;
    const auto defines = [&](const vlog_parser::defines::Define& define) {
      return !define.undef && define.name == name;
    };
    const auto indexed = std::find_if(out.begin(), out.end(), [&](const auto& entry) {
      return state::same_path(index.files[ws::index(entry.first)], *d.path);
    });
    // Only a file that defines the macro, or did at the last rebuild, is looked up.
    if (indexed == out.end() && std::none_of(d.defines.begin(), d.defines.end(), defines)) continue;
    const std::optional<ws::FileId> file = indexed != out.end() ? indexed->first : file_of(index, *d.path);
    if (!file) continue;  // opened since the last rebuild, outside the project
    std::erase_if(out, [&](const auto& entry) { return entry.first == *file; });
    for (const vlog_parser::defines::Define& define : d.defines) {
      if (defines(define)) out.emplace_back(*file, &define);
    }
    replaced = true;
  }
  if (replaced) {
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return ws::index(a.first) < ws::index(b.first); });
  }
  return out;
}

// The files the include directive whose text holds `offset` may name, the
// one most tools take first: where tools disagree, each is a definition.
// A directive lies on one line, so only the line of the offset is scanned:
// a request on a large file stays cheap.
std::vector<protocol::Location> include_at(const state::Workspace& workspace, const state::Document& d,
                                           std::uint32_t offset) {
  const std::string_view text = *d.text;
  if (offset >= text.size()) return {};
  const std::size_t newline = offset == 0 ? std::string_view::npos : text.find_last_of("\r\n", offset - 1);
  const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
  const std::size_t end = std::min(text.find_first_of("\r\n", offset), text.size());
  const auto shift = static_cast<std::uint32_t>(start);
  for (includes::Include& include : includes::scan(text.substr(start, end - start))) {
    include.spelling_range = {include.spelling_range.start + shift, include.spelling_range.end + shift};
    include.directive_range = {include.directive_range.start + shift, include.directive_range.end + shift};
    if (!holds(include.directive_range, offset)) continue;
    std::vector<protocol::Location> out;
    for (const std::string& path : workspace.includes.candidates(d.path, include, workspace.disk_files())) {
      if (std::optional<std::string> target = uri::path_to_uri(path))
        out.push_back(protocol::Location{std::move(*target), {}});
    }
    return out;
  }
  return {};
}

std::vector<protocol::Location> local_location(const state::Workspace& workspace, const state::Document& d,
                                               std::string_view uri, const model::Symbol& symbol) {
  if (symbol.name_range.start == symbol.name_range.end) return {};
  std::optional<std::string> own = path_to_uri_or_self(workspace, uri);
  if (!own) return {};
  const convert::Positions positions = d.positions();
  return {protocol::Location{std::move(*own), positions.range(symbol.name_range)}};
}

std::vector<protocol::Location> indexed_locations(const state::Workspace& workspace,
                                                  std::span<const ws::Def> defs) {
  const ws::WorkspaceIndex& index = workspace.index();
  std::vector<protocol::Location> out;
  locate::Locator locator(workspace);
  for (const ws::Def& def : defs) {
    if (ws::index(def.file) >= index.files.size()) continue;
    // Where the definition stands in its file's current text.
    std::optional<TextRange> now = locate::current_range(workspace, def);
    if (!now) continue;
    now = in_force(workspace, def, *now);
    if (auto located = locator.location(index.files[ws::index(def.file)], now->start, now->end))
      out.push_back(std::move(*located));
  }
  return out;
}

// The definitions of the macro used at `offset`; none when no macro is used there.
std::optional<std::vector<protocol::Location>> macro_definition(const state::Workspace& workspace,
                                                                const state::Document& d,
                                                                std::string_view uri, std::uint32_t offset) {
  const vlog_parser::token::Token* token = macro_at(d, offset);
  if (token == nullptr || macro_name(token->text).empty()) return std::nullopt;
  const MacroDefinitions found = macro_definitions(workspace, d, macro_name(token->text));
  std::vector<protocol::Location> out;
  if (found.own != nullptr) {
    std::optional<std::string> own = path_to_uri_or_self(workspace, uri);
    if (!own) return out;
    const convert::Positions positions = d.positions();
    out.push_back({std::move(*own), positions.range(found.own->name_range)});
    return out;
  }
  const ws::WorkspaceIndex& index = workspace.index();
  locate::Locator locator(workspace);
  for (const auto& [file, define] : found.indexed) {
    if (ws::index(file) >= index.files.size()) continue;
    auto located =
        locator.location(index.files[ws::index(file)], define->name_range.start, define->name_range.end);
    if (located) out.push_back(std::move(*located));
  }
  return out;
}

// Whether another file of the project includes the file at `path`: a header,
// whose arms are decided where it is pasted.
bool included(const state::Workspace& workspace, std::string_view path) {
  for (const std::string& file : workspace.includes.indexed()) {
    const std::vector<std::string>* edges = workspace.includes.edges_of(file);
    if (edges != nullptr && std::any_of(edges->begin(), edges->end(),
                                        [&](const std::string& e) { return state::same_path(e, path); }))
      return true;
  }
  return false;
}

// A refactoring scope over the project's texts, which it borrows.
vlog_refactor::scope::Scope reading_scope(const state::Workspace& workspace,
                                          const std::shared_ptr<const state::ProjectTexts>& texts) {
  return vlog_refactor::scope::Scope::build(rename_support::project_of(workspace, texts));
}

// Whether a package named `package` is declared in a text that pastes a
// header, which the index does not read into it. `pasting` keeps, by file,
// whether its text holds an include, so that a file declaring many of the
// packages a name's paths name is read once, not once for each.
bool package_pastes(const state::Workspace& workspace, const ws::WorkspaceIndex& index,
                    std::string_view package, std::unordered_map<std::uint32_t, bool>& pasting) {
  const auto defs = index.defs.find(package);
  for (const ws::Def& def : defs == index.defs.end() ? std::span<const ws::Def>{} : defs->second) {
    if (def.kind != model::SymbolKind::Package || ws::index(def.file) >= index.files.size()) continue;
    const auto [known, fresh] = pasting.try_emplace(ws::index(def.file), false);
    if (fresh) {
      const auto text = workspace.shared_text_of(index.files[ws::index(def.file)]).text;
      known->second = text && text->find("`include") != std::string::npos;
    }
    if (known->second) return true;
  }
  return false;
}

}  // namespace

const vlog_parser::token::Token* macro_at(const state::Document& d, std::uint32_t offset) {
  // Tokens do not overlap and come in text order: one binary search finds it.
  const auto tokens = d.tokens.tokens();
  auto it = std::upper_bound(tokens.begin(), tokens.end(), offset,
                             [](std::uint32_t o, const vlog_parser::token::Token& t) { return o < t.start; });
  if (it == tokens.begin()) return nullptr;
  --it;
  if (!it->is_macro() || !holds({it->start, it->end}, offset)) return nullptr;
  return &*it;
}

std::optional<ArgumentName> argument_at(const state::Workspace& workspace, const state::Document& d,
                                        std::uint32_t offset) {
  const vlog_parser::token::Token* use = macro_at(d, offset);
  if (use == nullptr) return std::nullopt;
  const auto args = vlog_refactor::scope::macro_arguments(*use);
  if (!args) return std::nullopt;
  const auto tokens = args->tokens.tokens();
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const vlog_parser::token::Token& t = tokens[k];
    const TextRange range{args->base + t.start, args->base + t.end};
    if (t.kind != vlog_parser::token::TokenKind::Ident || t.is_macro() || !holds(range, offset)) continue;
    auto resolved =
        vlog_refactor::scope::resolve_argument(d.semantics, workspace.index(), tokens, k, use->start);
    if (!resolved.local && resolved.defs.empty()) return std::nullopt;
    return ArgumentName{range, resolved.local, std::move(resolved.defs)};
  }
  return std::nullopt;
}

std::vector<TextRange> document_occurrences(const state::Workspace& workspace, const state::Document& d,
                                            model::SymbolId symbol, bool include_declaration) {
  std::vector<TextRange> out = d.external.occurrences(d.semantics, symbol, include_declaration);
  if (model::index(symbol) >= d.semantics.symbols.size()) return out;
  const std::string_view name = vlog_refactor::scope::plain_name(d.semantics.symbol(symbol).name);
  for (const vlog_parser::token::Token& use : d.tokens) {
    if (!use.has_macro_args() || use.text.find(name) == std::string_view::npos) continue;
    const auto args = vlog_refactor::scope::macro_arguments(use);
    if (!args) continue;
    const auto tokens = args->tokens.tokens();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      const vlog_parser::token::Token& t = tokens[k];
      if (t.kind != vlog_parser::token::TokenKind::Ident || vlog_refactor::scope::plain_name(t.text) != name)
        continue;
      const auto resolved =
          vlog_refactor::scope::resolve_argument(d.semantics, workspace.index(), tokens, k, use.start);
      if (resolved.local == symbol) out.push_back({args->base + t.start, args->base + t.end});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](TextRange a, TextRange b) { return a.start < b.start; });
  out.erase(std::unique(out.begin(), out.end(),
                        [](TextRange a, TextRange b) { return a.start == b.start && a.end == b.end; }),
            out.end());
  return out;
}

std::string_view macro_name(std::string_view use) {
  std::size_t end = 1;
  while (end < use.size() && vlog_parser::token::is_identifier_byte(use[end])) ++end;
  return use.substr(1, end - 1);
}

MacroDefinitions macro_definitions(const state::Workspace& workspace, const state::Document& d,
                                   std::string_view name) {
  MacroDefinitions out;
  for (auto it = d.defines.rbegin(); it != d.defines.rend(); ++it) {
    if (it->name == name && !it->undef) {
      out.own = &*it;
      return out;
    }
  }
  const ws::WorkspaceIndex& index = workspace.index();
  out.indexed = current_defines(workspace, name);
  if (out.indexed.size() < 2) return out;
  const includes::PathSet reachable =
      includes::reachable_from(workspace.includes, d.path, *d.text, workspace.disk_files());
  if (reachable.empty()) return out;
  auto narrowed = narrowed_to_the_include_graph(index, out.indexed, reachable);
  if (narrowed.size() == 1) out.indexed = std::move(narrowed);
  return out;
}

std::vector<protocol::Location> definition(const state::Workspace& workspace, std::string_view uri,
                                           std::uint32_t offset) {
  const state::Document* d = workspace.document(uri);
  if (d == nullptr) return {};
  if (std::vector<protocol::Location> headers = include_at(workspace, *d, offset); !headers.empty())
    return headers;
  // A name in a macro use's arguments leads where the use would; the use
  // itself is not a name of the semantic model: its definitions are found as
  // hover finds them.
  if (auto name = argument_at(workspace, *d, offset)) {
    if (name->local) {
      ScopeReading reading(workspace, *d);
      // A declaration of the document's own that the design leaves out.
      if (const std::optional<Bound> bound = reading.argument_bound(*name->local, name->range))
        return bound_locations(workspace, *bound);
      // A name the document declares in each arm of its own condition: the
      // declaration the arm where the argument stands means.
      if (const auto arms = reading.arm_places(*name->local, offset))
        return local_location(workspace, *d, uri, *arms->declared);
      return local_location(workspace, *d, uri, d->semantics.symbol(*name->local));
    }
    return indexed_locations(workspace, name->defs);
  }
  if (auto macro = macro_definition(workspace, *d, uri, offset)) return std::move(*macro);
  const auto site = d->external.definition_of(d->semantics, offset);
  if (!site) return {};
  return std::visit(
      support::overloaded{
          [&](const ws::site::Local& l) { return local_location(workspace, *d, uri, *l.symbol); },
          [&](const ws::site::External& e) { return indexed_locations(workspace, e.defs); },
      },
      *site);
}

bool left_open(const state::Document& document, std::uint32_t ref) {
  if (ref >= document.semantics.references.size()) return false;
  const model::Resolution& r = document.semantics.references[ref].resolution;
  if (std::holds_alternative<model::resolution::Unresolved>(r)) return true;
  if (!std::holds_alternative<model::resolution::Paths>(r)) return false;
  const ws::ExternalTarget* t = document.external.get(model::ReferenceId{ref});
  return t == nullptr || std::holds_alternative<ws::target::Missing>(*t);
}

bool header_may_declare(const state::Workspace& workspace, const state::Document& d, std::uint32_t ref) {
  if (!d.path || !left_open(d, ref)) return false;
  const model::Reference& r = d.semantics.references[ref];
  const ws::WorkspaceIndex& index = workspace.index();
  if (const auto* paths = std::get_if<model::resolution::Paths>(&r.resolution)) {
    // The packages the paths name, and those they export from.
    std::vector<std::string_view> packages;
    for (const model::PathView path : paths->in_order(r.name)) {
      if (!path.member) continue;
      // A member of a package's class (`p::c::m`) the index does not list
      // there: the class may paste it, or inherit it.
      const std::string_view text = path.text;
      const std::string_view container = text.substr(0, std::min(text.rfind("::"), text.size()));
      if (container.find("::") != std::string_view::npos) return true;
      packages.push_back(container);
    }
    std::unordered_map<std::uint32_t, bool> pasting;
    for (std::size_t k = 0; k < packages.size(); ++k) {
      if (package_pastes(workspace, index, packages[k], pasting)) return true;
      const std::vector<ws::Export>* exports = index.exports_of(packages[k]);
      for (std::size_t e = 0; exports != nullptr && e < exports->size(); ++e) {
        if (std::find(packages.begin(), packages.end(), (*exports)[e].package) == packages.end())
          packages.push_back((*exports)[e].package);
      }
    }
    return false;
  }
  const std::string_view text = *d.text;
  for (std::optional<model::ScopeId> s = r.scope; s && model::index(*s) < d.semantics.scopes.size();
       s = d.semantics.scope(*s).parent) {
    const model::Scope& scope = d.semantics.scope(*s);
    if (scope.kind != model::ScopeKind::Class && scope.kind != model::ScopeKind::Package) continue;
    const std::size_t at = text.find("`include", scope.range.start);
    if (at != std::string_view::npos && at < scope.range.end) return true;
  }
  return included(workspace, *d.path);
}

std::optional<std::string> path_to_uri_or_self(const state::Workspace& workspace, std::string_view uri) {
  const state::Document* d = workspace.document(uri);
  if (d != nullptr && d->path) return uri::path_to_uri(*d->path);
  return std::string(uri);
}

std::optional<ScopeDeclaration> scope_declaration(const state::Workspace& workspace, std::string_view path,
                                                  std::uint32_t offset) {
  const std::shared_ptr<const state::ProjectTexts> texts = workspace.project_texts();
  auto scope = reading_scope(workspace, texts);
  const auto located = scope.locate(path, offset);
  if (!located) return std::nullopt;
  return ScopeDeclaration{std::string(scope.sources()[located->file].path),
                          scope.compiled_symbol(*located).name_range};
}

namespace {

// Whether the document may paste a header between `from` and `to`: an
// include directive, or the invocation of a macro, which a definition in
// force there, of this file or of another, may write one in.
bool may_paste_between(const state::Document& d, std::uint32_t from, std::uint32_t to) {
  const std::size_t at = d.text->find("`include", from);
  if (at != std::string_view::npos && at < to) return true;
  const auto tokens = d.tokens.tokens();
  const auto first = std::partition_point(tokens.begin(), tokens.end(),
                                          [&](const vlog_parser::token::Token& t) { return t.start < from; });
  return std::any_of(first,
                     std::partition_point(first, tokens.end(),
                                          [&](const vlog_parser::token::Token& t) { return t.start < to; }),
                     [](const vlog_parser::token::Token& t) { return t.is_macro(); });
}

// Whether the document may paste a header anywhere.
bool may_paste(const state::Document& d) {
  return d.text->find("`include") != std::string_view::npos ||
         (d.text->find('`') != std::string_view::npos &&
          may_paste_between(d, 0, static_cast<std::uint32_t>(d.text->size())));
}

// scope_decides, where `pastes_between(from, to)` tells whether the
// document pastes a header between two offsets, and `pastes` whether it
// pastes one anywhere.
template <typename PastesBetween>
bool decides(const state::Document& d, std::uint32_t ref, bool pastes, PastesBetween&& pastes_between) {
  if (ref >= d.semantics.references.size()) return false;
  const model::Reference& r = d.semantics.references[ref];
  if (std::holds_alternative<model::resolution::Inherited>(r.resolution)) return true;
  if (!pastes) return false;
  const bool local = std::holds_alternative<model::resolution::Local>(r.resolution);
  // A name the document leaves open may be declared by a header pasted
  // around it, in whichever of the header's arms is compiled there: the
  // index, which reads the header alone, may answer an arm left out.
  const auto* paths = std::get_if<model::resolution::Paths>(&r.resolution);
  const bool open = std::holds_alternative<model::resolution::Unresolved>(r.resolution) ||
                    (paths != nullptr && !paths->any(true));
  for (std::optional<model::ScopeId> s = r.scope; s && model::index(*s) < d.semantics.scopes.size();
       s = d.semantics.scope(*s).parent) {
    const model::Scope& scope = d.semantics.scope(*s);
    if (scope.kind == model::ScopeKind::Class &&
        (local || (open && pastes_between(scope.range.start, scope.range.end))))
      return true;
    // A header pasted into a body that declares its own names (the
    // compilation unit too), before the use, may declare one that hides
    // what the document found, an imported name too.
    if (vlog_refactor::scope::declares_locals(scope.kind) && pastes_between(scope.range.start, r.range.start))
      return true;
  }
  return false;
}

}  // namespace

bool scope_decides(const state::Document& d, std::uint32_t ref) {
  return decides(d, ref, may_paste(d),
                 [&](std::uint32_t from, std::uint32_t to) { return may_paste_between(d, from, to); });
}

bool scope_decides(const state::Document& d, std::uint32_t ref, std::span<const std::uint32_t> pastes) {
  return decides(d, ref, !pastes.empty(), [&](std::uint32_t from, std::uint32_t to) {
    const auto at = std::lower_bound(pastes.begin(), pastes.end(), from);
    return at != pastes.end() && *at < to;
  });
}

struct ScopeReading::Built {
  std::shared_ptr<const state::ProjectTexts> texts;  // what the scope borrows
  vlog_refactor::scope::Scope scope;
  // Where the document's file pastes headers, as the scope lists them;
  // none where the scope does not hold the file.
  std::optional<std::vector<std::uint32_t>> pastes;
};

ScopeReading::ScopeReading(const state::Workspace& workspace, const state::Document& document)
    : workspace_(workspace), document_(document) {}

ScopeReading::~ScopeReading() = default;

vlog_refactor::scope::Scope& ScopeReading::scope() {
  if (!built_) {
    auto texts = workspace_.project_texts();
    auto scope = vlog_refactor::scope::Scope::build(rename_support::project_of(workspace_, texts));
    built_ = std::make_unique<Built>(Built{std::move(texts), std::move(scope), std::nullopt});
    const std::optional<std::uint32_t> file =
        document_.path ? built_->scope.index_of(*document_.path) : std::nullopt;
    if (file) {
      std::vector<std::uint32_t>& starts = built_->pastes.emplace();
      for (const auto& paste : built_->scope.pastes_of(*file)) {
        if (starts.empty() || starts.back() != paste.start) starts.push_back(paste.start);
      }
    }
  }
  return built_->scope;
}

namespace {

// Whether the member path `ref` resolves to is one the index lists under
// several classes of its container's name: the index keeps no class's
// package, so the class the handle's type or the name before `::` leads to
// (a package's, an import's, or one a header pasted into an imported
// package declares) decides among them. Only such names ask the scope: a
// member declared in one class is answered by the index alone.
bool several_classes(const state::Document& d, std::uint32_t ref) {
  if (ref >= d.semantics.references.size()) return false;
  const model::Reference& r = d.semantics.references[ref];
  const auto* paths = std::get_if<model::resolution::Paths>(&r.resolution);
  const ws::ExternalTarget* t = d.external.get(model::ReferenceId{ref});
  return paths != nullptr && t != nullptr && std::holds_alternative<ws::target::Multiple>(*t) &&
         paths->any(true);
}

}  // namespace

bool in_an_arm_apart(const state::Document& d, std::uint32_t ref) {
  if (ref >= d.semantics.references.size()) return false;
  const model::Reference& r = d.semantics.references[ref];
  const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
  return local != nullptr && in_an_arm_apart(d, local->symbol, r.range);
}

bool in_an_arm_apart(const state::Document& d, model::SymbolId symbol, TextRange use) {
  if (model::index(symbol) >= d.semantics.symbols.size()) return false;
  const TextRange name = d.semantics.symbol(symbol).name_range;
  const std::string_view text = *d.text;
  if (name.end > text.size() || use.end > text.size() ||
      text.substr(0, name.start).find("`if") == std::string_view::npos)
    return false;
  const std::uint32_t from = std::min(name.end, use.end);
  const std::uint32_t to = std::max(name.start, use.start);
  return from < to && text.substr(from, to - from).find("`e") != std::string_view::npos;
}

bool ScopeReading::decides(std::uint32_t ref) {
  if (several_classes(document_, ref)) return true;
  // A name neither the document nor the index resolves, which a header
  // pasted around it or into what its path names may declare.
  if (header_may_declare(workspace_, document_, ref)) return true;
  if (in_an_arm_apart(document_, ref)) return true;
  if (!scope_decides(document_, ref)) return false;
  if (ref < document_.semantics.references.size() &&
      std::holds_alternative<model::resolution::Inherited>(document_.semantics.references[ref].resolution))
    return true;
  (void)scope();
  // A file the scope does not hold is read as the document says it may be.
  return !built_->pastes || scope_decides(document_, ref, *built_->pastes);
}

namespace {

// Whether the located declaration stands in a header that a lookup of its
// name met pasted where the defines in force leave its arm undecided:
// the scope answers it, but no one can tell it is the declaration.
bool in_undecided_arm(const vlog_refactor::scope::Scope& scope,
                      const vlog_refactor::scope::Located& located) {
  const auto met = scope.undecided_pastes(located.name);
  return std::any_of(met.begin(), met.end(), [&](const auto& u) { return u.header == located.file; });
}

// The scope's symbol for the document's `symbol`, read from the same text:
// the one declared at the same place.
std::optional<model::SymbolId> scope_symbol(vlog_refactor::scope::Scope& scope, std::uint32_t file,
                                            const model::Symbol& symbol) {
  const vlog_refactor::scope::Analysis* a = scope.analysis(file);
  if (a == nullptr) return std::nullopt;
  const auto& symbols = a->semantics->symbols;
  for (std::uint32_t k = 0; k < symbols.size(); ++k) {
    if (symbols[k].name_range == symbol.name_range && symbols[k].name == symbol.name)
      return model::SymbolId{k};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Bound> ScopeReading::bound(std::uint32_t ref) {
  if (!decides(ref)) return std::nullopt;
  const model::Reference& r = document_.semantics.references[ref];
  // Where the document's own reading is the index's, or the one it resolves
  // itself, an undecided scope leaves it standing; a name read as the one
  // outside its class only because the index shows no base member has no
  // answer then.
  const bool outside = std::holds_alternative<model::resolution::Inherited>(r.resolution) &&
                       document_.external.get(model::ReferenceId{ref}) == nullptr;
  const std::optional<Bound> undecided = outside ? std::optional<Bound>(Bound{}) : std::nullopt;
  if (!document_.path) return undecided;
  vlog_refactor::scope::Scope& scope = this->scope();
  const auto located = scope.locate(*document_.path, r.range.start);
  if (!located) {
    // A declaration in an arm no one can decide, or one left out with
    // nothing around it declaring the name: no one can tell, or nothing is.
    const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
    const std::optional<std::uint32_t> file = scope.index_of(*document_.path);
    if (local != nullptr && file && scope.text_of(*file) == *document_.text &&
        scope.arm_binding(*file, local->symbol, r.range).kind !=
            vlog_refactor::scope::ArmBinding::Kind::Stands)
      return Bound{};
    return undecided;
  }
  if (in_undecided_arm(scope, *located)) return Bound{};
  const std::optional<Bound> found = bound_to(*located);
  return found ? found : undecided;
}

std::optional<Bound> ScopeReading::argument_bound(model::SymbolId symbol, TextRange use) {
  if (!document_.path || !in_an_arm_apart(document_, symbol, use)) return std::nullopt;
  vlog_refactor::scope::Scope& scope = this->scope();
  const std::optional<std::uint32_t> file = scope.index_of(*document_.path);
  if (!file || scope.text_of(*file) != *document_.text || included(workspace_, *document_.path))
    return std::nullopt;
  const std::optional<model::SymbolId> own = scope_symbol(scope, *file, document_.semantics.symbol(symbol));
  if (!own) return std::nullopt;
  const vlog_refactor::scope::ArmBinding arms = scope.arm_binding(*file, *own, use);
  if (arms.kind == vlog_refactor::scope::ArmBinding::Kind::Stands) return std::nullopt;
  // A declaration in an arm no one can decide, or one left out with nothing
  // around it declaring the name: no one can tell, or nothing is.
  if (arms.kind == vlog_refactor::scope::ArmBinding::Kind::Undecided || !arms.meant) return Bound{};
  const std::optional<Bound> found = bound_to({"", arms.meant->first, use, arms.meant->second});
  return found ? found : Bound{};
}

std::optional<Bound> ScopeReading::bound_to(const vlog_refactor::scope::Located& located) {
  vlog_refactor::scope::Scope& scope = this->scope();
  const vlog_refactor::scope::Analysis* analysis =
      located.file < scope.sources().size() ? scope.cached(located.file) : nullptr;
  if (analysis == nullptr || model::index(located.symbol) >= analysis->semantics->symbols.size())
    return std::nullopt;
  const model::Symbol& declared = analysis->semantics->symbol(located.symbol);
  const std::string_view path = scope.path_of(located.file);
  if (!state::same_path(path, *document_.path)) {
    // Another file that declares the name in each arm of its own condition
    // shows the others the one the design compiles.
    const model::Symbol* compiled = &scope.compiled_symbol(located);
    if (const vlog_refactor::scope::ArmGroup* arms = scope.arm_group(located.file, located.symbol))
      compiled = arms->declared[arms->compiled];
    return Bound{Bound::Kind::Elsewhere, {}, compiled, path, scope.text_of(located.file)};
  }
  const auto& symbols = document_.semantics.symbols;
  for (std::uint32_t k = 0; k < symbols.size(); ++k) {
    if (symbols[k].name_range == declared.name_range)
      return Bound{Bound::Kind::Here, model::SymbolId{k}, &symbols[k], path, {}};
  }
  return Bound{};  // the scope read another text of the document
}

const model::Symbol* ScopeReading::declared_in_arm(std::uint32_t ref) {
  if (ref >= document_.semantics.references.size() || !document_.path) return nullptr;
  const model::Reference& r = document_.semantics.references[ref];
  // Only a name of a text with conditions, read as a use of a declaration
  // of the same name, may declare it again or mean one in another arm.
  const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
  if (local == nullptr || document_.text->find("`if") == std::string_view::npos) return nullptr;
  if (model::index(local->symbol) >= document_.semantics.symbols.size() ||
      document_.semantics.symbol(local->symbol).name != r.name)
    return nullptr;
  if (r.scope == model::kRootScope) {
    vlog_refactor::scope::Scope& scope = this->scope();
    const std::optional<std::uint32_t> file = scope.index_of(*document_.path);
    if (!file || scope.text_of(*file) != *document_.text) return nullptr;
    if (const model::Symbol* own = scope.declaration_in_arm(*file, r.range, r.name)) return own;
  }
  // A name the document declares again in its own arms, in any body: the
  // declaration there, or the one a use means.
  const Redeclared* group = redeclared(local->symbol);
  if (group == nullptr) return nullptr;
  for (std::size_t k = 1; k < group->declared.size(); ++k) {
    if (group->declared[k]->name_range == r.range) return group->declared[k];
  }
  for (const auto& [use, meant] : group->uses) {
    if (use == r.range)
      return meant == 0 || meant == vlog_refactor::scope::ArmGroup::kNone ? nullptr : group->declared[meant];
  }
  return nullptr;
}

const ScopeReading::Redeclared* ScopeReading::redeclared(model::SymbolId symbol) {
  const analysis::Semantics& sem = document_.semantics;
  if (!document_.path || model::index(symbol) >= sem.symbols.size()) return nullptr;
  const model::Symbol& first = sem.symbol(symbol);
  // Read from the document alone first, so that nearly every name costs no
  // scope.
  const auto& refs = sem.references;
  if (std::none_of(refs.begin(), refs.end(), [&](const model::Reference& r) {
        const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
        return local != nullptr && local->symbol == symbol &&
               vlog_refactor::scope::Scope::may_declare_again(*document_.text, first, r);
      }))
    return nullptr;
  vlog_refactor::scope::Scope& scope = this->scope();
  const std::optional<std::uint32_t> file = scope.index_of(*document_.path);
  if (!file || scope.text_of(*file) != *document_.text || included(workspace_, *document_.path))
    return nullptr;
  const std::optional<model::SymbolId> own = scope_symbol(scope, *file, first);
  return own ? scope.arm_group(*file, *own) : nullptr;
}

std::optional<ScopeReading::ArmPlaces> ScopeReading::arm_places(model::SymbolId symbol,
                                                                std::uint32_t offset) {
  const Redeclared* group = redeclared(symbol);
  if (group == nullptr) return std::nullopt;
  const std::size_t meant = group->meant_at(offset);
  // A use that means none of them is read as the scope binds it.
  if (meant == vlog_refactor::scope::ArmGroup::kNone) return std::nullopt;
  const model::Symbol* declared = group->declared[meant];
  ArmPlaces out{declared->name_range, {declared->name_range}, declared};
  for (const auto& [use, means] : group->uses) {
    if (means == meant) out.places.push_back(use);
  }
  // The names in the document's macro arguments that mean the name, each
  // as the arm it stands in decides.
  const auto listed = [&](TextRange r) {
    return std::any_of(group->declared.begin(), group->declared.end(),
                       [&](const model::Symbol* d) { return d->name_range == r; }) ||
           std::any_of(group->uses.begin(), group->uses.end(), [&](const auto& u) { return u.first == r; });
  };
  for (const TextRange r : document_occurrences(workspace_, document_, symbol, true)) {
    if (!listed(r) && group->meant_at(r.start) == meant) out.places.push_back(r);
  }
  std::stable_sort(out.places.begin(), out.places.end(),
                   [](TextRange a, TextRange b) { return a.start < b.start; });
  return out;
}

namespace {

// Whether `text` spells the word `name` past byte `from`.
bool spelled_after(std::string_view text, std::string_view name, std::size_t from) {
  for (std::size_t at = text.find(name, from); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const bool starts = at == 0 || !vlog_parser::token::is_identifier_byte(text[at - 1]);
    const std::size_t end = at + name.size();
    if (starts && (end == text.size() || !vlog_parser::token::is_identifier_byte(text[end]))) return true;
  }
  return false;
}

}  // namespace

TextRange in_force(const state::Workspace& workspace, const ws::Def& def, TextRange now) {
  const ws::WorkspaceIndex& index = workspace.index();
  if (ws::index(def.file) >= index.files.size()) return now;
  const std::string& path = index.files[ws::index(def.file)];
  const std::shared_ptr<const std::string> text = workspace.shared_text_of(path).text;
  if (!text || now.start >= now.end || now.end > text->size()) return now;
  // Read from the text alone first, so that a name declared once costs no
  // scope: a condition opened before the name, a directive that turns or
  // closes an arm past it, and the name spelled again past that.
  const std::string_view t = *text;
  const std::size_t turn = t.find("`e", now.end);
  if (turn == std::string_view::npos || t.substr(0, now.start).find("`if") == std::string_view::npos ||
      !spelled_after(t, t.substr(now.start, now.end - now.start), turn) || included(workspace, path))
    return now;
  const std::shared_ptr<const state::ProjectTexts> texts = workspace.project_texts();
  vlog_refactor::scope::Scope scope = reading_scope(workspace, texts);
  const std::optional<std::uint32_t> file = scope.index_of(path);
  if (!file || scope.text_of(*file) != t) return now;
  const vlog_refactor::scope::Analysis* a = scope.analysis(*file);
  if (a == nullptr) return now;
  const auto& symbols = a->semantics->symbols;
  for (std::uint32_t k = 0; k < symbols.size(); ++k) {
    if (symbols[k].name_range != now) continue;
    const vlog_refactor::scope::ArmGroup* group = scope.arm_group(*file, model::SymbolId{k});
    return group == nullptr ? now : group->declared[group->compiled]->name_range;
  }
  return now;
}

std::vector<protocol::Location> bound_locations(const state::Workspace& workspace, const Bound& bound) {
  if (bound.kind == Bound::Kind::Nothing || bound.declared == nullptr) return {};
  const TextRange name = bound.declared->name_range;
  locate::Locator locator(workspace);
  std::optional<protocol::Location> found = locator.location(bound.path, name.start, name.end);
  if (!found) return {};
  return {std::move(*found)};
}

bool outside_reading_holds(const state::Workspace& workspace, const state::Document& d, std::uint32_t ref) {
  if (ref >= d.semantics.references.size()) return true;
  const model::Reference& r = d.semantics.references[ref];
  if (!std::holds_alternative<model::resolution::Inherited>(r.resolution)) return true;
  const auto outer = d.external.local_of(d.semantics, model::ReferenceId{ref});
  if (!outer) return true;
  if (!d.path) return false;
  const auto found = scope_declaration(workspace, *d.path, r.range.start);
  return found && found->path == *d.path && found->name_range == d.semantics.symbol(*outer).name_range;
}

}  // namespace tarvek_server::nav
