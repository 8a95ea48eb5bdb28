// Class hierarchies: supertypes and subtypes.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvek_server/engines/hierarchy.h"
#include "tarvek_server/project/analysis.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::type_hierarchy {

namespace ast = vlog_parser::ast;
using hierarchy::Parsed;
using vlog_parser::span::TextRange;

namespace {

// The protocol's SymbolKind number for a class.
constexpr int kClassKind = 5;

// One class declaration; borrows from its tree.
struct ClassDecl {
  const ast::item::Class* cls = nullptr;  // never null
  TextRange range;                        // the whole item
};

// One entry of an answer. It owns its strings and holds converted positions, so it stays valid
// after the tree it was made from is gone.
struct Item {
  std::string name;
  std::string uri;
  convert::Range range;
  convert::Range selection;
};

// The client sends this object back in the supertypes and subtypes requests; `selectionRange` is
// what `bases_of` later uses to find the same class again.
json::Json to_json(const Item& item) {
  return {{"name", item.name},
          {"kind", kClassKind},
          {"uri", item.uri},
          {"range", protocol::to_json(item.range)},
          {"selectionRange", protocol::to_json(item.selection)}};
}

json::Json array_of(const std::vector<Item>& items) {
  json::Json out = json::Json::array();
  for (const Item& i : items) out.push_back(to_json(i));
  return out;
}

// A name or base with an empty range is treated as absent throughout this code.
bool empty(TextRange range) { return range.start == range.end; }

// Every class of `items` in pre-order: inside modules, packages and classes.
void collect(ast::List<ast::Item> items, std::vector<ClassDecl>& out) {
  // A class is added before its own members are visited, and the order matters: `find_class` falls
  // back to the first match. Items of other kinds are passed over along with anything inside them.
  for (const ast::Item& item : items) {
    if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) {
      out.push_back(ClassDecl{c, item.range});
      collect(c->items, out);
    } else if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      collect(m->items, out);
    } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      collect(p->items, out);
    }
  }
}

// None for a class without a name, since there would be nothing to select.
std::optional<Item> item(std::string uri, const convert::Positions& positions, const ClassDecl& decl) {
  const TextRange name = decl.cls->name_range;
  if (empty(name)) return std::nullopt;
  // The protocol wants the selection inside the full range. Where the name does not lie within the
  // item, the name's range serves as both.
  const bool holds = decl.range.start <= name.start && name.end <= decl.range.end;
  return Item{std::string(decl.cls->name), std::move(uri), positions.range(holds ? decl.range : name),
              positions.range(name)};
}

// The hint is a preference, not a condition. Among the classes with this name the one at exactly
// that range wins; if none is there, for example because the text has moved since the range was
// taken, the first in pre-order is returned.
std::optional<ClassDecl> find_class(ast::List<ast::Item> items, std::string_view name,
                                    std::optional<TextRange> hint) {
  std::vector<ClassDecl> classes;
  collect(items, classes);
  std::erase_if(classes, [&](const ClassDecl& c) { return c.cls->name != name; });
  if (classes.empty()) return std::nullopt;
  if (hint) {
    for (const ClassDecl& c : classes) {
      if (c.cls->name_range.start == hint->start && c.cls->name_range.end == hint->end) return c;
    }
  }
  return classes.front();
}

// What the hierarchy reads of one analysed file: an open document's, or a
// closed file's made for the request. Borrows all of it.
struct Analysed {
  const ast::SourceFile& file;
  const analysis::Semantics& semantics;
  const analysis::ExternalResolutions& external;
  convert::Positions positions;
};

Analysed analysed(const state::Document& d) { return {d.file, d.semantics, d.external, d.positions()}; }

// The items of the class that the name at `offset` of `d` refers to.
std::vector<Item> classes_at(const state::Workspace& workspace, const Analysed& d, const std::string& uri,
                             std::uint32_t offset) {
  // The definition is either a symbol of this same file or a set of definitions in the index, and
  // each case is answered by its own path below.
  const auto site = d.external.definition_of(d.semantics, offset);
  if (!site) return {};
  if (const auto* local = std::get_if<vlog_semantic::workspace::site::Local>(&*site)) {
    // A name that resolves to something other than a class has no place in the hierarchy.
    if (local->symbol->kind != vlog_semantic::model::SymbolKind::Class) return {};
    const auto found = find_class(d.file.items, local->symbol->name, local->symbol->name_range);
    if (!found) return {};
    auto made = item(uri, d.positions, *found);
    return made ? std::vector<Item>{std::move(*made)} : std::vector<Item>{};
  }
  const auto& refs = d.semantics.references;
  // The index definitions are matched up with trees by name, and that name is taken from the
  // reference covering the offset, end excluded.
  const auto ref = std::find_if(refs.begin(), refs.end(), [&](const vlog_semantic::model::Reference& r) {
    return r.range.start <= offset && offset < r.range.end;
  });
  if (ref == refs.end()) return {};
  std::vector<Item> out;
  // Several files may define the class, and each contributes its own item. The definition's range
  // from the index is passed as the hint, so the right one of two equal names in a file is picked.
  hierarchy::for_each_defining_file(
      workspace, std::get<vlog_semantic::workspace::site::External>(*site).defs,
      vlog_semantic::model::SymbolKind::Class,
      [&](std::string file_uri, const Parsed& parsed, const vlog_semantic::workspace::Def& def) {
        const auto found = find_class(parsed.file.items, ref->name, def.name_range);
        if (!found) return;
        if (auto made = item(std::move(file_uri), parsed.positions(), *found))
          out.push_back(std::move(*made));
      });
  return out;
}

