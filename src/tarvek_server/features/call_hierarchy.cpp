// The design hierarchy as a call hierarchy: who instantiates a module and what it instantiates.

#include <string>
#include <vector>

#include "tarvek_server/engines/hierarchy.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/tree/instantiations.h"

namespace tarvek_server::server {

namespace ast = vlog_parser::ast;

namespace {

// Answers the three call hierarchy requests, with modules as the callable things and
// instantiations as the calls. Prepare turns a cursor position into items, and the incoming and
// outgoing handlers then work from an item the client sends back, so no state is kept between
// them. This test decides what the cursor is on: both ends count, so a range from 10 to 15 matches
// offset 15, while an empty range matches nothing.
bool holds_inclusive(vlog_parser::span::TextRange range, std::uint32_t offset) {
  return range.start != range.end && range.start <= offset && offset <= range.end;
}

template <typename T>
json::Json array_of(const std::vector<T>& list) {
  json::Json out = json::Json::array();
  for (const T& entry : list) out.push_back(hierarchy::to_json(entry));
  return out;
}

}  // namespace

// Tries module declarations in the document first, then the module names of instantiations.
// Anything else, including a document that is not open, gives a null answer.
Outcome handle_prepare_call_hierarchy(const state::Workspace& workspace,
                                      const params::CallHierarchyPrepareParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  const convert::Positions positions = d->positions();
  const std::uint32_t offset = positions.offset(p.position);

  std::vector<ast::ModuleDecl> decls;
  ast::collect_modules(d->file.items, decls);
  for (const ast::ModuleDecl& decl : decls) {
    if (!holds_inclusive(decl.module->name_range, offset)) continue;
    // When no item can be made for the declaration, the search simply goes on.
    if (auto made = hierarchy::item(p.text_document.uri, positions, decl)) {
      return array_of(std::vector<hierarchy::Item>{std::move(*made)});
    }
  }

  std::vector<ast::EnclosedInstantiation> entries;
  ast::collect_instantiations(d->file.items, std::nullopt, entries);
  for (const ast::EnclosedInstantiation& e : entries) {
    if (!holds_inclusive(e.instantiation->module_range, offset)) continue;
    const auto& defs = workspace.index().defs;
    const auto found = defs.find(e.instantiation->module);
    // An instantiated module the index does not know ends the request here.
    if (found == defs.end()) return null_answer();
    const std::vector<hierarchy::Item> items =
        hierarchy::declarations_of(workspace, e.instantiation->module, found->second);
    // Several files may declare the module, so all items are returned; an empty list becomes null.
    return items.empty() ? null_answer() : array_of(items);
  }
  return null_answer();
}

Outcome handle_incoming_calls(const state::Workspace& workspace,
                              const params::CallHierarchyIncomingCallsParams& p) {
  // Only the item's name is used. The lookup takes a list of names, so one is wrapped and the
  // first result taken.
  const std::string names[] = {p.item.name};
  return array_of(hierarchy::callers_of_each(workspace, names).front());
}

Outcome handle_outgoing_calls(const state::Workspace& workspace,
                              const params::CallHierarchyOutgoingCallsParams& p) {
  return array_of(hierarchy::outgoing(workspace, p.item));
}

}  // namespace tarvek_server::server
