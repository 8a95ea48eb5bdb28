// Instantiation counts over modules, and the command that lists the sites.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "tarvek_server/engines/hierarchy.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/tree/modules.h"

namespace tarvek_server::lens {

// Shows over each named module of a document how often it is instantiated, and answers the command
// behind that count. The lens handler sums the call ranges found by hierarchy::callers_of_each and
// puts the module's name into the command as its argument. When the command runs, execute takes
// that name, asks the same engine again and flattens the answer into locations. No sites are kept
// in between, so the list follows the workspace as it is then.
constexpr std::string_view kCommand = "tarvek.showInstantiations";

// The sites of one module's incoming calls, caller by caller.
std::vector<protocol::Location> sites_of(const std::vector<hierarchy::IncomingCall>& calls) {
  std::vector<protocol::Location> out;
  for (const hierarchy::IncomingCall& call : calls) {
    for (const convert::Range& r : call.from_ranges) out.push_back(protocol::Location{call.from.uri, r});
  }
  return out;
}

namespace {

json::Json command_for(const std::string& name, std::size_t count) {
  if (count == 0) return {{"title", "no instantiations"}, {"command", ""}};
  std::string title = count == 1 ? std::string("1 instantiation") : fmt::format("{} instantiations", count);
  return {{"title", std::move(title)}, {"command", kCommand}, {"arguments", json::Json::array({name})}};
}

}  // namespace

support::Result<std::vector<protocol::Location>, std::string> execute(
    server::Server& server, const std::vector<json::Json>& arguments) {
  // The order matters: an element must exist before it is looked at, and get_ref throws on a value
  // that is not a string.
  if (arguments.empty() || !arguments[0].is_string() || arguments[0].get_ref<const std::string&>().empty()) {
    return support::fail(fmt::format("{} wants a module name as its first argument.", kCommand));
  }
  const std::string names[] = {arguments[0].get<std::string>()};
  return sites_of(hierarchy::callers_of_each(server.workspace, names).front());
}

}  // namespace tarvek_server::lens

namespace tarvek_server::server {

namespace ast = vlog_parser::ast;

// One pass over the workspace's sites serves every module of the document.
Outcome handle_code_lens(const state::Workspace& workspace, const params::CodeLensParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  std::vector<ast::ModuleDecl> decls;
  ast::collect_modules(d->file.items, decls);
  // A module with an empty name range has no text to hang a lens on. Dropping it before the names
  // are gathered keeps decls, names and calls on one index.
  std::erase_if(decls, [](const ast::ModuleDecl& decl) {
    return decl.module->name_range.start == decl.module->name_range.end;
  });
  std::vector<std::string> names;
  names.reserve(decls.size());
  for (const ast::ModuleDecl& decl : decls) names.emplace_back(decl.module->name);
  const auto calls = hierarchy::callers_of_each(workspace, names);

  const convert::Positions positions = d->positions();
  json::Json out = json::Json::array();
  for (std::size_t i = 0; i < decls.size(); ++i) {
    // Sites are counted, not callers: one caller with three ranges and another with one give 4, as
    // many locations as sites_of lists.
    std::size_t count = 0;
    for (const hierarchy::IncomingCall& call : calls[i]) count += call.from_ranges.size();
    const auto name = decls[i].module->name_range;
    out.push_back({{"range", protocol::to_json(convert::Range{positions.position(name.start),
                                                              positions.position(name.end)})},
                   {"command", lens::command_for(names[i], count)}});
  }
  return out;
}

}  // namespace tarvek_server::server