// The items of the class that the requested class extends.
std::vector<Item> bases_of(const state::Workspace& workspace, const Analysed& d, const std::string& uri,
                           const params::HierarchyItem& requested) {
  const std::uint32_t start = d.positions.offset(requested.selection_range.start);
  // Taking the larger value keeps a reversed selection from the client from producing a range that
  // ends before it starts.
  const std::uint32_t end = std::max(start, d.positions.offset(requested.selection_range.end));
  const auto found = find_class(d.file.items, requested.name, TextRange{start, end});
  // A class without a base, or with a base that has no place in the text, has no supertypes to
  // show.
  if (!found || found->cls->extends == nullptr || empty(found->cls->extends->base_range)) return {};
  // Ranges exclude their end, so the last byte is the one still inside the base's name: a base at
  // 20 to 24 is looked up at 23. The subtraction cannot reach before the start because empty
  // ranges were turned away above.
  return classes_at(workspace, d, uri, found->cls->extends->base_range.end - 1);
}

// Finds direct subtypes only: a class counts when the base it extends is spelled exactly as
// `name`. Deeper levels come from further requests for the items returned here.
std::vector<Item> subtypes(const state::Workspace& workspace, std::string_view name) {
  if (name.empty()) return {};
  std::vector<Item> out;
  for (state::CollectedSource& source : workspace.collect_sources().sources) {
    // A plain text search spares the parse of files that do not mention the name. It has to come
    // before the text is moved into `parsed` below.
    if (source.text->find(name) == std::string::npos) continue;
    const std::optional<std::string> file_uri = uri::path_to_uri(source.path);
    if (!file_uri) continue;
    const auto parsed = workspace.parsed(source.path, std::move(source.text));
    std::vector<ClassDecl> classes;
    collect(parsed->file.items, classes);
    for (const ClassDecl& c : classes) {
      // The search above also hits comments and other uses of the name, so the tree decides.
      if (c.cls->extends == nullptr || c.cls->extends->base != name) continue;
      if (auto made = item(*file_uri, parsed->positions(), c)) out.push_back(std::move(*made));
    }
  }
  // Ordering by file and then by position makes the answer independent of the order in which the
  // sources were collected.
  std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
    if (a.uri != b.uri) return a.uri < b.uri;
    const convert::Position& x = a.selection.start;
    const convert::Position& y = b.selection.start;
    return x.line != y.line ? x.line < y.line : x.character < y.character;
  });
  return out;
}

}  // namespace

}  // namespace tarvek_server::type_hierarchy

namespace tarvek_server::server {

namespace th = type_hierarchy;

// Looks first for a class declared at the cursor and then for one that the name there refers to,
// such as a base after `extends`. Null when neither is found.
Outcome handle_prepare_type_hierarchy(const state::Workspace& workspace,
                                      const params::TypeHierarchyPrepareParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Positions positions = d->positions();
  const std::uint32_t offset = positions.offset(p.position);
  std::vector<th::ClassDecl> classes;
  th::collect(d->file.items, classes);
  for (const th::ClassDecl& c : classes) {
    const auto name = c.cls->name_range;
    // The end of the name is included here, so a cursor just behind it still counts: for a name at
    // 10 to 14, offset 14 is accepted and 15 is not.
    if (th::empty(name) || offset < name.start || name.end < offset) continue;
    if (auto made = th::item(p.text_document.uri, positions, c)) return th::array_of({std::move(*made)});
  }
  const std::vector<th::Item> items =
      th::classes_at(workspace, th::analysed(*d), p.text_document.uri, offset);
  return items.empty() ? null_answer() : th::array_of(items);
}

// An open document is read with the analysis it already holds; a closed file is read through the
// workspace and analysed here.
Outcome handle_supertypes(const state::Workspace& workspace, const params::TypeHierarchySupertypesParams& p) {
  if (const state::Document* d = workspace.document(p.item.uri)) {
    return th::array_of(th::bases_of(workspace, th::analysed(*d), p.item.uri, p.item));
  }
  const std::optional<std::string> path = uri::uri_to_path(p.item.uri);
  if (!path) return empty_list();
  std::shared_ptr<const std::string> text = workspace.shared_text_of(*path).text;
  if (!text) return empty_list();
  // The parse is kept with the file's text; the model is made for the
  // request, against the index as it is now.
  const auto parsed = workspace.parsed(*path, std::move(text));
  const analysis::Semantics semantics = analysis::analyze(parsed->file, *parsed->file.text);
  const analysis::ExternalResolutions external = analysis::resolve_external(semantics, workspace.index());
  // This borrows the three locals above, which therefore have to stay alive until `bases_of` has
  // returned. The items it returns own their data.
  const th::Analysed closed{parsed->file, semantics, external, parsed->positions()};
  return th::array_of(th::bases_of(workspace, closed, p.item.uri, p.item));
}

// Only the item's name is used; its URI and ranges play no part in the search.
Outcome handle_subtypes(const state::Workspace& workspace, const params::TypeHierarchySubtypesParams& p) {
  return th::array_of(th::subtypes(workspace, p.item.name));
}

}  // namespace tarvek_server::server
